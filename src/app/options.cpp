// The four stored options of the "Options" menu, which is also the context menu of the
// main window's panel, and File > "&Config": the directory that holds the archiver.

#include "app/main_window.h"
#include "backup/archiver_location.h"

namespace bakrun {

void pk::ToggleIncludeOldArchive() {
  menuinclude.SetChecked(!menuinclude.Checked());
  shared_.Settings[kSlotIncludeOldArchive] = menuinclude.Checked() ? "1" : "0";
}

void pk::ToggleBackupSubdirs() {
  menuback.SetChecked(!menuback.Checked());
  shared_.Settings[kSlotBackupSubdirs] = menuback.Checked() ? "1" : "";
  ZipSwitches = SlotIsOn(shared_.Settings[kSlotBackupSubdirs]) ? "-pr" : " ";
}

void pk::ToggleViewZipActivity() {
  menuview.SetChecked(!menuview.Checked());
  shared_.Settings[kSlotViewZipActivity] = menuview.Checked() ? "1" : "";
}

void pk::TogglePauseBetweenBackups() {
  menupause.SetChecked(!menupause.Checked());
  if (menupause.Checked()) menuview.SetChecked(true);
  shared_.Settings[kSlotViewZipActivity] = menuview.Checked() ? "1" : "";
  shared_.Settings[kSlotPauseBetweenBackups] = menupause.Checked() ? "1" : "";
}

void pk::PopUpOptions(int button) {
  if (button == forms::Panel::kRightButton) Windows().PopupMenu(*this, menuopt);
}

void pk::LocateArchiver() {
  shared_.PickerRequest = kPickDirectory;
  shared_.PickerPrompt = "Enter the directory that contains PKZIP.EXE";
  ShowPicker();
  if (shared_.PickerCancelled) return;
  if (!backup::HoldsArchiver(Host().Files(), shared_.PickedPath)) {
    ShowMessage("No Zip program found, i.e. PKZIP.EXE, in: " + shared_.PickedPath);
    return;
  }
  shared_.Settings[kSlotArchiverDirectory] = shared_.PickedPath;
}

void pk::TakeProgramDirectoryAsArchiver() {
  if (!Unattended() || !shared_.PickerCancelled) return;
  // Cancelled by a user who is there is an answer; only a question nobody could see (no
  // display) or nobody answered stands for "&Ok" on the program directory.
  if (Host().Interactive() && !pickerUnanswered_) return;
  std::string directory = programDirectory_;
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  if (!backup::HoldsArchiver(Host().Files(), directory)) return;
  shared_.Settings[kSlotArchiverDirectory] = directory;
  Host().Diagnostic("Nobody could answer where PKZIP.EXE is: the program directory " + directory +
                    " holds it and is taken as the archiver directory (File > Config changes it)");
}

}  // namespace bakrun
