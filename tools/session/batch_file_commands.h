#pragma once
// The file commands of the batch interpreter, COPY and DEL, with the messages DOS gives.
// Each takes the words after the command; a failure prints its message and returns, and
// the script goes on.

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "session/batch_console.h"

namespace bakrun::session {

// COPY source [destination]: the source may hold wildcards; a destination that is a
// directory (or is missing: the current directory) keeps each file's name. Ends with the
// DOS count line "        N file(s) copied". False when a file it found could not be
// copied, or the command itself was wrong; a source that is not there is no failure (a
// first backup has no old archive to bring in).
bool CopyCommand(const platform::DosFiles& files, BatchConsole& console,
                 const std::vector<std::string>& words);

// DEL / ERASE pattern: deletes the files (never directories) the wildcard names.
void DeleteCommand(const platform::DosFiles& files, BatchConsole& console,
                   const std::vector<std::string>& words);

// The DOS message for a path on a drive that is not there or has no disk, if so.
std::string DriveProblem(const platform::DosDrives& drives, std::string_view dosPath);

}  // namespace bakrun::session
