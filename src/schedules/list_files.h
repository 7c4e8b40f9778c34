#pragma once
// The list files beside the settings: a schedule ("sch.cfg" or any other), the catalogue
// (bakrun.cat) and a directory's track file ("bakrun.trk"). One entry a line; the window
// keeps the entries in its lists.

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::schedules {

// A list read at start-up. A missing or empty file is created empty, so that the exit has
// a file to write back; when that fails, `creationProblem` says why (the list is empty all
// the same).
struct StartupList {
  platform::TextLines entries;
  std::string creationProblem;
};

// Fails when the file is there but cannot be read, so that the caller reports it and the
// exit does not write an empty list over it.
platform::Result<StartupList> ReadStartupList(const platform::DosFiles& files,
                                              const std::string& path);

// The track file of a backed-up directory given with its trailing backslash or without.
std::string TrackFilePath(const std::string& directory);

// The track file's lines that are not blank; none when it is missing, empty or unreadable.
platform::TextLines ReadTrackLines(const platform::DosFiles& files, const std::string& directory);

// Whether the directory can be a schedule entry: a failure, saying why, for a name with a
// line break (one entry is one line of the file).
platform::Status MayBeAnEntry(const std::string& directory);

// The schedule already holds the directory: DOS paths, so letter case does not count.
bool HoldsDirectory(const std::vector<std::string>& entries, const std::string& directory);

}  // namespace bakrun::schedules
