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
  if (runningSchedule_ && !keepJob) {
    NoteProblem("The program ended before the schedule's run was over: the backup of " + Caption() +
                " was stopped, and any directories after it were not backed up");
  } else if (runningSchedule_ && jobsLeftInRun_ > 0) {
    NoteProblem("The program was closed during the schedule's run: the backup of " + Caption() +
                " is finished first, and the " + std::to_string(jobsLeftInRun_) +
                " directories after it are not backed up");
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
  ReportUnattendedRun();
  Host().EndProgram(ExitStatus());
}

void pk::Terminate() {
  terminating_ = true;
  if (!exitStarted_) {
    Unload();
    return;
  }
  // The exit sequence has run and a kept job still waits: it is stopped now.
  if (exitAfterJob_ && !Host().Ending()) {
    NoteProblem("The program was stopped while the backup of " + Caption() + " ran");
    ReportUnattendedRun();
    Host().EndProgram(ExitStatus());
  }
}

void pk::SaveLists() {
  platform::DosFiles& files = Host().Files();
  // The catalogue is written as it stands. Selecting each entry on the way, as the list
  // is emptied, would read every directory's track file for nothing.
  if (!CatalogueFile.empty()) {
    if (auto saved = files.WriteLines(CatalogueFile, Combo1.Texts()); !saved)
      ShowMessage(saved.error());
    Combo1.Clear();
  }
  if (schedule.Caption().empty()) return;
  WriteScheduleList(schedule.Caption());
}

}  // namespace bakrun
