/*
 * Builds a ZIP archive as one string in two passes over the same entries. The first pass writes a
 * local header and the data for each entry that has its own, and notes where that header starts.
 * The second writes one central record per entry, pointing back at a noted offset. The end record
 * then takes its size and position from the string's length before and after the second pass.
 */
#include "support/raw_zip.h"

namespace bakrun::testing {
namespace {

// Appends the low `width` bytes of the value, lowest first: 0x04034b50 in 4 bytes becomes 50 4b 03
// 04, "PK\3\4". Higher bytes are dropped without notice.
void Put(std::string& bytes, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// The date is the high half: 0x5021 is year 40 from 1980, month 1, day 1. Written low byte first,
// the time field comes before the date, as the headers need.
constexpr std::uint32_t kDosTime = 0x5021'0000;  // 2020-01-01 00:00:00

}  // namespace

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    // The mask is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string RawZip(const std::vector<RawEntry>& entries, const std::string& comment) {
  std::string bytes;
  std::vector<std::uint32_t> offsets(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& entry = entries[i];
    // The offset of a skipped entry stays 0, so dataOf must name an entry that has data of its
    // own.
    if (entry.dataOf >= 0) continue;
    offsets[i] = static_cast<std::uint32_t>(bytes.size());
    Put(bytes, 0x04034b50, 4);
    Put(bytes, 20, 2);  // version needed
    Put(bytes, 0, 2);   // flags
    Put(bytes, entry.method, 2);
    Put(bytes, kDosTime, 4);
    Put(bytes, Crc32(entry.data), 4);
    Put(bytes, entry.data.size(), 4);
    Put(bytes, entry.data.size(), 4);
    Put(bytes, entry.name.size(), 2);
    Put(bytes, 0, 2);
    bytes += entry.name;
    bytes += entry.data;
  }
  const std::size_t directoryStart = bytes.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& entry = entries[i];
    // With a second entry whose dataOf is 0, both central records carry the offset, checksum and
    // size of entry 0.
    const std::size_t source = entry.dataOf >= 0 ? static_cast<std::size_t>(entry.dataOf) : i;
    const std::string& data = entries[source].data;
    Put(bytes, 0x02014b50, 4);
    Put(bytes, 3 << 8 | 20, 2);  // made by Unix
    Put(bytes, 20, 2);
    Put(bytes, 0, 2);
    Put(bytes, entry.method, 2);
    Put(bytes, kDosTime, 4);
    Put(bytes, Crc32(data), 4);
    // Only the central record can misstate the sizes; the local header above keeps the real ones.
    Put(bytes, entry.statedSizes.value_or(static_cast<std::uint32_t>(data.size())), 4);
    Put(bytes, entry.statedSizes.value_or(static_cast<std::uint32_t>(data.size())), 4);
    Put(bytes, entry.name.size(), 2);
    Put(bytes, entry.centralExtra.size(), 2);
    Put(bytes, 0, 2);  // comment length
    Put(bytes, 0, 2);  // disk
    Put(bytes, 0, 2);  // internal attributes
    // The Unix mode is the high half of the external attributes: 0100644 gives 0x81A40000.
    Put(bytes, std::uint64_t{entry.unixMode} << 16, 4);
    Put(bytes, offsets[source], 4);
    bytes += entry.name;
    bytes += entry.centralExtra;
  }
  const std::size_t directorySize = bytes.size() - directoryStart;
  Put(bytes, 0x06054b50, 4);
  Put(bytes, 0, 4);
  Put(bytes, entries.size(), 2);
  Put(bytes, entries.size(), 2);
  Put(bytes, directorySize, 4);
  Put(bytes, directoryStart, 4);
  Put(bytes, comment.size(), 2);
  bytes += comment;
  return bytes;
}

}  // namespace bakrun::testing
