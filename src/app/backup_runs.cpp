// The backup runs: one job (the script for the directory named by the window caption, the
// track line, the DOS session and the wait for its end), the whole schedule job after job,
// the one selected directory, and the hidden zip command.

#include "app/main_window.h"
#include "backup/backup_job.h"
#include "backup/batch_script.h"
#include "schedules/list_files.h"

namespace bakrun {

void pk::BuildAndRunScript() {
  if (Caption() == AppTitle) {
    ShowMessage("Zip What ?");
    return;
  }
  const std::string directory = Caption();
  auto name = backup::ArchiveName(directory);
  if (!name || name->empty()) return;  // a drive root or no path: nothing to archive
  const std::string& archiver = shared_.Settings[kSlotArchiverDirectory];
  if (archiver.empty()) {
    ShowMessage("Error no path to PKZIP.EXE");
    return;
  }

  platform::DosFiles& files = Host().Files();
  const backup::OldArchive old = backup::OldArchiveOf(directory, programDirectory_, *name);
  const backup::IncludeDecision decision =
      backup::DecideIncludeOld(files, directory, programDirectory_, old, menuinclude.Checked());
  if (!decision.note.empty()) Host().Diagnostic(decision.note);
  const bool includeOld = decision.include;
  backup::ScriptInputs inputs{directory,   programDirectory_, archiver,
                              ZipSwitches, includeOld,        menupause.Checked()};
  auto lines = backup::BatchScriptLines(inputs);
  if (!lines) {
    ShowMessage(lines.error());
    return;
  }
  if (auto written = files.WriteLines("BAKRUN.bat", *lines); !written) {
    NoteProblem(written.error());
    return;
  }
  // The track line goes in before the archiver runs, so the archive holds it.
  const std::string track = schedules::TrackFilePath(directory);
  if (auto stamped = files.AppendLine(track, backup::TrackLine(Host().LocalTime())); !stamped) {
    NoteProblem(backup::TrackLineFailure(directory, files.IsDirectory(directory), stamped.error()));
    return;
  }
  const bool view = menuview.Checked();
  platform::TaskHandle session =
      Host().StartProgram(view ? "BAKRUN.pif" : "bakrun.pif",
                          view ? platform::kStyleNormal : platform::kStyleMinimised);
  if (session == 0) {
    NoteProblem(backup::SessionStartFailure(ProgramFile("bakrun.pif"), directory));
    return;
  }
  if (Check1.Value() == 1) return;
  waitingForSession_ = true;
  while (Host().ModuleUsage(session) > 0 && !Host().Ending()) Host().Yield();
  waitingForSession_ = false;
  // The program ends (a signal, the session manager) while the session still works: it is
  // stopped, so that no archiver writes on after the instance lock is gone and a second
  // run starts on the same archive.
  if (Host().Ending()) {
    Host().StopTask(session);
    Host().Diagnostic(backup::SessionStopped(directory));
    if (includeOld) backup::RemoveLeftoverCopy(files, old);
    return;
  }
  // The session goes on past a failing archiver, as DOS does, but says so in its exit
  // status: an unattended run must not report a backup that was not made as done.
  if (auto status = Host().TaskExitStatus(session); status && *status != 0) {
    NoteProblem(backup::SessionFailure(directory, *status));
  }
}

void pk::ZipCommand() {
  if (BackupRunning()) {
    ShowMessage("A backup is running.");
    return;
  }
  BuildAndRunScript();
}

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
