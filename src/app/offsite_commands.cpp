// The copies that outlive the disk: Options > "Off-site &copy..." and "Keep old
// ve&rsions..." (both kept in bakrun.ini), the old version a job keeps before the
// archiver replaces an archive, the pruning and the off-site copy after a good job, each
// with its line in the run log, and File > "Open old &version...".

#include "app/main_window.h"
#include "app/version_chooser.h"
#include "backup/archive_versions.h"
#include "backup/offsite_copy.h"
#include "platform/dos_text.h"
#include "schedules/copy_settings.h"
#include "viewer/contents_viewer.h"

namespace bakrun {

// Reads, asks, checks, then saves: a cancelled box or an unusable destination returns before the
// save and leaves the old setting in force.
void pk::ChooseOffsiteDestination() {
  platform::DosFiles& files = Host().Files();
  auto settings = schedules::ReadCopySettings(files, programDirectory_);
  if (!settings) return ShowMessage(settings.error());
  // The present destination is offered as the text, so confirming the box unchanged keeps it.
  auto answer = Host().InputBox(
      "Copy every new archive off this disk, to an rclone remote (remote:path, see rclone "
      "config) or a directory (/media/usb/bakrun). Empty: no off-site copy.",
      "Off-site copy", settings->destination);
  // No answer is a cancel and differs from an empty answer, which goes on and switches the
  // off-site copy off.
  if (!answer) return;
  const std::string typed = platform::TrimSpaces(*answer);
  if (!typed.empty()) {
    // The parsed destination is used only as a test. The text as typed is what gets saved, and
    // OffsiteCopyTo parses it again for each copy, against the drives as they are then.
    if (auto destination = backup::RcloneDestination(typed, files.Drives()); !destination) {
      return ShowMessage("No off-site copy is set: " + destination.error());
    }
  }
  if (auto saved = schedules::SaveDestination(files, programDirectory_, typed); !saved) {
    return ShowMessage(saved.error());
  }
  // Comes after the save on purpose: a missing rclone is only a warning, and the setting holds
  // once it is installed.
  if (!typed.empty() && !Host().HostProgramInstalled(backup::kRcloneProgram)) {
    ShowMessage(std::string(backup::kRcloneMissing) +
                ": the off-site copy will fail until it is (Debian's package \"rclone\").");
  }
}

// Only the number is saved here. Lowering it removes no version at once; AfterGoodJob prunes an
// archive's versions after its next good backup.
void pk::ChooseKeptVersions() {
  platform::DosFiles& files = Host().Files();
  auto settings = schedules::ReadCopySettings(files, programDirectory_);
  if (!settings) return ShowMessage(settings.error());
  auto answer = Host().InputBox(
      "How many old versions of each archive to keep, 0 to 99 (0: none, the archive is "
      "replaced by each backup)",
      "Keep old versions", std::to_string(settings->keep));
  if (!answer) return;
  const std::string text = platform::TrimSpaces(*answer);
  // Stays -1 for any text that is not a number, so that one range check below refuses both kinds
  // of bad answer.
  int keep = -1;
  // Two digits at most keep std::stoi from throwing on empty, non-numeric or huge text. " 07 " is
  // trimmed and gives 7, while "100" and "-1" leave keep at -1 and are refused.
  if (!text.empty() && text.size() <= 2 &&
      text.find_first_not_of("0123456789") == std::string::npos) {
    keep = std::stoi(text);
  }
  if (keep < 0 || keep > schedules::kMostKeptVersions) {
    return ShowMessage("Keep old versions: a number from 0 to 99, not \"" + text + "\"");
  }
  if (auto saved = schedules::SaveKeptVersions(files, programDirectory_, keep); !saved) {
    ShowMessage(saved.error());
  }
}

// True means that the job may go on, not that a version was kept. The job's end must reach
// AfterGoodJob or AfterFailedJob, which forget the version noted here.
bool pk::KeepVersionBeforeJob(const std::tm& start, const std::string& directory,
                              const std::string& archive) {
  // Cleared before any return, so that AfterFailedJob can never delete a version that belongs to
  // an earlier job.
  keptVersion_.clear();
  platform::DosFiles& files = Host().Files();
  // An unreadable bakrun.ini is said after the job, with the off-site copy: the backup
  // itself comes first.
  auto settings = schedules::ReadCopySettings(files, programDirectory_);
  if (!settings || settings->keep == 0) return true;
  auto kept = backup::KeepVersion(files, programDirectory_, platform::LastComponent(archive));
  if (!kept) {
    // The archiver would replace the only copy of the old state that was asked to stay.
    JobFailed(start, directory, "its old version cannot be kept: " + kept.error());
    return false;
  }
  // Both paths are noted for AfterFailedJob, which compares the two files to see whether the
  // archive was replaced.
  keptVersion_ = *kept;
  keptVersionOf_ = archive;
  return true;
}

// Asks whether version and archive are one and the same file, not whether their contents match.
// Once the archiver has put a new file in place they differ, and the version stays as the old
// state.
void pk::AfterFailedJob() {
  // A job that did not replace the archive leaves a version that is the archive itself.
  if (!keptVersion_.empty() && Host().Files().SameFile(keptVersion_, keptVersionOf_)) {
    (void)Host().Files().Delete(keptVersion_);
  }
  keptVersion_.clear();
}

// The failure goes to the exit status and standard error, to the report at the end of the run and
// to the log. The backup made just before remains as it is.
void pk::CopiesFailed(const std::tm& start, const std::string& directory,
                      const std::string& reason) {
  NoteProblem(directory + ": " + reason);
  failedJobs_.push_back({directory, reason});
  WriteRunLog(start, false, directory, reason);
}

// Pruning comes before the sending, so the version list handed to SendArchive is read after the
// surplus is gone.
void pk::AfterGoodJob(const std::string& directory, const std::string& archive) {
  // The archive has been replaced, so its version now holds the old state and must be out of reach
  // of a later AfterFailedJob.
  keptVersion_.clear();
  platform::DosFiles& files = Host().Files();
  // Taken afresh, so the log line of the copy carries the time at which the copying began, not
  // that of the backup.
  const std::tm start = Host().LocalTime();
  auto settings = schedules::ReadCopySettings(files, programDirectory_);
  if (!settings) {
    // Unknown whether a copy was asked for: never passed over in silence.
    return CopiesFailed(start, directory, "the copies are not made: " + settings.error());
  }
  const std::string fileName = platform::LastComponent(archive);
  // A failed pruning is only reported: it does not count as a problem, and the off-site copy still
  // goes ahead.
  if (auto pruned = backup::PruneVersions(files, programDirectory_, fileName, settings->keep);
      !pruned) {
    Host().Diagnostic(pruned.error());
  }
  // Without a destination the job ends here, with no log line about copies.
  if (settings->destination.empty()) return;
  const std::string& shown = settings->destination;
  auto copy = OffsiteCopyTo(shown);
  if (!copy) return CopiesFailed(start, directory, backup::OffsiteFailure(shown, copy.error()));
  auto sent = copy->SendArchive(archive, fileName, programDirectory_,
                                backup::ListVersions(files, programDirectory_, fileName));
  if (!sent) return CopiesFailed(start, directory, backup::OffsiteFailure(shown, sent.error()));
  WriteRunLog(start, true, directory,
              backup::OffsiteDetail(shown, fileName, sent->versions, sent->checkedBy));
}

// The returned object runs rclone through a lambda that holds this, so it must not outlive the
// window.
platform::Result<backup::OffsiteCopy> pk::OffsiteCopyTo(const std::string& typed) {
  platform::DosFiles& files = Host().Files();
  auto destination = backup::RcloneDestination(typed, files.Drives());
  if (!destination) return destination.status();
  if (!Host().HostProgramInstalled(backup::kRcloneProgram)) {
    return platform::Status::Fail(backup::kRcloneMissing);
  }
  // rclone.conf beside the program serves this program alone; else the user's own.
  std::string config;
  const std::string configFile = ProgramFile(backup::kRcloneConfigName);
  if (files.Exists(configFile)) {
    // rclone is a host program and needs the host path, not the DOS one. If the path cannot be
    // converted, config stays empty, as when there is no such file.
    if (auto host = files.Drives().ToHost(configFile)) config = host->string();
  }
  return backup::OffsiteCopy(files, *destination, backup::RcloneOptions(config),
                             [this](const std::vector<std::string>& arguments) {
                               return RunHostProgram(backup::kRcloneProgram, arguments);
                             });
}

// There are three outcomes: not started (started is false), stopped because the program ends
// (stopped is true, no output), or finished with exit status and output. Callers must look at the
// first two before they trust exitStatus.
backup::RcloneRun pk::RunHostProgram(const std::string& program,
                                     const std::vector<std::string>& arguments) {
  backup::RcloneRun run;
  const platform::TaskHandle task = Host().StartHostProgram(program, arguments);
  if (task == 0) return run;
  run.started = true;
  // The window stays responsive meanwhile, and refuses a second job as during a session.
  const bool waiting = waitingForSession_;
  // The former value is put back after the loop, so a call made while the flag was already set
  // does not clear it too early.
  waitingForSession_ = true;
  while (Host().ModuleUsage(task) > 0 && !Host().Ending()) Host().Yield();
  waitingForSession_ = waiting;
  // Ending is tested first, so a task that finishes just as the program ends still counts as
  // stopped.
  if (Host().Ending()) {
    Host().StopTask(task);
    run.stopped = true;
    return run;
  }
  run.exitStatus = Host().TaskExitStatus(task);
  platform::ProgramOutput output = Host().TaskOutput(task);
  run.out = std::move(output.out);
  run.err = std::move(output.err);
  return run;
}

void pk::OpenOldVersion() {
  if (List1.ListIndex() < 0) return;
  const std::string fileName = List1.SelectedText();
  const std::vector<backup::ArchiveVersion> versions =
      backup::ListVersions(Host().Files(), programDirectory_, fileName);
  if (versions.empty()) {
    return ShowMessage("No old version of " + fileName + " is kept (Options > Keep old versions).");
  }
  // Built in the order of `versions`, so the index that the chooser returns fits both lists; a
  // negative one means that nothing was chosen.
  std::vector<std::string> choices;
  choices.reserve(versions.size());
  for (const backup::ArchiveVersion& version : versions) {
    choices.push_back(backup::VersionCaption(version));
  }
  VersionChooser chooser(Windows(), "Which old version of " + fileName + " to open?", choices);
  const int chosen = chooser.Choose();
  if (chosen < 0) return;
  std::string path = platform::JoinDos(backup::VersionsDirectory(programDirectory_),
                                       versions[static_cast<std::size_t>(chosen)].fileName);
  // The lambda owns the path, so it does not depend on the locals of this method when it is
  // called.
  OpenViewer(viewer_, Windows(), [path = std::move(path)] { return path; });
}

}  // namespace bakrun
