/*
 * Builds the sentences a restore shows or logs out of the values its caller hands in; no file is
 * read and no state is kept, so each text depends on its arguments alone. RestoreFailedMessage is
 * also what RestoreProblem returns when a session wrote no report and ended with a non-zero
 * status.
 */
#include "backup/restore_job.h"

namespace bakrun::backup {

std::string KeptFilesMessage(std::size_t kept, const std::string& target,
                             const std::string& keptList) {
  if (kept == 1) {
    return "1 file was not restored, as a file of that name is already in " + target +
           ": it is listed in " + keptList;
  }
  return std::to_string(kept) +
         " files were not restored, as files of those names are already in " + target +
         ": they are listed in " + keptList;
}

std::string RestoreFailedMessage(const std::string& archive, const std::string& target,
                                 int exitStatus) {
  return "Not everything of " + archive + " was restored into " + target +
         ": PKUNZIP reported a problem (the DOS session ended with status " +
         std::to_string(exitStatus) + ")";
}

std::string RestoreStartFailure(const std::string& pif, const std::string& archive) {
  return "Cannot start the DOS session " + pif + " to restore " + archive;
}

std::string RestoreStopped(const std::string& archive) {
  return "The restore of " + archive + " was stopped, as the program ended while it ran";
}

std::string RestoreDetail(const std::string& archive, std::size_t kept,
                          const std::string& keptList) {
  std::string detail = "restored " + archive;
  // With 0 kept the list is not named; with 2 the text gains ", 2 existing kept
  // (C:\prog\bakrun.skp)".
  if (kept > 0) detail += ", " + std::to_string(kept) + " existing kept (" + keptList + ")";
  return detail;
}

}  // namespace bakrun::backup
