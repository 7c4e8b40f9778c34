/*
 * Writes a count as decimal text and reads it back, refusing text that is not a number throughout.
 */
#include "components/archive_note.h"

#include <charconv>

namespace bakrun::components {

std::string LeftOutNote(std::uint64_t specialFiles) {
  return std::to_string(specialFiles);
}

std::optional<std::uint64_t> SpecialFilesInNote(std::string_view note) {
  std::uint64_t count = 0;
  const char* end = note.data() + note.size();
  auto [stop, error] = std::from_chars(note.data(), end, count);
  // "12x" stops before the x, and a number beyond 64 bits sets the error.
  if (error != std::errc() || stop != end || note.empty()) return std::nullopt;
  return count;
}

}  // namespace bakrun::components
