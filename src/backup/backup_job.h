#pragma once
// What one backup job decides and reports, apart from the window that runs it: where the
// old archive lies, whether the job may bring it in, and the texts of its failures.

#include <string>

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
// between its copy and del lines left it) and is replaced.
IncludeDecision DecideIncludeOld(const platform::DosFiles& files, const std::string& directory,
                                 const std::string& programDirectory, const OldArchive& old,
                                 bool wanted);

// A job stopped between its copy and del lines leaves the old archive's copy in the
// directory: it is taken away again, and only while it is that copy.
void RemoveLeftoverCopy(const platform::DosFiles& files, const OldArchive& old);

// The texts of a job's failures.
std::string TrackLineFailure(const std::string& directory, bool directoryExists,
                             const std::string& error);
std::string SessionStartFailure(const std::string& pif, const std::string& directory);
std::string SessionFailure(const std::string& directory, int exitStatus);
std::string SessionStopped(const std::string& directory);

}  // namespace bakrun::backup
