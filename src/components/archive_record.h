#pragma once
// The record an archive keeps of the directory it was made from: its ZIP archive comment,
// "Backup of C:\home\ann\notes". One directory, one archive: two directories that end in
// the same name ("C:\work\notes", "C:\home\notes") would otherwise be mixed into one
// "notes.zip". The comment is what unzip shows, and an update keeps it.

#include <optional>
#include <string>
#include <string_view>

namespace bakrun::components {

// The comment that records the directory (a DOS path).
std::string DirectoryRecord(std::string_view dosDirectory);

// The directory a comment records; none when the comment is no such record (no comment,
// or another program's).
std::optional<std::string> RecordedDirectory(std::string_view comment);

// Whether a comment that an archive's damaged end cut short (what survives of it, and the
// length its end record states) was the record of the directory: the surviving bytes
// begin that record, and the stated length is its length.
bool IsCutRecordOf(std::string_view surviving, std::size_t statedLength,
                   std::string_view dosDirectory);

}  // namespace bakrun::components
