/*
 * Turns the way a DOS session ended into a verdict and its wording, for backups in
 * BackupSessionOutcome and for restores in RestoreProblem. Both first look for the session's
 * report; without one they fall back on the session's own exit status. With one, a switch answers
 * for a program that did not run to its own end, and the code after it judges the status of a
 * program that did. The two status tables supply the meaning, which WithMeaning joins to the
 * number.
 */
#include "backup/session_outcome.h"

#include "backup/restore_job.h"

namespace bakrun::backup {
namespace {

using platform::SessionReport;
using Program = SessionReport::Program;

// An archiver stopped by a signal ends with this status and leaves the old archive (or
// every file it had not finished) as it was.
constexpr int kInterruptedStatus = 255;

std::string WithMeaning(const std::string& program, int status, const std::string& meaning) {
  std::string text = program + " ended with status " + std::to_string(status);
  return meaning.empty() ? text : text + ": " + meaning;
}

// archiveWritten keeps its default of false, so a filled reason and a written archive never occur
// together in what these two helpers return.
BackupOutcome Failed(std::string reason) {
  BackupOutcome outcome;
  outcome.reason = std::move(reason);
  return outcome;
}

BackupOutcome Written(bool stoppedAfterwards) {
  BackupOutcome outcome;
  outcome.archiveWritten = true;
  outcome.stoppedAfterwards = stoppedAfterwards;
  return outcome;
}

// The session's exit status may be unknown even when its report exists, so the number is left out
// rather than read from an empty optional.
std::string SessionStatusText(const SessionEnd& end) {
  return end.exitStatus ? "the DOS session ended with status " + std::to_string(*end.exitStatus)
                        : "the DOS session ended";
}

}  // namespace

std::string ArchiverStatusMeaning(int status) {
  switch (status) {
    case 1:
      return "a file pattern whose directory does not exist, or a name taken twice";
    case 3:
      return "the archive is no ZIP file, is broken, or could not be written";
    case 12:
      return "no file matched the file pattern";
    case 13:
      return "the archive does not exist";
    case 14:
      return "the archive's directory is missing or not writable";
    case 16:
      return "unknown or conflicting options, no archive named, or a bad drive table";
    case 18:
      return "a file to archive could not be opened or read, or has no DOS name";
    case kInterruptedStatus:
      return "stopped by a signal; the old archive is left as it was";
    default:
      return {};
  }
}

std::string RestorerStatusMeaning(int status) {
  switch (status) {
    case 1:
      return "an entry was refused (an unsafe name or path), is encrypted or unsupported";
    case 2:
      return "an entry's data is broken (CRC, size or inflate error)";
    case 3:
      return "the archive is no ZIP file or its directory is broken";
    case 9:
      return "the archive does not exist";
    case 10:
      return "unknown or conflicting options, no archive named, or a bad drive table";
    case 11:
      return "no entry matched the file patterns";
    case 50:
      return "a file or directory could not be written (a full disk among others)";
    case kInterruptedStatus:
      return "stopped by a signal; no file is left half written";
    default:
      return {};
  }
}

BackupOutcome BackupSessionOutcome(const SessionEnd& end, const std::string& archiverDirectory) {
  const std::string archiver = archiverDirectory + "PKZIP.EXE";
  if (!end.report) {
    // Tested before the exit status, so that a session the program stopped is logged as "stopped"
    // and not as a failure with some number.
    if (end.stopped) return Failed("stopped");
    // A session that wrote no report (one of an older program directory) says only
    // whether something failed.
    if (end.exitStatus && *end.exitStatus != 0) return Failed(SessionStatusText(end));
    // An unknown exit status counts as success here, just as 0 does.
    return Written(false);
  }
  const SessionReport& report = *end.report;
  // Either side may know of the stop: the window that made it, or the session that noted it in its
  // report.
  const bool stopped = end.stopped || report.end == SessionReport::End::Stopped;
  // What report.status holds depends on the case: a signal number for Signalled, an exit status
  // for Exited. Only Exited leaves the switch, so the code below can read it as an exit status.
  switch (report.program) {
    case Program::NotFound:
      return Failed("the archiver was not found: there is no " + archiver);
    case Program::CannotStart:
      return Failed("the archiver " + archiver + " could not be started");
    case Program::None:
      if (stopped) return Failed("stopped");
      return Failed("the archiver did not run (" + SessionStatusText(end) + ")");
    case Program::Signalled:
      if (stopped) return Failed("stopped");
      return Failed("PKZIP.EXE was ended by signal " + std::to_string(report.status));
    case Program::Exited:
      break;
  }
  if (report.status != 0) {
    // A stop explains status 255 and no other. A stopped session whose archiver ended with 14
    // still reports the missing or unwritable directory, and one with status 0 goes on to count as
    // written.
    if (stopped && report.status == kInterruptedStatus) return Failed("stopped");
    return Failed(WithMeaning("PKZIP.EXE", report.status, ArchiverStatusMeaning(report.status)));
  }
  // Comes after the status test, so the archiver's own failure is named first. An archiver status
  // of 0 is not enough: without the old archive's entries the job still fails.
  if (report.copyFailed) {
    return Failed(
        "the old archive could not be copied into the directory, so the new archive lacks it");
  }
  return Written(stopped);
}

std::string RestoreProblem(const SessionEnd& end, const std::string& archive,
                           const std::string& target, const std::string& archiverDirectory) {
  const std::string restorer = archiverDirectory + "PKUNZIP.EXE";
  if (!end.report) {
    if (end.exitStatus && *end.exitStatus != 0)
      return RestoreFailedMessage(archive, target, *end.exitStatus);
    return {};
  }
  const SessionReport& report = *end.report;
  const std::string nothing = "Nothing of " + archive + " was restored: ";
  const std::string notEverything =
      "Not everything of " + archive + " was restored into " + target + ": ";
  // Taken from the report alone; end.stopped is not consulted here, unlike in
  // BackupSessionOutcome.
  const bool stopped = report.end == SessionReport::End::Stopped;
  switch (report.program) {
    case Program::NotFound:
      return nothing + "the restore program " + restorer + " was not found";
    case Program::CannotStart:
      return nothing + "the restore program " + restorer + " could not be started";
    case Program::None:
      // The + binds tighter than ?:, so each branch is a whole sentence and "nothing" belongs to
      // the second one alone.
      return stopped ? "The restore of " + archive + " was stopped before PKUNZIP.EXE ran"
                     : nothing + "PKUNZIP.EXE did not run (" + SessionStatusText(end) + ")";
    case Program::Signalled:
      return notEverything + "PKUNZIP.EXE was ended by signal " + std::to_string(report.status);
    case Program::Exited:
      break;
  }
  const int status = report.status;
  if (status == 0) return {};
  if (stopped && status == kInterruptedStatus) {
    return "The restore of " + archive + " was stopped before it ended: some files of it are " +
           "not in " + target;
  }
  // These end the run before the first file is written.
  const bool wroteNothing = status == 3 || status == 9 || status == 10 || status == 11;
  // Status 11 gives "Nothing of ... was restored: PKUNZIP.EXE ended with status 11: no entry
  // matched the file patterns"; status 50 may come after some files were written, so it begins
  // "Not everything of".
  return (wroteNothing ? nothing : notEverything) +
         WithMeaning("PKUNZIP.EXE", status, RestorerStatusMeaning(status));
}

}  // namespace bakrun::backup
