/*
 * Reads the line-per-entry lists and answers the questions asked before a directory joins one. The
 * two readers treat failure differently: ReadStartupList passes a read error on, while
 * ReadTrackLines gives an empty list.
 */
#include "schedules/list_files.h"

#include "common/shared_values.h"
#include "platform/dos_text.h"

namespace bakrun::schedules {

platform::Result<StartupList> ReadStartupList(const platform::DosFiles& files,
                                              const std::string& path) {
  StartupList list;
  // Asking for the file first separates a missing one, which is created, from one that cannot be
  // read, which is an error.
  if (FileExists(files, path)) {
    auto lines = files.ReadLines(path);
    if (!lines) return lines.status();
    list.entries = std::move(*lines);
    return list;
  }
  if (auto created = files.CreateIfMissing(path); !created) list.creationProblem = created.error();
  return list;
}

std::string TrackFilePath(const std::string& directory) {
  return platform::JoinDos(directory, "bakrun.trk");
}

platform::TextLines ReadTrackLines(const platform::DosFiles& files, const std::string& directory) {
  const std::string track = TrackFilePath(directory);
  platform::TextLines kept;
  if (!FileExists(files, track)) return kept;
  auto lines = files.ReadLines(track);
  if (!lines) return kept;
  for (std::string& line : *lines) {
    // Trimming only decides whether the line is blank; a kept line retains its own spaces.
    if (!platform::TrimSpaces(line).empty()) kept.push_back(std::move(line));
  }
  return kept;
}

platform::Status MayBeAnEntry(const std::string& directory) {
  if (directory.find_first_of("\r\n") != std::string::npos) {
    return platform::Status::Fail("Cannot add " + directory + ": the name holds a line break");
  }
  return platform::Status::Ok();
}

bool HoldsDirectory(const std::vector<std::string>& entries, const std::string& directory) {
  for (const std::string& entry : entries) {
    // The whole name is compared, so "C:\DATA" and "C:\DATA\" count as different entries.
    if (platform::EqualsIgnoringCase(entry, directory)) return true;
  }
  return false;
}

}  // namespace bakrun::schedules
