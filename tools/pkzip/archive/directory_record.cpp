#include "pkzip/archive/directory_record.h"

#include <filesystem>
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

// Letter case aside, or one directory under two spellings (a link, "..").
bool SameDirectory(const std::string& a, const std::string& b, const platform::DosDrives& drives) {
  if (platform::EqualsIgnoringCase(a, b)) return true;
  auto hostA = drives.ToHost(a);
  auto hostB = drives.ToHost(b);
  std::error_code ec;
  return hostA && hostB && std::filesystem::equivalent(*hostA, *hostB, ec);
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
    // Adopted by its first backup; somebody else's comment is left alone.
    if (!comment.empty()) return Claim();
    return Claim(components::DirectoryRecord(*directory));
  }
  if (SameDirectory(*recorded, *directory, drives)) return Claim();
  return platform::Status::Fail("it holds the backup of " + *recorded + ", not of " + *directory);
}

platform::Status ClaimArchiveForDirectory(Archive& archive,
                                          const std::vector<std::string>& filePatterns,
                                          const platform::DosDrives& drives) {
  // The record lost its end with the archive's: when what survives is this run's record cut
  // short, the archive is this directory's, and gets its record whole again.
  if (auto stated = archive.StatedCommentLength()) {
    auto directory = PatternDirectory(filePatterns, drives);
    if (directory && components::IsCutRecordOf(archive.Comment(), *stated, *directory))
      return archive.SetComment(components::DirectoryRecord(*directory));
  }
  auto claim = DirectoryClaim(archive.Comment(), filePatterns, drives);
  if (!claim) return claim.status();
  if (*claim) return archive.SetComment(**claim);
  return platform::Status::Ok();
}

}  // namespace bakrun::pkzip
