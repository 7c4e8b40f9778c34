/*
 * Words the notification of a failed unattended run from the gathered UnattendedRun: a summary
 * with the start time, and a body of one line per failure up to a limit. FailedDirectories gives
 * the bare names in the same order, uncut and with control characters kept.
 */
#include "backup/unattended_report.h"

#include <algorithm>

#include "backup/batch_script.h"

namespace bakrun::backup {
namespace {

// One line per directory: a line break inside a name must not split it.
std::string OneLine(std::string text) {
  for (char& c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test below, turning
    // accented letters into "?".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

std::string RunStart(const UnattendedRun& run) {
  return TrackLine(run.start);
}

std::vector<std::string> FailedDirectories(const UnattendedRun& run) {
  std::vector<std::string> directories;
  directories.reserve(run.failed.size());
  for (const FailedJob& job : run.failed) directories.push_back(job.directory);
  return directories;
}

std::string FailedRunSummary(const UnattendedRun& run) {
  return "The unattended run of " + RunStart(run) + " failed";
}

std::string FailedRunBody(const UnattendedRun& run) {
  std::string text;
  // With 12 failures, 10 are listed and "and 2 more" follows.
  const int shown = std::min(static_cast<int>(run.failed.size()), kNotifiedDirectoriesAtMost);
  for (int i = 0; i < shown; ++i) {
    text += OneLine(run.failed[i].directory) + ": " + OneLine(run.failed[i].reason) + "\n";
  }
  if (static_cast<int>(run.failed.size()) > shown) {
    text += "and " + std::to_string(run.failed.size() - shown) + " more\n";
  }
  return text + "See Help > Backup log.";
}

}  // namespace bakrun::backup
