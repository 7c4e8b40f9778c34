/*
 * Remembers which directories failed in unattended runs until a later run backs them up or the
 * record is cleared. The whole record is one INI value with a "when | directory" line for each
 * failure; PendingFailures decodes it and Store encodes it. RecordUnattendedRun reads the old
 * list, merges the run's results and stores it again. These functions change only the ProgramIni
 * in memory, so the caller has to save it.
 */
#include "schedules/unattended_record.h"

#include <algorithm>

#include "platform/dos_files.h"

namespace bakrun::schedules {
namespace {

constexpr std::string_view kFieldSeparator = " | ";

// One record line per directory: a line break inside a name must not split it.
std::string OneLine(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

// "A, B, C and 4 more".
std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  const int shown = std::min(static_cast<int>(names.size()), kNamedDirectoriesAtMost);
  for (int i = 0; i < shown; ++i) text += (i > 0 ? ", " : "") + names[i];
  if (static_cast<int>(names.size()) > shown) {
    text += " and " + std::to_string(names.size() - shown) + " more";
  }
  return text;
}

void Store(ProgramIni& ini, const std::vector<PendingFailure>& pending) {
  if (pending.empty()) {
    // An empty record removes the key, so no empty value is left in the file.
    ClearPendingFailures(ini);
    return;
  }
  std::string value;
  for (const PendingFailure& failure : pending) {
    if (!value.empty()) value += '\n';
    value += failure.when;
    value += kFieldSeparator;
    value += failure.directory;
  }
  ini.SetValue(kUnattendedSection, kUnattendedFailedKey, std::move(value));
}

}  // namespace

std::vector<PendingFailure> PendingFailures(const ProgramIni& ini) {
  std::vector<PendingFailure> pending;
  const std::string value = ini.Value(kUnattendedSection, kUnattendedFailedKey);
  for (const std::string& line : platform::SplitLines(value)) {
    // The first separator splits the line, so a directory name that contains " | " itself stays
    // whole, while `when` must not contain it.
    const auto separator = line.find(kFieldSeparator);
    // A line edited out of shape is dropped rather than shown half.
    if (separator == std::string::npos || separator == 0) continue;
    std::string directory = line.substr(separator + kFieldSeparator.size());
    if (directory.empty()) continue;
    pending.push_back({line.substr(0, separator), std::move(directory)});
  }
  return pending;
}

void RecordUnattendedRun(ProgramIni& ini, const std::string& when,
                         const std::vector<std::string>& backedUp,
                         const std::vector<std::string>& failed) {
  std::vector<PendingFailure> pending = PendingFailures(ini);
  auto drop = [&pending](const std::string& directory) {
    std::erase_if(pending, [&](const PendingFailure& p) { return p.directory == directory; });
  };
  // Stored names have passed through OneLine, so the names of this run must too, or a name with a
  // control character would never match its old failure.
  for (const std::string& directory : backedUp) drop(OneLine(directory));
  for (const std::string& name : failed) {
    std::string directory = OneLine(name);
    // Dropping first leaves one entry for each directory, with its latest time, even if `failed`
    // names it twice. As this loop runs second, a directory in both lists ends up as failed.
    drop(directory);
    pending.push_back({when, std::move(directory)});
  }
  Store(ini, pending);
}

void ClearPendingFailures(ProgramIni& ini) {
  ini.Remove(kUnattendedSection, kUnattendedFailedKey);
}

std::string PendingFailuresMessage(const std::vector<PendingFailure>& pending) {
  std::vector<std::string> runs;
  for (const PendingFailure& failure : pending) {
    if (std::find(runs.begin(), runs.end(), failure.when) == runs.end())
      runs.push_back(failure.when);
  }
  // The order is that of the text, so runs appear by date only if `when` is written with the year
  // first and fixed widths.
  std::sort(runs.begin(), runs.end());
  std::string text;
  for (const std::string& when : runs) {
    std::vector<std::string> directories;
    for (const PendingFailure& failure : pending) {
      if (failure.when == when) directories.push_back(failure.directory);
    }
    if (!text.empty()) text += '\n';
    text += "The unattended run of " + when + " failed: " + NameList(directories) +
            ". See Help > Backup log.";
  }
  return text;
}

}  // namespace bakrun::schedules
