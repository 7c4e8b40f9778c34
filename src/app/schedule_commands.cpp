// The schedule editing commands of the main window and the selection of list entries.

#include "app/main_window.h"
#include "backup/archive_owner.h"
#include "backup/batch_script.h"
#include "platform/dos_text.h"
#include "schedules/list_files.h"

namespace bakrun {

using platform::TrimSpaces;

void pk::AddToSchedule() {
  shared_.PickerRequest = kPickDirectory;
  ShowPicker();
  if (shared_.PickerCancelled || shared_.PickedPath.empty()) return;
  std::string directory = shared_.PickedPath.substr(0, shared_.PickedPath.size() - 1);
  if (auto entry = schedules::MayBeAnEntry(directory); !entry) {
    ShowMessage(entry.error());
    return;
  }
  if (schedules::HoldsDirectory(Combo2.Texts(), directory)) return;
  // Added all the same: the user may mean to fix the other entry.
  auto sharing = backup::EntrySharingArchive(Combo2.Texts(), directory);
  Combo2.AddItem(directory);
  Combo1.AddItem(directory);
  if (sharing) {
    ShowMessage(backup::SharedArchiveWarning(directory, *sharing,
                                             backup::ArchiveName(directory).value_or("")));
  }
}

void pk::RemoveFromSchedule() {
  Combo2.RemoveItem(Combo2.ListIndex());
}

void pk::LoadSchedule() {
  shared_.PickerRequest = "*.cfg";
  ShowPicker();
  if (shared_.PickerCancelled) return;
  const std::string path = shared_.PickedPath;
  auto lines = Host().Files().ReadLines(path);
  if (!lines) {
    ShowMessage(lines.error());
    return;
  }
  schedule.SetCaption(path);
  Combo2.Clear();
  Combo1.Clear();
  for (const std::string& line : *lines) {
    Combo2.AddItem(line);
    Combo1.AddItem(line);
  }
}

bool pk::WriteScheduleList(const std::string& path) {
  // A schedule file that holds the list already is not written: a shared schedule that
  // the user may read but not write must not fail a good run at its exit.
  if (auto saved = Host().Files().UpdateLines(path, Combo2.Texts()); !saved) {
    ShowMessage(saved.error());  // the list stays, so nothing is lost
    return false;
  }
  // Each entry is selected as it is written and removed, as the list is emptied.
  while (Combo2.Count() > 0) {
    Combo2.SetListIndex(0);
    Combo2.RemoveItem(0);
  }
  return true;
}

void pk::SaveSchedule() {
  if (schedule.Caption().empty()) {
    ShowMessage("No schedule file name: use save as");
    return;
  }
  if (WriteScheduleList(schedule.Caption())) schedule.SetCaption("");
}

void pk::SaveScheduleAs() {
  auto answer = Host().InputBox("Enter new filename", "", "");
  if (!answer || answer->empty()) return;
  schedule.SetCaption(*answer);
  SaveSchedule();
}

void pk::SelectScheduleEntry() {
  if (Combo2.ListIndex() < 0) return;
  shared_.PickedPath = TrimSpaces(Combo2.SelectedText()) + "\\";
}

void pk::SelectBackupEntry() {
  if (Combo1.ListIndex() < 0) return;
  List2.Clear();
  shared_.PickedPath = TrimSpaces(Combo1.SelectedText());
  SetCaption(Combo1.SelectedText());
  LoadTrackFile();
}

void pk::LoadTrackFile() {
  Label2.SetCaption(shared_.PickedPath);
  for (std::string& line : schedules::ReadTrackLines(Host().Files(), shared_.PickedPath)) {
    List2.AddItem(std::move(line));
  }
}

}  // namespace bakrun
