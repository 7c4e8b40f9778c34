#pragma once
// The run log "bakrun.log" in the program directory: one line per backup job, good or
// failed, from the window and from unattended runs, so that every job leaves a record.
//
//   2026-12-30 04:05:06 | ok | C:\home\ann\notes | C:\prog\notes.zip, 12 entries, 3456 bytes, 2 s
//   2026-12-30 04:05:08 | failed | C:\home\ann\gone | the directory does not exist
//
// Fields: the job's start time, "ok" or "failed", the directory's DOS path, and a detail
// (for "ok" the archive, its entries, its size and the seconds taken; for "failed" the
// reason in the words the user saw). " | " cannot occur in a DOS path, so the fields
// split cleanly; the newest line is the last.

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::backup {

inline constexpr const char* kRunLogName = "bakrun.log";
// The log keeps this many of its newest lines, so that it never grows without end.
inline constexpr int kRunLogKeptLines = 10000;

struct RunLogEntry {
  std::tm start{};
  bool ok = false;
  std::string directory;  // DOS path
  std::string detail;
};

// The line of one job, without its line end. A line break or other control character in
// a field (a directory's name may hold one) becomes "?", so one job stays one line.
std::string RunLogLine(const RunLogEntry& entry);

// The detail of a good job: "C:\prog\notes.zip, 12 entries, 3456 bytes, 2 s", and
// ", 3 special files left out" when the archiver left FIFOs, sockets or devices out.
std::string ArchiveDetail(const std::string& archive, int entries, std::uint64_t bytes,
                          long long seconds, std::uint64_t specialFilesLeftOut = 0);

// Whole seconds from one local time to another; never negative.
long long SecondsBetween(const std::tm& start, const std::tm& end);

// Appends the entry's line (CR LF) to the log in the program directory, never through a
// symbolic link (a link planted there must not make a root run write elsewhere); the
// file is created when missing. A log longer than `keptLines` is then cut to its newest
// `keptLines` lines.
platform::Status AppendToRunLog(const platform::DosFiles& files,
                                const std::string& programDirectory, const RunLogEntry& entry,
                                int keptLines = kRunLogKeptLines);

}  // namespace bakrun::backup
