#pragma once
// The drive selector of the picker: one entry per drive of the DOS drive table, shown as
// a drop-down list. An entry reads "c: [/home/ann]" for a drive whose host directory is
// there and "d:" for one without it (a drive without a disk). Each entry's item data is
// its upper-case drive letter.
//
// The user's choice arrives as a selection (onClick), as with every list here; the form
// decides what a chosen drive opens.

#include <string>

#include "forms/form.h"
#include "platform/dos_drives.h"
#include "platform/status.h"

namespace bakrun::picker {

class DriveList : public forms::ListControl {
 public:
  DriveList(forms::Form& form, forms::Control* holder, std::string name, forms::Rect geometry);

  // The drive of the selected entry ('C'); 0 when none is selected.
  char Drive() const;
  // Selects the entry of a drive, which runs the selection handler as a user's choice
  // does. An unknown drive, or one whose host directory is missing, fails and changes
  // nothing.
  platform::Status SetDrive(char letter);

  // The entry of a drive letter; -1 when the table has no such drive.
  int IndexOfDrive(char letter) const;

 private:
  const platform::DosDrives& drives_;
};

}  // namespace bakrun::picker
