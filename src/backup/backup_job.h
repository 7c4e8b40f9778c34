#pragma once
// What one backup job decides and reports, apart from the window that runs it: where the
// old archive lies, whether the job may bring it in, and the texts of its failures.

#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace bakrun::backup {

// The old archive of a directory (`name` is its archive name), and where the script's
// copy line puts it so that the archiver takes it in.
struct OldArchive {
  std::string archive;          // in the program directory
  std::string copyInDirectory;  // in the backed-up directory
};
OldArchive OldArchiveOf(const std::string& directory, const std::string& programDirectory,
                        const std::string& name);

struct IncludeDecision {
  bool include = false;
  std::string note;  // why the old archive is left out, when that needs saying
};

// Whether the job brings the old archive in when "&Include old archive" is `wanted`.
// Not for the program directory itself, however spelt: its old archive is the new one,
// and the del line would delete the backup just made. Not when the directory holds a
// file of its own under the archive's name, which the copy line would overwrite and the
// del line delete; a byte-for-byte copy of the old archive is no such file (a job stopped
// between its copy and del lines left it) and is replaced. A symbolic link under that
// name is always kept, and never read through.
IncludeDecision DecideIncludeOld(const platform::DosFiles& files, const std::string& directory,
                                 const std::string& programDirectory, const OldArchive& old,
                                 bool wanted);

// A job stopped between its copy and del lines leaves the old archive's copy in the
// directory: it is taken away again, and only while it is that copy.
void RemoveLeftoverCopy(const platform::DosFiles& files, const OldArchive& old);

// A schedule line that holds a "/" is no DOS path as the program writes them: a Linux
// path ("/home/ann/Documents") typed into the file by hand, or a DOS path written with
// the wrong separator. It names no archive, yet it is no line to skip in silence: the
// reason says so and gives the DOS form to write instead ("C:\home\ann\Documents").
// Empty for any other line.
std::string NotADosPathReason(const platform::DosDrives& drives, const std::string& entry);

// An entry that makes no job and no message: one that gives no archive name (an empty
// line, a drive root, a text without a backslash) and is no Linux path either.
bool SkippedInSilence(const platform::DosDrives& drives, const std::string& entry);

// Why a directory of a schedule run was not backed up though the run reached it or ended
// before it, for its log line.
inline constexpr const char* kLeftTheSchedule =
    "it was taken out of the schedule list during the run (\"remove\", \"save\" or "
    "\"&load\"), so it was not backed up";
inline constexpr const char* kRunCancelled = "the run was cancelled before its turn";
inline constexpr const char* kClosedBeforeItsTurn =
    "the program was closed during the run, before its turn";
inline constexpr const char* kEndedBeforeItsTurn =
    "the program was ended during the run, before its turn";

// The subdirectories of a directory (links to directories are stored as links, not left
// out), and the note on a good job's log line when "&Backup Subdirs" is off and the
// directory has some: ", 3 subdirectories left out (Backup Subdirs is off)"; empty for
// none.
int SubdirectoryCount(const platform::DosFiles& files, const std::string& directory);
std::string SubdirectoriesLeftOut(int count);

// The reasons a job failed, in the words the run log, the end-of-run message and
// standard error give them.
std::string TrackLineFailure(bool directoryExists, const std::string& error);
std::string SessionStartFailure(const std::string& pif);
inline constexpr const char* kJobStopped = "stopped";
inline constexpr const char* kNoArchiverReason = "no path to PKZIP.EXE";
// A failed job's line on standard error: "C:\x is not backed up: REASON".
std::string NotBackedUp(const std::string& directory, const std::string& reason);
// The one message at the end of a run with failed jobs: each directory and why.
struct FailedJob {
  std::string directory;
  std::string reason;
};
std::string FailedJobsMessage(const std::vector<FailedJob>& failed);

}  // namespace bakrun::backup
