/*
 * Keeps the directory a backup came from as the last line of a ZIP comment: CommentWithRecord adds
 * it, RecordedDirectory reads it back, and MendedRecord completes one that was cut short. Reading
 * looks at the last line alone, so a directory must pass Recordable first: a line break in its
 * name would split the record.
 */
#include "components/archive_record.h"

namespace bakrun::components {
namespace {

constexpr std::string_view kPrefix = "Backup of ";

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string DirectoryRecord(std::string_view dosDirectory) {
  return std::string(kPrefix) + std::string(dosDirectory);
}

bool Recordable(std::string_view dosDirectory) {
  return !HoldsLineBreak(dosDirectory);
}

std::string CommentWithRecord(std::string_view comment, std::string_view dosDirectory) {
  std::string with(comment);
  // An existing line end is reused, so no blank line comes between.
  if (!with.empty() && with.back() != '\n' && with.back() != '\r') with += "\r\n";
  return with + DirectoryRecord(dosDirectory);
}

std::optional<std::string> RecordedDirectory(std::string_view comment) {
  // A line end after the record, as an editor may leave one, still leaves it the last line.
  while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r'))
    comment.remove_suffix(1);
  const std::size_t lineStart = comment.find_last_of("\r\n");
  std::string_view line =
      lineStart == std::string_view::npos ? comment : comment.substr(lineStart + 1);
  // substr clamps to the line's length, so a shorter line simply compares unequal.
  if (line.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view directory = line.substr(kPrefix.size());
  // A DOS path: "X:\..."; anything else is somebody's own text that happens to start so.
  if (directory.size() < 3 || directory[1] != ':' || directory[2] != '\\') return std::nullopt;
  return std::string(directory);
}

bool RecordMeans(const platform::DosDrives& drives, std::string_view recorded,
                 std::string_view directory) {
  // Equal text settles it without asking the drives.
  return recorded == directory || drives.SameDirectoryAsSpelt(recorded, directory);
}

std::optional<std::string> MendedRecord(std::string_view surviving, std::size_t statedLength,
                                        std::string_view dosDirectory) {
  const std::string record = DirectoryRecord(dosDirectory);
  if (statedLength < record.size() || surviving.size() >= statedLength) return std::nullopt;
  const std::size_t start = statedLength - record.size();  // of the record, as the last line
  if (surviving.size() < start + kPrefix.size()) return std::nullopt;
  if (start > 0 && surviving[start - 1] != '\n' && surviving[start - 1] != '\r')
    return std::nullopt;
  // What is left of the record must match this directory's as far as it goes; another directory's
  // record is not overwritten.
  if (!std::string_view(record).starts_with(surviving.substr(start))) return std::nullopt;
  return std::string(surviving.substr(0, start)) + record;
}

}  // namespace bakrun::components
