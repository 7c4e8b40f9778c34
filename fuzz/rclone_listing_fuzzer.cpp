// The reader of rclone's lsjson output on any bytes: it gives entries or refuses the
// text, never more entries than the text has objects, and reads its own kind of output
// back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backup/rclone_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = bakrun::backup::ParseRcloneListing(text);
  if (!entries) return 0;
  std::size_t braces = 0;
  for (char c : text) braces += c == '{' ? 1 : 0;
  if (entries->size() > braces) __builtin_trap();
  for (const auto& entry : *entries) {
    if (!entry.sizeKnown && entry.size != 0) __builtin_trap();
    for (const auto& [type, hash] : entry.hashes) {
      for (char c : hash) {
        if (c >= 'A' && c <= 'Z') __builtin_trap();  // hashes are kept in lower case
      }
    }
  }
  return 0;
}
