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
  if (button == forms::Panel::kRightButton) Host().PopupMenu(*this, menuopt);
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

}  // namespace bakrun
