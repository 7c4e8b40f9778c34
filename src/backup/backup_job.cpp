#include "backup/backup_job.h"

#include "platform/dos_text.h"

namespace bakrun::backup {

OldArchive OldArchiveOf(const std::string& directory, const std::string& programDirectory,
                        const std::string& name) {
  return {platform::JoinDos(programDirectory, name + ".zip"),
          platform::JoinDos(directory, name + ".zip")};
}

IncludeDecision DecideIncludeOld(const platform::DosFiles& files, const std::string& directory,
                                 const std::string& programDirectory, const OldArchive& old,
                                 bool wanted) {
  if (!wanted || files.SameFile(directory, programDirectory)) return {};
  if (files.Exists(old.copyInDirectory) && !files.SameContent(old.copyInDirectory, old.archive)) {
    return {false, old.copyInDirectory +
                       " belongs to the directory: the old archive is not brought in, " +
                       "so that this file is neither overwritten nor deleted"};
  }
  return {true, {}};
}

void RemoveLeftoverCopy(const platform::DosFiles& files, const OldArchive& old) {
  if (files.SameContent(old.copyInDirectory, old.archive)) (void)files.Delete(old.copyInDirectory);
}

std::string TrackLineFailure(const std::string& directory, bool directoryExists,
                             const std::string& error) {
  return directory +
         " is not backed up: " + (directoryExists ? error : "the directory does not exist");
}

std::string SessionStartFailure(const std::string& pif, const std::string& directory) {
  return "Cannot start the DOS session " + pif + " for " + directory;
}

std::string SessionFailure(const std::string& directory, int exitStatus) {
  return "The DOS session for " + directory + " ended with status " + std::to_string(exitStatus) +
         ": a step of the backup failed (see the session's output)";
}

std::string SessionStopped(const std::string& directory) {
  return "The DOS session for " + directory + " was stopped, as the program ended while it ran";
}

}  // namespace bakrun::backup
