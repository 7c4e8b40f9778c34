#include "backup/run_log.h"

#include <cmath>

#include "backup/batch_script.h"
#include "platform/dos_text.h"

namespace bakrun::backup {
namespace {

std::string OneLine(std::string text) {
  for (char& c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

std::string RunLogLine(const RunLogEntry& entry) {
  return TrackLine(entry.start) + " | " + (entry.ok ? "ok" : "failed") + " | " +
         OneLine(entry.directory) + " | " + OneLine(entry.detail);
}

std::string ArchiveDetail(const std::string& archive, int entries, std::uint64_t bytes,
                          long long seconds, std::uint64_t specialFilesLeftOut) {
  std::string detail = archive + ", " + std::to_string(entries) +
                       (entries == 1 ? " entry, " : " entries, ") + std::to_string(bytes) +
                       " bytes, " + std::to_string(seconds) + " s";
  if (specialFilesLeftOut > 0) {
    detail += ", " + std::to_string(specialFilesLeftOut) +
              (specialFilesLeftOut == 1 ? " special file" : " special files") + " left out";
  }
  return detail;
}

long long SecondsBetween(const std::tm& start, const std::tm& end) {
  std::tm a = start;
  std::tm b = end;
  // The same daylight-saving rule for both, so that a job across the change of clocks
  // is not an hour long.
  a.tm_isdst = b.tm_isdst = -1;
  double seconds = std::difftime(std::mktime(&b), std::mktime(&a));
  return seconds > 0 ? static_cast<long long>(std::llround(seconds)) : 0;
}

platform::Status AppendToRunLog(const platform::DosFiles& files,
                                const std::string& programDirectory, const RunLogEntry& entry,
                                int keptLines) {
  const std::string path = platform::JoinDos(programDirectory, kRunLogName);
  if (auto appended = files.AppendLine(path, RunLogLine(entry)); !appended) return appended;
  // No line is shorter than its time, its separators and its line end: a file too short
  // to hold more lines than are kept is not read back at all.
  constexpr std::uint64_t kShortestLine = 32;
  auto length = files.FileLength(path);
  if (!length || *length <= static_cast<std::uint64_t>(keptLines) * kShortestLine) {
    return platform::Status::Ok();
  }
  auto lines = files.ReadLines(path);
  if (!lines) return lines.status();
  if (lines->size() <= static_cast<std::size_t>(keptLines)) return platform::Status::Ok();
  lines->erase(lines->begin(), lines->end() - keptLines);
  return files.WriteLines(path, *lines);
}

}  // namespace bakrun::backup
