#include "pkzip/archive/directory_record.h"

#include <optional>

#include "components/archive_record.h"
#include "platform/dos_text.h"
#include "platform/program_files.h"

namespace bakrun::pkzip {
namespace {

// The directory of the run's one wildcard pattern.
std::optional<std::string> PatternDirectory(const std::vector<std::string>& filePatterns,
                                            const platform::DosDrives& drives) {
  if (filePatterns.size() != 1) return std::nullopt;
  std::string pattern = drives.Absolute(filePatterns.front());
  std::size_t slash = pattern.rfind('\\');
  if (slash == std::string::npos) return std::nullopt;
  if (pattern.find_first_of("*?", slash) == std::string::npos) return std::nullopt;
  return platform::WithoutTrailingBackslash(pattern.substr(0, slash + 1));
}

}  // namespace

platform::Result<std::optional<std::string>> DirectoryClaim(
    const std::string& comment, const std::vector<std::string>& filePatterns,
    const platform::DosDrives& drives) {
  using Claim = std::optional<std::string>;
  auto directory = PatternDirectory(filePatterns, drives);
  if (!directory) return Claim();
  auto recorded = components::RecordedDirectory(comment);
  if (!recorded) {
    // Adopted by its first backup, which records the directory as the host spells it below
    // any text of the user's own.
    std::string spelt = drives.HostSpelling(*directory);
    if (!components::Recordable(spelt)) return Claim();
    return Claim(components::CommentWithRecord(comment, spelt));
  }
  if (components::RecordMeans(drives, *recorded, *directory)) return Claim();
  return platform::Status::Fail("it holds the backup of " + *recorded + ", not of " + *directory);
}

platform::Status ClaimArchiveForDirectory(Archive& archive,
                                          const std::vector<std::string>& filePatterns,
                                          const platform::DosDrives& drives) {
  // The record lost its end with the archive's: when what survives is this run's record cut
  // short, the archive is this directory's, and gets its comment whole again.
  if (auto stated = archive.StatedCommentLength()) {
    auto directory = PatternDirectory(filePatterns, drives);
    auto mended = directory ? components::MendedRecord(archive.Comment(), *stated,
                                                       drives.HostSpelling(*directory))
                            : std::nullopt;
    if (mended) return archive.SetComment(*mended);
  }
  auto claim = DirectoryClaim(archive.Comment(), filePatterns, drives);
  if (!claim) return claim.status();
  if (*claim) return archive.SetComment(**claim);
  return platform::Status::Ok();
}

}  // namespace bakrun::pkzip
