/*
 * Names, finds, keeps and prunes the old copies of an archive, with the file name as the record of
 * a version's age. VersionFileName() writes the names and ParseVersionName() reads them back, so
 * the two must change together. KeepVersion() and PruneVersions() both work from ListVersions(),
 * whose newest-first order they rely on. KeepVersion() has to run before the archive is replaced,
 * since it stores what lies under the archive's name at that moment.
 */
#include "backup/archive_versions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/dos_text.h"

namespace bakrun::backup {
namespace {

constexpr std::string_view kZip = ".zip";
// "YYYY-MM-DD_HHMMSS"
constexpr std::size_t kStampLength = 17;

// Checks the shape only, hyphens at 4 and 7, an underscore at 10 and digits elsewhere:
// "2026-99-99_999999" passes too.
bool IsStamp(std::string_view text) {
  if (text.size() != kStampLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool separator = i == 4 || i == 7 || i == 10;
    if (separator ? c != (i == 10 ? '_' : '-') : !std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "notes.zip" gives "notes"; a name without ".zip" stays as it is.
std::string Stem(const std::string& archiveFileName) {
  if (EndsWith(archiveFileName, kZip)) {
    return archiveFileName.substr(0, archiveFileName.size() - kZip.size());
  }
  return archiveFileName;
}

}  // namespace

std::string VersionsDirectory(const std::string& programDirectory) {
  return platform::JoinDos(programDirectory, kVersionsDirectoryName);
}

// For "notes.zip" the name "notes.2026-12-30_040506-2.zip" loses the prefix "notes." and ".zip";
// the first 17 characters left are the stamp, and "-2" gives sequence 2. The dot in the prefix
// keeps versions of "notes2.zip" out.
std::optional<ArchiveVersion> ParseVersionName(const std::string& fileName,
                                               const std::string& archiveFileName) {
  const std::string prefix = Stem(archiveFileName) + ".";
  // The length is tested first: the subtraction below would wrap around on a name shorter than its
  // fixed parts.
  if (fileName.size() < prefix.size() + kStampLength + kZip.size() ||
      fileName.compare(0, prefix.size(), prefix) != 0 || !EndsWith(fileName, kZip)) {
    return std::nullopt;
  }
  std::string_view rest(fileName);
  rest = rest.substr(prefix.size(), rest.size() - prefix.size() - kZip.size());
  ArchiveVersion version{fileName, std::string(rest.substr(0, kStampLength)), 1};
  if (!IsStamp(version.stamp)) return std::nullopt;
  rest.remove_prefix(kStampLength);
  if (rest.empty()) return version;
  // "-N": a later version of the same second, N from 2 to 999.
  if (rest.size() < 2 || rest.size() > 4 || rest[0] != '-' || rest[1] == '0') return std::nullopt;
  // At most three digits are left here, so the number cannot overflow: "-12" goes 0, 1, 12.
  int sequence = 0;
  for (char c : rest.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    sequence = sequence * 10 + (c - '0');
  }
  // VersionFileName() writes no number for the first version, so "-1" is not one of its names.
  if (sequence < 2) return std::nullopt;
  version.sequence = sequence;
  return version;
}

std::string VersionFileName(const std::string& archiveFileName, const std::tm& written,
                            int sequence) {
  char stamp[80];
  // std::tm counts years from 1900 and months from 0: 126 and 11 become 2026-12.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d%02d%02d", written.tm_year + 1900,
                written.tm_mon + 1, written.tm_mday, written.tm_hour, written.tm_min,
                written.tm_sec);
  std::string name = Stem(archiveFileName) + "." + stamp;
  if (sequence > 1) name += "-" + std::to_string(sequence);
  return name + std::string(kZip);
}

std::vector<ArchiveVersion> VersionsAmong(const std::vector<std::string>& fileNames,
                                          const std::string& archiveFileName) {
  std::vector<ArchiveVersion> versions;
  for (const std::string& name : fileNames) {
    if (auto version = ParseVersionName(name, archiveFileName)) versions.push_back(*version);
  }
  // Fixed-width stamps sort as text in order of time; the sequence is compared as a number, so 10
  // is newer than 9, which text order would reverse.
  std::sort(versions.begin(), versions.end(), [](const ArchiveVersion& a, const ArchiveVersion& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
  });
  return versions;
}

// Needs a full 17-character stamp, as ParseVersionName() gives: substr() throws when it starts
// beyond the end.
std::string VersionCaption(const ArchiveVersion& version) {
  const std::string& s = version.stamp;
  std::string caption =
      s.substr(0, 10) + " " + s.substr(11, 2) + ":" + s.substr(13, 2) + ":" + s.substr(15, 2);
  if (version.sequence > 1) caption += " (" + std::to_string(version.sequence) + ")";
  return caption;
}

std::vector<ArchiveVersion> ListVersions(const platform::DosFiles& files,
                                         const std::string& programDirectory,
                                         const std::string& archiveFileName) {
  const std::string folder = VersionsDirectory(programDirectory);
  // A link planted in its place must not make a root run keep or prune files elsewhere.
  if (files.IsSymbolicLink(folder) || !files.IsDirectory(folder)) return {};
  auto names = files.Search(platform::JoinDos(folder, "*.*"), platform::EntryKind::Files);
  if (!names) return {};
  return VersionsAmong(*names, archiveFileName);
}

platform::Result<std::string> KeepVersion(const platform::DosFiles& files,
                                          const std::string& programDirectory,
                                          const std::string& archiveFileName) {
  const std::string archive = platform::JoinDos(programDirectory, archiveFileName);
  if (!files.Exists(archive) || files.IsDirectory(archive)) return std::string();
  const std::string folder = VersionsDirectory(programDirectory);
  std::vector<ArchiveVersion> versions = ListVersions(files, programDirectory, archiveFileName);
  if (!versions.empty() &&
      files.SameFile(platform::JoinDos(folder, versions.front().fileName), archive)) {
    return std::string();
  }
  // ListVersions() gives an empty list for a linked folder, so the link has to be refused here,
  // before anything is written through it.
  if (files.IsSymbolicLink(folder)) {
    return platform::Status::Fail("Cannot keep an old version of " + archive + ": " + folder +
                                  " is a symbolic link");
  }
  // The archive's own time of writing, not the present, goes into the name.
  auto written = files.ModifiedTime(archive);
  if (!written) return written.status();
  if (!files.IsDirectory(folder)) {
    if (auto made = files.MakeDirectory(folder); !made) return made;
  }
  // ParseVersionName() takes no more than three digits: a version numbered 1000 would never be
  // listed or pruned.
  constexpr int kMostOfOneSecond = 999;
  for (int sequence = 1; sequence <= kMostOfOneSecond; ++sequence) {
    const std::string version =
        platform::JoinDos(folder, VersionFileName(archiveFileName, *written, sequence));
    // Exists() matches without regard to case: a version of an archive whose name differs
    // only in case is left alone, and this one takes the next number.
    if (files.Exists(version) || files.IsSymbolicLink(version)) continue;
    if (auto kept = files.LinkOrCopy(archive, version); !kept) return kept;
    return version;
  }
  return platform::Status::Fail("Cannot keep an old version of " + archive +
                                ": too many versions of one second in " + folder);
}

platform::Status PruneVersions(const platform::DosFiles& files, const std::string& programDirectory,
                               const std::string& archiveFileName, int keep) {
  const std::vector<ArchiveVersion> versions =
      ListVersions(files, programDirectory, archiveFileName);
  platform::Status first = platform::Status::Ok();
  const std::string folder = VersionsDirectory(programDirectory);
  // The list runs newest first, so with keep 2 and five versions, indexes 2, 3 and 4 are deleted.
  // A negative keep counts as 0 and removes them all; cast unclamped, it would become a huge index
  // and remove none.
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < versions.size(); ++i) {
    auto removed = files.Delete(platform::JoinDos(folder, versions[i].fileName));
    if (!removed && first.ok()) first = removed;
  }
  return first;
}

}  // namespace bakrun::backup
