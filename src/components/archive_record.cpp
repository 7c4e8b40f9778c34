#include "components/archive_record.h"

namespace bakrun::components {
namespace {

constexpr std::string_view kPrefix = "Backup of ";

}  // namespace

std::string DirectoryRecord(std::string_view dosDirectory) {
  return std::string(kPrefix) + std::string(dosDirectory);
}

std::optional<std::string> RecordedDirectory(std::string_view comment) {
  if (comment.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view directory = comment.substr(kPrefix.size());
  // A DOS path: "X:\..."; anything else is somebody's own comment that happens to start so.
  if (directory.size() < 3 || directory[1] != ':' || directory[2] != '\\') return std::nullopt;
  if (directory.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  return std::string(directory);
}

bool IsCutRecordOf(std::string_view surviving, std::size_t statedLength,
                   std::string_view dosDirectory) {
  const std::string record = DirectoryRecord(dosDirectory);
  return record.size() == statedLength && surviving.size() < statedLength &&
         std::string_view(record).starts_with(surviving);
}

}  // namespace bakrun::components
