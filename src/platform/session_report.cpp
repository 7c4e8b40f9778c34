/*
 * Turns a session's report into short lines of words and back, and keeps them in a file named
 * after the batch file. Writing formats the report and replaces the file's lines; reading checks
 * the file's kind and length before loading it, then parses. The formatter and the parser share no
 * table of keywords, so a word changed in one must be changed in the other.
 */
#include "platform/session_report.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace bakrun::platform {
namespace {

constexpr const char* kExtension = ".sts";
constexpr int kLargestStatus = 255;
constexpr int kLargestSignal = 64;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::optional<int> Number(const std::string& text, int largest) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be digits: "12x" stops before the end, while an empty text or a number too
  // large for an int sets the error.
  if (error != std::errc() || stop != end || value < 0 || value > largest) return std::nullopt;
  return value;
}

}  // namespace

std::string SessionReportPath(std::string_view batchFile) {
  const std::size_t slash = batchFile.find_last_of("\\:");
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = batchFile.rfind('.');
  // A dot before the name belongs to a directory: in "C:\A.B\RUN" the dot is at 4 and the name
  // starts at 7, so the result is "C:\A.B\RUN.sts".
  if (dot == std::string_view::npos || dot < nameStart) dot = batchFile.size();
  return std::string(batchFile.substr(0, dot)) + kExtension;
}

TextLines SessionReportLines(const SessionReport& report) {
  using End = SessionReport::End;
  using Program = SessionReport::Program;
  TextLines lines;
  switch (report.end) {
    case End::Running:
      lines.push_back("session running");
      break;
    case End::Ended:
      lines.push_back("session ended");
      break;
    case End::Stopped:
      lines.push_back("session stopped");
      break;
  }
  // The status is written unchecked, but the parser refuses an exit status above 255, a signal
  // above 64 and negative numbers, so the caller must keep to those ranges.
  switch (report.program) {
    case Program::None:
      break;
    case Program::Exited:
      lines.push_back("program exit " + std::to_string(report.status));
      break;
    case Program::Signalled:
      lines.push_back("program signal " + std::to_string(report.status));
      break;
    case Program::NotFound:
      lines.push_back("program not-found");
      break;
    case Program::CannotStart:
      lines.push_back("program cannot-start");
      break;
  }
  if (report.copyFailed) lines.push_back("copy failed");
  return lines;
}

std::optional<SessionReport> ParseSessionReport(const TextLines& lines) {
  using End = SessionReport::End;
  using Program = SessionReport::Program;
  SessionReport report;
  bool sawSession = false;
  // Lines may come in any order, and a repeated one overrides the earlier. A malformed line with a
  // known first word voids the whole report, while an unknown first word is passed over.
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string& key = words[0];
    if (key == "session") {
      if (words.size() != 2) return std::nullopt;
      if (words[1] == "running") {
        report.end = End::Running;
      } else if (words[1] == "ended") {
        report.end = End::Ended;
      } else if (words[1] == "stopped") {
        report.end = End::Stopped;
      } else {
        return std::nullopt;
      }
      sawSession = true;
    } else if (key == "program") {
      if (words.size() == 2 && words[1] == "not-found") {
        report.program = Program::NotFound;
      } else if (words.size() == 2 && words[1] == "cannot-start") {
        report.program = Program::CannotStart;
      } else if (words.size() == 3 && (words[1] == "exit" || words[1] == "signal")) {
        const bool exited = words[1] == "exit";
        auto number = Number(words[2], exited ? kLargestStatus : kLargestSignal);
        if (!number) return std::nullopt;
        report.program = exited ? Program::Exited : Program::Signalled;
        report.status = *number;
      } else {
        return std::nullopt;
      }
    } else if (key == "copy") {
      if (words.size() != 2 || words[1] != "failed") return std::nullopt;
      report.copyFailed = true;
    }
  }
  // Without a session line there is no telling how the session stands, so an empty file gives no
  // report.
  if (!sawSession) return std::nullopt;
  return report;
}

Status WriteSessionReport(const DosFiles& files, std::string_view path,
                          const SessionReport& report) {
  return files.ReplaceLines(path, SessionReportLines(report));
}

std::optional<SessionReport> ReadSessionReport(const DosFiles& files, std::string_view path) {
  if (files.IsSymbolicLink(path)) return std::nullopt;
  // A report is a few short lines: anything larger was not written by the session.
  constexpr std::uint64_t kLargestReport = 4096;
  auto length = files.FileLength(path);
  // The length is tested before the lines are read, so an oversized file is never loaded.
  if (!length || *length > kLargestReport) return std::nullopt;
  auto lines = files.ReadLines(path);
  if (!lines) return std::nullopt;
  return ParseSessionReport(*lines);
}

}  // namespace bakrun::platform
