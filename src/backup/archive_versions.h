#pragma once
// Old versions of an archive. With "Keep old versions" above 0, a job keeps the archive's
// state before the archiver replaces it, in the folder "versions" of the program
// directory, where "Current backups" (the *.zip files of the program directory itself)
// does not list them. A version is named after its archive and the time that archive was
// written, so that names sort by age and never change, and the off-site destination can
// hold the same names:
//
//   versions\notes.2026-12-30_040506.zip      a version of notes.zip
//   versions\notes.2026-12-30_040506-2.zip    a second one written in the same second
//
// Keeping is a hard link where the file system allows it (the archiver writes a new file
// and renames it over the old, so the link goes on holding the old bytes), else a copy.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace bakrun::backup {

inline constexpr const char* kVersionsDirectoryName = "versions";

// The program directory joined with "versions".
std::string VersionsDirectory(const std::string& programDirectory);

struct ArchiveVersion {
  std::string fileName;  // "notes.2026-12-30_040506.zip"
  std::string stamp;     // "2026-12-30_040506"
  int sequence = 1;      // 2 and up for later versions of the same second
};

// The version that a file name stands for, when it is one of the archive's (given by its
// file name, "notes.zip"); letter case counts, as two archives may differ only in case.
std::optional<ArchiveVersion> ParseVersionName(const std::string& fileName,
                                               const std::string& archiveFileName);
std::string VersionFileName(const std::string& archiveFileName, const std::tm& written,
                            int sequence = 1);
// The versions of the archive among these file names, newest first.
std::vector<ArchiveVersion> VersionsAmong(const std::vector<std::string>& fileNames,
                                          const std::string& archiveFileName);
// "2026-12-30 04:05:06", and " (2)" for a later one of the same second.
std::string VersionCaption(const ArchiveVersion& version);

// The archive's versions in the program directory, newest first; none when the folder
// is missing or cannot be read.
std::vector<ArchiveVersion> ListVersions(const platform::DosFiles& files,
                                         const std::string& programDirectory,
                                         const std::string& archiveFileName);

// Keeps the archive's present state as its newest version and gives the version's path;
// empty when there is no archive yet, or when the newest version already is this very
// file (an archive that no job has replaced since).
platform::Result<std::string> KeepVersion(const platform::DosFiles& files,
                                          const std::string& programDirectory,
                                          const std::string& archiveFileName);

// Removes every version but the newest `keep`; the first failure is reported, the other
// removals go on.
platform::Status PruneVersions(const platform::DosFiles& files, const std::string& programDirectory,
                               const std::string& archiveFileName, int keep);

}  // namespace bakrun::backup
