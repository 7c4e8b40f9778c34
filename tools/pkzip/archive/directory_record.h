#pragma once
// One directory, one archive. An add whose one file pattern names a directory's files
// ("C:\home\ann\notes\*.*", as a backup script writes it) claims the archive for that
// directory: an archive without a comment gets the record of the directory as its
// comment (which later updates keep), and an archive that records another directory is
// refused, so that two directories ending in the same name never mix in one archive.
// Other runs (several patterns, a single named file) neither record nor check.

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
