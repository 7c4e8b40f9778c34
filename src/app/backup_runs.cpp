// The backup runs: one job (the script for the directory named by the window caption, the
// track line, the DOS session and the wait for its end), the whole schedule job after job,
// the one selected directory, and the hidden zip command; the start of a job's session and
// the wait for it, which a restore shares.

#include "app/main_window.h"
#include "backup/archive_owner.h"
#include "backup/backup_job.h"
#include "backup/batch_script.h"
#include "backup/run_log.h"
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
  const std::tm start = Host().LocalTime();
  const std::string& archiver = shared_.Settings[kSlotArchiverDirectory];
  if (archiver.empty()) {
    ShowMessage("Error no path to PKZIP.EXE");
    JobFailed(start, directory, backup::kNoArchiverReason, true);
    return;
  }
  if (auto fits = backup::ArchiveNameFits(*name); !fits) {
    JobFailed(start, directory, fits.error());
    return;
  }

  platform::DosFiles& files = Host().Files();
  const backup::OldArchive old = backup::OldArchiveOf(directory, programDirectory_, *name);
  // One directory, one archive: another directory's backup is never written into, nor
  // brought in as this one's old archive.
  if (auto mine = backup::MayBackUpInto(files, directory, old.archive); !mine) {
    JobFailed(start, directory, mine.error());
    return;
  }
  const backup::IncludeDecision decision =
      backup::DecideIncludeOld(files, directory, programDirectory_, old, menuinclude.Checked());
  if (!decision.note.empty()) Host().Diagnostic(decision.note);
  const bool includeOld = decision.include;
  backup::ScriptInputs inputs{directory,   programDirectory_, archiver,
                              ZipSwitches, includeOld,        menupause.Checked()};
  auto lines = backup::BatchScriptLines(inputs);
  if (!lines) {
    ShowMessage(lines.error());
    JobFailed(start, directory, lines.error(), true);
    return;
  }
  if (auto written = files.WriteLines("BAKRUN.bat", *lines); !written) {
    JobFailed(start, directory, written.error());
    return;
  }
  // The track line goes in before the archiver runs, so the archive holds it.
  const std::string track = schedules::TrackFilePath(directory);
  if (auto stamped = files.AppendLine(track, backup::TrackLine(start)); !stamped) {
    JobFailed(start, directory,
              backup::TrackLineFailure(files.IsDirectory(directory), stamped.error()));
    return;
  }
  platform::TaskHandle session = StartScriptSession();
  if (session == 0) {
    JobFailed(start, directory, backup::SessionStartFailure(ProgramFile("bakrun.pif")));
    return;
  }
  // Jobs that do not wait have no outcome to record.
  if (Check1.Value() == 1) return;
  const SessionEnd end = WaitForScriptSession(session);
  if (end.stopped) {
    Host().Diagnostic(backup::NotBackedUp(directory,
                                          "the DOS session was stopped, as the "
                                          "program ended while it ran"));
    if (includeOld) backup::RemoveLeftoverCopy(files, old);
    JobFailed(start, directory, backup::kJobStopped, true);
    return;
  }
  // The session goes on past a failing archiver, as DOS does, but says so in its exit
  // status: a backup that was not made must never pass for done.
  if (end.exitStatus && *end.exitStatus != 0) {
    JobFailed(start, directory, backup::SessionFailure(*end.exitStatus));
  } else {
    JobSucceeded(start, directory, old.archive);
  }
  if (exitAfterJob_) FinishExitAfterJob();
}

platform::TaskHandle pk::StartScriptSession() {
  const bool view = menuview.Checked();
  return Host().StartProgram(view ? "BAKRUN.pif" : "bakrun.pif",
                             view ? platform::kStyleNormal : platform::kStyleMinimised);
}

pk::SessionEnd pk::WaitForScriptSession(platform::TaskHandle session) {
  SessionEnd end;
  waitingForSession_ = true;
  while (Host().ModuleUsage(session) > 0 && !Host().Ending()) Host().Yield();
  waitingForSession_ = false;
  // The program ends (a signal, the session manager) while the session still works: it is
  // stopped, so that no archiver writes on after the instance lock is gone and a second
  // run starts on the same archive. (An exit by the window's own commands waits instead.)
  if (Host().Ending()) {
    Host().StopTask(session);
    end.stopped = true;
    return end;
  }
  end.exitStatus = Host().TaskExitStatus(session);
  return end;
}

void pk::JobSucceeded(const std::tm& start, const std::string& directory,
                      const std::string& archive) {
  auto facts = backup::ReadArchiveFacts(Host().Files(), archive);
  if (!facts) {
    JobFailed(start, directory, "the archiver made no readable archive " + archive);
    return;
  }
  WriteRunLog(start, true, directory,
              backup::ArchiveDetail(archive, facts->entries, facts->bytes,
                                    backup::SecondsBetween(start, Host().LocalTime()),
                                    facts->specialFilesLeftOut));
  if (Unattended()) unattended_.backedUp.push_back(directory);
}

void pk::JobFailed(const std::tm& start, const std::string& directory, const std::string& reason,
                   bool alreadyShown) {
  if (!alreadyShown) NoteProblem(backup::NotBackedUp(directory, reason));
  failedJobs_.push_back({directory, reason});
  WriteRunLog(start, false, directory, reason);
}

void pk::WriteRunLog(const std::tm& start, bool ok, const std::string& directory,
                     const std::string& detail) {
  if (auto written =
          backup::AppendToRunLog(Host().Files(), programDirectory_, {start, ok, directory, detail});
      !written) {
    Host().Diagnostic(written.error());
  }
}

void pk::ReportFailedJobs() {
  if (failedJobs_.empty()) return;
  std::vector<backup::FailedJob> failed = std::move(failedJobs_);
  failedJobs_.clear();
  if (Unattended())
    unattended_.failed.insert(unattended_.failed.end(), failed.begin(), failed.end());
  ShowMessage(backup::FailedJobsMessage(failed));
}

void pk::FinishExitAfterJob() {
  ReportUnattendedRun();
  Host().EndProgram(ExitStatus());
}

void pk::ZipCommand() {
  if (BackupRunning()) {
    ShowMessage("A backup is running.");
    return;
  }
  failedJobs_.clear();
  BuildAndRunScript();
  if (!Host().Ending()) ReportFailedJobs();
}

void pk::RunSchedule() {
  if (BackupRunning()) {  // started from code while the zip command waits
    ShowMessage("A backup is running.");
    return;
  }
  CancelRequested = false;
  failedJobs_.clear();
  push4.SetEnabled(false);
  runningSchedule_ = true;
  const int entries = Combo2.Count();
  for (int i = 0; i < entries; ++i) {
    // The count was taken at the start: entries removed meanwhile (during a wait) are
    // skipped where the list has become shorter.
    if (!Combo2.SetListIndex(i)) continue;
    LoadTrackFile();
    SetCaption(Combo2.SelectedText());
    jobsLeftInRun_ = entries - i - 1;
    BuildAndRunScript();
    if (Host().Ending()) return;  // the exit sequence has seen the run unfinished
    if (CancelRequested) break;
  }
  runningSchedule_ = false;
  jobsLeftInRun_ = 0;
  if (Check2.Value() == 1) {
    // The program ends here: what failed is said before the window goes.
    ReportFailedJobs();
    Unload();
    return;
  }
  ListArchives();
  push4.SetEnabled(true);
  Host().Beep();
  ReportFailedJobs();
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
  failedJobs_.clear();
  LoadTrackFile();
  SetCaption(Combo2.SelectedText());
  BuildAndRunScript();
  if (Host().Ending()) return;
  ListArchives();
  push4.SetEnabled(true);
  Host().Beep();
  ReportFailedJobs();
}

}  // namespace bakrun
