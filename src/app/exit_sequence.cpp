// The exit sequence: settings and both directory lists are written back, then the
// program ends.

#include "app/main_window.h"

namespace bakrun {

void pk::OnUnload() {
  if (exitStarted_) return;
  exitStarted_ = true;
  // Closed by "&Exit", "&exit" or the frame while a job waits: the job is kept. The
  // window goes and the files are written as at every exit, but the program stays until
  // the job's session has ended and its log line is written. A signal or the session
  // manager stops the job instead.
  const bool keepJob = waitingForSession_ && !terminating_;
  // The directories after the one that runs now each get their log line; the job that
  // runs says its own outcome when its session has ended.
  if (runningSchedule_) {
    const int left = LogEntriesNotRun(
        keepJob ? backup::kClosedBeforeItsTurn : backup::kEndedBeforeItsTurn, true);
    const std::string directories =
        left == 1 ? "the directory after it is"
                  : "the " + std::to_string(left) + " directories after it are";
    if (left > 0 && keepJob) {
      NoteProblem("The program was closed during the schedule's run: the backup of " + Caption() +
                  " is finished first, and " + directories + " not backed up");
    } else if (left > 0) {
      NoteProblem("The program was ended during the schedule's run, during the backup of " +
                  Caption() + ": " + directories + " not backed up");
    }
  }
  const std::string settingsPath = schedules::SettingsPath(programDirectory_);
  settingsFile_.reset();
  if (startupDone_) {
    if (auto saved = schedules::SaveSettings(Host().Files(), settingsPath, shared_.Settings);
        !saved) {
      ShowMessage("Cannot save the settings: " + saved.error());
    }
    SaveLists();
  }
  if (keepJob) {
    exitAfterJob_ = true;
    return;
  }
  // A job whose session is stopped now may still have made its backup (stopped at its
  // PAUSE): the run is reported once that job's outcome is known.
  if (!waitingForSession_) ReportUnattendedRun();
  Host().EndProgram(ExitStatus());
}

void pk::Terminate() {
  terminating_ = true;
  if (!exitStarted_) {
    Unload();
    return;
  }
  // The exit sequence has run and a kept job still waits: it is stopped now, and says
  // its own outcome (it may have finished at its PAUSE) when its session has ended.
  if (exitAfterJob_ && !Host().Ending()) Host().EndProgram(ExitStatus());
}

void pk::SaveLists() {
  platform::DosFiles& files = Host().Files();
  // The catalogue is written as it stands. Selecting each entry on the way, as the list
  // is emptied, would read every directory's track file for nothing. A file that holds
  // the list already is left alone (it may be one the user can read but not write).
  if (!CatalogueFile.empty()) {
    if (auto saved = files.UpdateLines(CatalogueFile, Combo1.Texts()); !saved)
      ShowMessage(saved.error());
    Combo1.Clear();
  }
  if (schedule.Caption().empty()) return;
  WriteScheduleList(schedule.Caption());
}

}  // namespace bakrun
