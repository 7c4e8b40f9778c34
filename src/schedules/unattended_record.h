#pragma once
// The failures of unattended runs that nobody has seen yet, kept in bakrun.ini for the
// next start of the window, which says them once. A run started by a timer or cron
// speaks otherwise only to the journal or to a mail nobody reads.
//
// "[unattended]" keeps each directory that an unattended run failed to back up, with the
// start of the latest run that failed it, one line each:
//
//   [unattended]
//   failed=2026-12-30 04:05:06 | C:\\home\\ann\\gone\n2026-12-30 04:05:06 | C:\\home\\ann\\x
//
// A later unattended run that backs a directory up takes it out again, so a failure that
// has since mended itself is not reported; a run of another schedule leaves the
// failures of the first alone. The start of the window that shows the record clears it.

#include <string>
#include <string_view>
#include <vector>

#include "schedules/program_ini.h"

namespace bakrun::schedules {

inline constexpr std::string_view kUnattendedSection = "unattended";
inline constexpr std::string_view kUnattendedFailedKey = "failed";
// The message names at most this many directories of a run, then how many more.
inline constexpr int kNamedDirectoriesAtMost = 10;

// A failed directory of the record.
struct PendingFailure {
  std::string when;  // "YYYY-MM-DD HH:MM:SS", the start of the run that failed it
  std::string directory;
  bool operator==(const PendingFailure&) const = default;
};

std::vector<PendingFailure> PendingFailures(const ProgramIni& ini);
// The record after a run that started `when`: the directories it backed up leave it,
// those it failed enter it (or move) with `when`. A directory in both lists (a later
// step of its job failed) stays failed.
void RecordUnattendedRun(ProgramIni& ini, const std::string& when,
                         const std::vector<std::string>& backedUp,
                         const std::vector<std::string>& failed);
void ClearPendingFailures(ProgramIni& ini);

// What the start of the window says about the record, one sentence per run, oldest
// first: "The unattended run of DATE failed: DIRECTORIES. See Help > Backup log."; empty
// when the record is empty.
std::string PendingFailuresMessage(const std::vector<PendingFailure>& pending);

}  // namespace bakrun::schedules
