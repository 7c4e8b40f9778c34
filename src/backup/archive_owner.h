#pragma once
// One directory, one archive: the directory an archive records that it was made from
// (its ZIP comment, which PKZIP.EXE writes on the first backup into it), and whether a
// job for another directory may write into it. Two directories ending in the same name
// ("C:\work\notes", "C:\home\notes") would otherwise mix their files in one "notes.zip".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::backup {

// The directory the archive records; none for a missing archive, one that cannot be
// read, or one without a record (which the first job that updates it adopts, a comment of
// the user's own kept above the record).
std::optional<std::string> RecordedOwner(const platform::DosFiles& files,
                                         const std::string& archive);

// Whether `directory` may be backed up into `archive`: a failure, saying why, when the
// archive holds another directory's backup, which is any other host directory
// ("...\photos" is not "...\Photos"; components::RecordMeans).
platform::Status MayBackUpInto(const platform::DosFiles& files, const std::string& directory,
                               const std::string& archive);

// An entry of the list, other than `directory` itself, whose archive name is the same
// (letter case aside); none when no other entry shares it.
std::optional<std::string> EntrySharingArchive(const std::vector<std::string>& entries,
                                               const std::string& directory);
// What "a&dd" says when it adds a directory whose archive another entry already uses.
std::string SharedArchiveWarning(const std::string& added, const std::string& other,
                                 const std::string& archiveName);

// What a good job's log line tells of its archive.
struct ArchiveFacts {
  int entries = 0;
  std::uint64_t bytes = 0;
  // FIFOs, sockets and devices that PKZIP.EXE left out (components/archive_note.h).
  std::uint64_t specialFilesLeftOut = 0;
};
// None when the archive is missing or cannot be read as one.
std::optional<ArchiveFacts> ReadArchiveFacts(const platform::DosFiles& files,
                                             const std::string& archive);

// The archive name of the directory as a file name ("notes.zip") must fit in one name of
// the file system: a failure, saying why, when it does not.
inline constexpr std::size_t kLongestFileName = 255;
platform::Status ArchiveNameFits(const std::string& name);

}  // namespace bakrun::backup
