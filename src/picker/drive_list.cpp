/*
 * Fills a drop-down list from the drive table and translates between entries and drive letters.
 * The letter in each entry's item data is what lookups compare, so the displayed text can change
 * freely. Entries are made once, in the constructor, while readiness is asked again at each
 * selection.
 */
#include "picker/drive_list.h"

namespace bakrun::picker {
namespace {

std::string EntryText(const platform::DosDrives& drives, char letter) {
  // Expects an upper-case letter: 'C' - 'A' + 'a' gives 'c'.
  std::string text{static_cast<char>(letter - 'A' + 'a'), ':'};
  if (auto root = drives.ToHost(std::string(1, letter) + ":\\"))
    text += " [" + root->string() + "]";
  return text;
}

}  // namespace

DriveList::DriveList(forms::Form& form, forms::Control* holder, std::string name,
                     forms::Rect geometry)
    : ListControl(form, holder, std::move(name), forms::ControlKind::ComboBox, geometry),
      drives_(form.Host().Files().Drives()) {
  for (char letter : drives_.DriveLetters()) AddItemWithData(EntryText(drives_, letter), letter);
}

char DriveList::Drive() const {
  int index = ListIndex();
  return index < 0 ? 0 : static_cast<char>(ItemData(index));
}

int DriveList::IndexOfDrive(char letter) const {
  char drive = platform::NormalizeDriveLetter(letter);
  for (int i = 0; i < Count(); ++i) {
    // A letter that normalizes to 0 matches no entry.
    if (drive != 0 && ItemData(i) == drive) return i;
  }
  return -1;
}

platform::Status DriveList::SetDrive(char letter) {
  int index = IndexOfDrive(letter);
  if (index < 0) return platform::Status::Fail(std::string("Invalid drive ") + letter + ":");
  if (!drives_.DriveReady(letter)) {
    return platform::Status::Fail(std::string("Drive ") + static_cast<char>(ItemData(index)) +
                                  ": is not ready");
  }
  // Reached only after both checks, so a failure leaves the earlier selection standing.
  SetListIndex(index);
  return platform::Status::Ok();
}

}  // namespace bakrun::picker
