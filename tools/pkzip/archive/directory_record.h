#pragma once
// One directory, one archive. An add whose one file pattern names a directory's files
// ("C:\home\ann\notes\*.*", as a backup script writes it) claims the archive for that
// directory: an archive without a record gets the record of the directory as the last
// line of its comment, below any text of the user's own (later updates keep both), and an
// archive that records another directory is refused, so that two directories ending in
// the same name never mix in one archive. Two directories are the same one only when
// they are one host directory: "notes" is not "Notes". Other runs (several patterns, a
// single named file) neither record nor check.

#include <optional>
#include <string>
#include <vector>

#include "pkzip/archive/archive.h"
#include "platform/dos_drives.h"
#include "platform/status.h"

namespace bakrun::pkzip {

// What an archive with this comment asks of a run on these file patterns: nothing, the comment to
// give it, or a refusal (its reason).
platform::Result<std::optional<std::string>> DirectoryClaim(
    const std::string& comment, const std::vector<std::string>& filePatterns,
    const platform::DosDrives& drives);

platform::Status ClaimArchiveForDirectory(Archive& archive,
                                          const std::vector<std::string>& filePatterns,
                                          const platform::DosDrives& drives);

}  // namespace bakrun::pkzip
