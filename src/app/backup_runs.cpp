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
  const std::tm start = Host().LocalTime();
  // A Linux path typed into the schedule file names no archive either, but it is a
  // directory the user meant to back up: it fails where the user sees it.
  if (std::string notDos = backup::NotADosPathReason(Host().Files().Drives(), directory);
      !notDos.empty()) {
    JobFailed(start, directory, notDos);
    return;
  }
  auto name = backup::ArchiveName(directory);
  if (!name || name->empty()) return;  // a drive root or no path: nothing to archive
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
  const bool recursive = ZipSwitches.find('r') != std::string::npos;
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
  if (!KeepVersionBeforeJob(start, directory, old.archive)) return;
  platform::TaskHandle session = StartScriptSession();
  if (session == 0) {
    JobFailed(start, directory, backup::SessionStartFailure(ProgramFile("bakrun.pif")));
    return;
  }
  // Jobs that do not wait have no outcome to record.
  if (Check1.Value() == 1) return;
  const backup::SessionEnd end = WaitForScriptSession(session);
  // The session goes on past a failing archiver, as DOS does, but says in its report
  // what the archiver came to: a backup that was not made must never pass for done, and
  // one that was (then stopped at its PAUSE) is no failure.
  const backup::BackupOutcome outcome = backup::BackupSessionOutcome(end, archiver);
  // An archiver that did not finish left the old archive as it was: a copy of it that
  // the del line did not get to take away again is recognised by its bytes.
  if (includeOld && !outcome.archiveWritten) backup::RemoveLeftoverCopy(files, old);
  if (outcome.archiveWritten) {
    std::string note =
        outcome.stoppedAfterwards ? std::string(", ") + backup::kStoppedAfterArchiver : "";
    // Without "&Backup Subdirs" the archive holds the directory's own files only: its log
    // line says how many subdirectories that left out, so that nobody takes it for all.
    if (!recursive)
      note += backup::SubdirectoriesLeftOut(backup::SubdirectoryCount(files, directory));
    JobSucceeded(start, directory, old.archive, note);
  } else if (end.stopped) {
    Host().Diagnostic(backup::NotBackedUp(directory,
                                          "the DOS session was stopped, as the "
                                          "program ended while it ran"));
    JobFailed(start, directory, backup::kJobStopped, true);
  } else {
    JobFailed(start, directory, outcome.reason);
  }
  // The program is ending: its report and its exit status count this job's outcome too.
  if (end.stopped) {
    ReportUnattendedRun();
    Host().EndProgram(ExitStatus());
    return;
  }
  if (exitAfterJob_) FinishExitAfterJob();
}

std::string pk::ScriptReportPath() const {
  return platform::SessionReportPath(ProgramFile("BAKRUN.bat"));
}

platform::TaskHandle pk::StartScriptSession() {
  platform::DosFiles& files = Host().Files();
  const std::string report = ScriptReportPath();
  staleScriptReport_ = false;
  if (files.Exists(report) || files.IsSymbolicLink(report))
    staleScriptReport_ = !files.Delete(report);
  const bool view = menuview.Checked();
  return Host().StartProgram(view ? "BAKRUN.pif" : "bakrun.pif",
                             view ? platform::kStyleNormal : platform::kStyleMinimised);
}

backup::SessionEnd pk::WaitForScriptSession(platform::TaskHandle session) {
  backup::SessionEnd end;
  waitingForSession_ = true;
  while (Host().ModuleUsage(session) > 0 && !Host().Ending()) Host().Yield();
  waitingForSession_ = false;
  // The program ends (a signal, the session manager) while the session still works: it is
  // stopped, so that no archiver writes on after the instance lock is gone and a second
  // run starts on the same archive. (An exit by the window's own commands waits instead.)
  if (Host().Ending()) {
    Host().StopTask(session);
    end.stopped = true;
  } else {
    end.exitStatus = Host().TaskExitStatus(session);
  }
  if (!staleScriptReport_)
    end.report = platform::ReadSessionReport(Host().Files(), ScriptReportPath());
  return end;
}

void pk::JobSucceeded(const std::tm& start, const std::string& directory,
                      const std::string& archive, const std::string& note) {
  auto facts = backup::ReadArchiveFacts(Host().Files(), archive);
  if (!facts) {
    JobFailed(start, directory, "the archiver made no readable archive " + archive);
    return;
  }
  WriteRunLog(start, true, directory,
              backup::ArchiveDetail(archive, facts->entries, facts->bytes,
                                    backup::SecondsBetween(start, Host().LocalTime()),
                                    facts->specialFilesLeftOut) +
                  note);
  if (Unattended()) unattended_.backedUp.push_back(directory);
  AfterGoodJob(directory, archive);
}

void pk::JobFailed(const std::tm& start, const std::string& directory, const std::string& reason,
                   bool alreadyShown) {
  AfterFailedJob();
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

namespace {

// Where the list now holds an entry of the run: from the place of the last one on (which
// the entry took when the last one was removed), else anywhere; -1 when it is gone.
int FindRunEntry(const std::vector<std::string>& list, const std::string& entry, int from) {
  const int count = static_cast<int>(list.size());
  for (int i = std::max(from, 0); i < count; ++i) {
    if (list[static_cast<std::size_t>(i)] == entry) return i;
  }
  for (int i = 0; i < std::min(from, count); ++i) {
    if (list[static_cast<std::size_t>(i)] == entry) return i;
  }
  return -1;
}

}  // namespace

int pk::LogEntriesNotRun(const std::string& reason, bool count) {
  int logged = 0;
  for (std::size_t i = runPosition_ + 1; i < runEntries_.size(); ++i) {
    const std::string& entry = runEntries_[i];
    if (backup::SkippedInSilence(Host().Files().Drives(), entry)) continue;
    ++logged;
    if (count) failedJobs_.push_back({entry, reason});
    WriteRunLog(Host().LocalTime(), false, entry, reason);
  }
  runEntries_.resize(std::min(runEntries_.size(), runPosition_ + 1));
  return logged;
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
  // The list may change while a job waits ("remove", "save", "&load"): each directory of
  // the schedule as it stood at the start runs where the list now holds it, or gets a log
  // line that says why not; the list's own changes stand, and no entry is skipped because
  // another one before it went.
  runEntries_ = Combo2.Texts();
  int lastIndex = 0;
  for (runPosition_ = 0; runPosition_ < runEntries_.size(); ++runPosition_) {
    const std::string entry = runEntries_[runPosition_];
    const int index = FindRunEntry(Combo2.Texts(), entry, lastIndex);
    if (index < 0) {
      if (!backup::SkippedInSilence(Host().Files().Drives(), entry))
        JobFailed(Host().LocalTime(), entry, backup::kLeftTheSchedule);
      continue;
    }
    lastIndex = index;
    Combo2.SetListIndex(index);
    LoadTrackFile();
    SetCaption(Combo2.SelectedText());
    BuildAndRunScript();
    if (Host().Ending()) return;  // the exit sequence has seen the run unfinished
    if (CancelRequested) {
      LogEntriesNotRun(backup::kRunCancelled, false);  // as the user asked
      break;
    }
  }
  runningSchedule_ = false;
  runEntries_.clear();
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
