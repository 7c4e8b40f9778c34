// Running the whole schedule, or the one selected directory, job after job.

#include "app/main_window.h"

namespace bakrun {

void pk::RunSchedule() {
  if (BackupRunning()) {  // started from code while the zip command waits
    ShowMessage("A backup is running.");
    return;
  }
  CancelRequested = false;
  push4.SetEnabled(false);
  runningSchedule_ = true;
  const int entries = Combo2.Count();
  for (int i = 0; i < entries; ++i) {
    // The count was taken at the start: entries removed meanwhile (during a wait) are
    // skipped where the list has become shorter.
    if (!Combo2.SetListIndex(i)) continue;
    LoadTrackFile();
    SetCaption(Combo2.SelectedText());
    BuildAndRunScript();
    if (Host().Ending()) return;  // the exit sequence has seen the run unfinished
    if (CancelRequested) break;
  }
  runningSchedule_ = false;
  if (Check2.Value() == 1) {
    Unload();
    return;
  }
  ListArchives();
  push4.SetEnabled(true);
  Host().Beep();
}

void pk::RunOne() {
  // A second job must not rewrite the script of a session that still runs.
  if (BackupRunning()) {
    ShowMessage("A backup is running.");
    return;
  }
  push4.SetEnabled(false);
  if (Combo2.ListIndex() < 0) {
    ShowMessage("You must select a backup first!");
    push4.SetEnabled(true);
    return;
  }
  LoadTrackFile();
  SetCaption(Combo2.SelectedText());
  BuildAndRunScript();
  if (Host().Ending()) return;
  ListArchives();
  push4.SetEnabled(true);
  Host().Beep();
}

}  // namespace bakrun
