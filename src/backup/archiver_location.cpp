// Asking for the directory that holds the archiver program.

#include "app/main_window.h"

namespace bakrun {

void pk::LocateArchiver() {
  shared_.PickerRequest = kPickDirectory;
  shared_.PickerPrompt = "Enter the directory that contains PKZIP.EXE";
  ShowPicker();
  if (shared_.PickerCancelled) return;
  // File names are looked up without regard to case, so PKZIP.EXE is found too.
  if (!FileExists(Host().Files(), shared_.PickedPath + "pkzip.exe")) {
    ShowMessage("No Zip program found, i.e. PKZIP.EXE, in: " + shared_.PickedPath);
    return;
  }
  shared_.Settings[kSlotArchiverDirectory] = shared_.PickedPath;
}

}  // namespace bakrun
