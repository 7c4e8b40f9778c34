#include "picker/dir_list.h"

#include "picker/name_order.h"
#include "platform/dos_text.h"

namespace bakrun::picker {
namespace {

constexpr int kIndentPerLevel = 2;  // spaces

// The components after "X:\" of a full DOS path.
std::vector<std::string> Components(const std::string& fullPath) {
  std::vector<std::string> parts;
  std::size_t start = 3;
  while (start < fullPath.size()) {
    std::size_t end = fullPath.find('\\', start);
    if (end == std::string::npos) end = fullPath.size();
    if (end > start) parts.push_back(fullPath.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The full path with each existing component spelled as it is on disk, so that the open
// directory reads the same however it was typed.
std::string AsOnDisk(const platform::DosDrives& drives, const std::string& fullPath) {
  auto host = drives.ToHost(fullPath);
  auto root = drives.ToHost(fullPath.substr(0, 3));
  if (!host || !root) return fullPath;
  std::filesystem::path relative = host->lexically_relative(*root);
  std::string dos = fullPath.substr(0, 3);
  for (const auto& part : relative) {
    std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name == "..") return fullPath;
    dos = platform::JoinDos(dos, name);
  }
  return dos;
}

}  // namespace

char DriveOfPath(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return 0;
  return platform::NormalizeDriveLetter(dosPath[0]);
}

DirList::DirList(forms::Form& form, forms::Control* holder, std::string name, forms::Rect geometry)
    : ListControl(form, holder, std::move(name), forms::ControlKind::ListBox, geometry),
      files_(form.Host().Files()) {
  // Arrow keys walk the list; opening a directory refills it and would lose the place.
  SetKeysMoveHighlightOnly(true);
}

platform::Status DirList::SetPath(std::string_view dosPath) {
  std::string full = files_.Drives().Absolute(dosPath);
  if (!files_.IsDirectory(full)) {
    if (auto host = files_.Drives().ToHost(full); !host) return host.status();
    return platform::Status::Fail("Path not found: " + full);
  }
  full = AsOnDisk(files_.Drives(), full);
  if (full == path_) return platform::Status::Ok();
  path_ = std::move(full);
  Fill();
  if (onChange) onChange();
  return platform::Status::Ok();
}

void DirList::Refresh() {
  if (!path_.empty()) Fill();
}

void DirList::Fill() {
  Clear();
  entryPaths_.clear();
  std::string root = path_.substr(0, 3);
  std::string rootText = root;
  rootText[0] = static_cast<char>(rootText[0] - 'A' + 'a');
  AddItem(rootText);
  entryPaths_.push_back(root);

  std::string walked = root;
  int level = 0;
  for (const std::string& part : Components(path_)) {
    ++level;
    walked = platform::JoinDos(walked, part);
    AddItem(std::string(static_cast<std::size_t>(level) * kIndentPerLevel, ' ') + part);
    entryPaths_.push_back(walked);
  }
  openIndex_ = Count() - 1;

  auto subdirectories =
      files_.Search(platform::JoinDos(path_, "*.*"), platform::EntryKind::Directories);
  if (subdirectories) {  // an unreadable directory shows no subdirectories
    SortNames(*subdirectories);
    std::string indent(static_cast<std::size_t>(level + 1) * kIndentPerLevel, ' ');
    for (const std::string& name : *subdirectories) {
      AddItem(indent + name);
      entryPaths_.push_back(platform::JoinDos(path_, name));
    }
  }
  // The open line is the highlighted one, so the keyboard moves on from there.
  SetListIndex(openIndex_);
}

std::string DirList::EntryPath(int index) const {
  if (index < 0 || index >= static_cast<int>(entryPaths_.size())) return {};
  return entryPaths_[index];
}

bool DirList::HighlightedOtherThanOpen() const {
  int index = ListIndex();
  return index >= 0 && index != openIndex_ && index < static_cast<int>(entryPaths_.size());
}

platform::Status DirList::OpenHighlighted() {
  if (!HighlightedOtherThanOpen()) return platform::Status::Ok();
  return SetPath(EntryPath(ListIndex()));
}

}  // namespace bakrun::picker
