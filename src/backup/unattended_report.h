#pragma once
// What a run nobody watched tells the desktop when it failed: the notification's texts.
// (Its failed directories also wait in bakrun.ini for the next start of the window:
// schedules/unattended_record.h.)

#include <ctime>
#include <string>
#include <vector>

#include "backup/backup_job.h"

namespace bakrun::backup {

// A notification names at most this many directories, then how many more.
inline constexpr int kNotifiedDirectoriesAtMost = 10;

// What an unattended run did, gathered as it goes.
struct UnattendedRun {
  std::tm start{};
  std::vector<std::string> backedUp;  // directories whose job ended well
  // The run's failures, as its end-of-run message named them. A run that failed before
  // or beside any job (a schedule file that cannot be read) names its schedule file.
  std::vector<FailedJob> failed;
};

// The start of the run, as the log and the record give it: "YYYY-MM-DD HH:MM:SS".
std::string RunStart(const UnattendedRun& run);
std::vector<std::string> FailedDirectories(const UnattendedRun& run);

// The desktop notification of a failed run: its summary names the run, its body each
// failed directory and why, as the end-of-run message does ("C:\x: REASON").
std::string FailedRunSummary(const UnattendedRun& run);
std::string FailedRunBody(const UnattendedRun& run);

}  // namespace bakrun::backup
