// The exit sequence: settings and both directory lists are written back, then the
// program ends.

#include "app/main_window.h"

namespace bakrun {

void pk::OnUnload() {
  if (exitStarted_) return;
  exitStarted_ = true;
  // Ended (by a signal, the session manager or File > Exit) while the schedule still ran:
  // the job that waited is stopped and those after it never start, which a cron run's
  // exit status must show.
  if (runningSchedule_) {
    NoteProblem("The program ended before the schedule's run was over: the backup of " + Caption() +
                " was stopped, and any directories after it were not backed up");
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
  Host().EndProgram(Unattended() && problems_ > 0 ? 1 : 0);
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
