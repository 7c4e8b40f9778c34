#pragma once
// The record an archive keeps of the directory it was made from: the last line of its ZIP
// archive comment, "Backup of C:\home\ann\notes", after any text of the user's own. One
// directory, one archive: two directories that end in the same name ("C:\work\notes",
// "C:\home\notes", or "C:\home\Photos" and "C:\home\photos") would otherwise be mixed into
// one archive. The comment is what unzip shows, and an update keeps it. The path is kept
// byte for byte, whatever its bytes (a Latin-1 "caf\xE9" too).

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_drives.h"

namespace bakrun::components {

// The record of the directory (a DOS path).
std::string DirectoryRecord(std::string_view dosDirectory);

// Whether a directory can be recorded: a path with a line break in it cannot.
bool Recordable(std::string_view dosDirectory);

// The comment with the record of the directory as its last line: an archive's comment
// that is no record (the user's "my notes, 2026") is kept above it.
std::string CommentWithRecord(std::string_view comment, std::string_view dosDirectory);

// The directory a comment records; none when the comment ends in no such record (no
// comment, or text of somebody's own).
std::optional<std::string> RecordedDirectory(std::string_view comment);

// Whether a record of `recorded` means `directory`, the DOS path a run backs up: the same
// text, or the very host directory that the record names as it is spelt (letter case is
// never folded: "C:\home\photos" is not "C:\home\Photos"); a link or ".." on the way may
// spell it differently.
bool RecordMeans(const platform::DosDrives& drives, std::string_view recorded,
                 std::string_view directory);

// A comment that an archive's damaged end cut short (what survives of it, and the length
// its end record states), whole again, when it ended in the record of the directory (as
// the host spells it): the stated length leaves room for that record as the last line, and
// what survives of it begins the record (its "Backup of " at least) after a line break or
// at the start. Nullopt when it cannot have been that record.
std::optional<std::string> MendedRecord(std::string_view surviving, std::size_t statedLength,
                                        std::string_view dosDirectory);

}  // namespace bakrun::components
