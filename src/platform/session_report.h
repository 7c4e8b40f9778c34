#pragma once
// The DOS session's report to the program that started it: a small text file beside the
// batch file it runs ("BAKRUN.bat" gives "BAKRUN.sts"), saying how the script ended and
// what became of the last program it ran. The session's exit status can say only that
// something failed, and a program's own status (PKZIP.EXE's 18 for an unreadable file)
// would collide there with the session's; the report keeps them apart, so the archiver's
// own status and "Bad command or file name" reach the user.
//
//   session ended          running | ended | stopped
//   program exit 18        exit N | signal N | not-found | cannot-start
//   copy failed            present when a COPY could not copy a file it found
//
// The session rewrites it before the script starts, after every program and at its end,
// so a session that is killed leaves what it knew. Only the session's own words and
// numbers stand in it, never a name from the script, so no file or directory name can
// make it say anything else; it is replaced by rename, never written through a link.

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace bakrun::platform {

struct SessionReport {
  enum class End { Running, Ended, Stopped };
  // What the last command that named a program came to.
  enum class Program { None, Exited, Signalled, NotFound, CannotStart };

  End end = End::Running;
  Program program = Program::None;
  int status = 0;  // the exit status (Exited) or the signal (Signalled)
  bool copyFailed = false;

  bool operator==(const SessionReport&) const = default;
};

// The report's path for a batch file: the same directory and name, extension ".sts".
std::string SessionReportPath(std::string_view batchFile);

TextLines SessionReportLines(const SessionReport& report);
// Nothing for lines that are no report (a line of a known key with a value it cannot
// have); lines of keys it does not know are passed over.
std::optional<SessionReport> ParseSessionReport(const TextLines& lines);

// Writes the report, replacing a file or a symbolic link of that name.
Status WriteSessionReport(const DosFiles& files, std::string_view path,
                          const SessionReport& report);
// The report at the path; nothing when there is none, it cannot be read, is a symbolic
// link or no report.
std::optional<SessionReport> ReadSessionReport(const DosFiles& files, std::string_view path);

}  // namespace bakrun::platform
