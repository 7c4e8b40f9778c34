/*
 * Reports the damage in two steps: a damaged end is only a warning, while a broken entry is
 * deleted from the open archive and also marks the caller's RunOutcome as failed.
 */
#include "pkzip/zip/damaged_archive.h"

namespace bakrun::pkzip {

platform::Status LeaveOutTheDamage(Archive& archive, const std::string& zipDos, Report& report,
                                   RunOutcome& outcome) {
  if (std::string damaged = archive.DamagedEnd(); !damaged.empty()) {
    report.Problem("Warning: the end of ZIP file " + zipDos + " is damaged: " + damaged +
                   "; it is written anew from its central directory");
  }
  for (const BrokenEntry& broken : archive.BrokenEntries()) {
    // Deletion comes first, so an entry is reported as left out only once that has succeeded.
    if (platform::Status deleted = archive.Delete(broken.index); !deleted) return deleted;
    report.Problem(broken.name + ": " + broken.why +
                   ": the archive is broken; the entry is left out");
    outcome.Fail(kExitZipFileError);
  }
  return platform::Status::Ok();
}

}  // namespace bakrun::pkzip
