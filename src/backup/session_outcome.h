#pragma once
// What a job's DOS session came to, in the words of the run log and the messages: the
// archiver's own status with its meaning, "the archiver was not found", or "stopped".
// The session's report (platform/session_report.h) says what its last program did; its
// exit status alone is what is left when it wrote none.

#include <optional>
#include <string>

#include "platform/session_report.h"

namespace bakrun::backup {

// What PKZIP.EXE and PKUNZIP.EXE mean by an exit status, numbered as PKZIP and PKUNZIP
// number their errorlevels; empty for a status they never give.
std::string ArchiverStatusMeaning(int status);
std::string RestorerStatusMeaning(int status);

// How a job's session ended, as the window saw it.
struct SessionEnd {
  bool stopped = false;                           // the program stopped it, as it ended
  std::optional<int> exitStatus;                  // the session's own, when known
  std::optional<platform::SessionReport> report;  // when the session wrote one
};

struct BackupOutcome {
  // The archiver ended well, so the archive is complete (it is checked next); the session
  // may have been stopped after it, at its PAUSE.
  bool archiveWritten = false;
  bool stoppedAfterwards = false;
  std::string reason;  // why the directory is not backed up
};

// The note on a good job's log line when its session was stopped after the archiver.
inline constexpr const char* kStoppedAfterArchiver = "the session was stopped after the archiver";

// `archiverDirectory` is Settings slot 16, ending with a backslash.
BackupOutcome BackupSessionOutcome(const SessionEnd& end, const std::string& archiverDirectory);

// Why a restore's session did not restore everything; empty when it did. A stop by the
// program is the caller's to say.
std::string RestoreProblem(const SessionEnd& end, const std::string& archive,
                           const std::string& target, const std::string& archiverDirectory);

}  // namespace bakrun::backup
