#pragma once
// ZIP files written byte by byte, for the cases that no ZIP library writes: central
// records that share one entry's data (a ZIP bomb), names with NUL or control bytes,
// methods without the extra field they need. Entries are stored; the bytes stand in the
// order of the format: local headers with their data, the central directory, the end
// record with the comment.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bakrun::testing {

struct RawEntry {
  std::string name = {};
  std::string data = {};
  std::uint16_t method = 0;       // as stated in both headers; the data is stored either way
  std::string centralExtra = {};  // the central record's extra field, as it stands
  int dataOf = -1;                // >= 0: no data of its own; its record points at that entry's
  // Both sizes as the central record states them (0xFFFFFFFF: in a ZIP64 field), when they
  // are not the data's.
  std::optional<std::uint32_t> statedSizes = {};
  std::uint32_t unixMode = 0100644;
};

// The archive's bytes.
std::string RawZip(const std::vector<RawEntry>& entries, const std::string& comment = "");

std::uint32_t Crc32(const std::string& bytes);

}  // namespace bakrun::testing
