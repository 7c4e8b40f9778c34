#pragma once
// A ZIP file's own records, read straight from its bytes: the end record of the central
// directory (with its ZIP64 form) and the central directory's records. One reader of the
// layout for both of its users: the ZIP information component, which reads the stored
// date and time words that libzip does not keep, and the archiver, which reads the stored
// names and, for an update, the whole directory without libzip.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bakrun::components {

// Record sizes and signatures of the layout.
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kZip64EndRecordSize = 56;
inline constexpr std::size_t kCentralRecordSize = 46;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kLongestArchiveComment = 0xFFFF;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kLocalSignature = 0x04034b50;

// The little-endian number of `width` bytes (1 to 8) at `at`; the caller has checked
// that they are there.
inline std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Random access to the bytes of an archive.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  // The file's length; 0 when it cannot be known.
  virtual std::uint64_t Size() const = 0;
  // Exactly `length` bytes from `offset`; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length) = 0;
};

// The bytes of a file opened by its host path.
class ArchiveFileBytes : public ArchiveBytes {
 public:
  explicit ArchiveFileBytes(const std::filesystem::path& file);
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length) override;

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// Where a central directory stands, as an end record says.
struct CentralPlace {
  std::uint64_t count = 0;   // records
  std::uint64_t size = 0;    // bytes
  std::uint64_t offset = 0;  // of its first record in the file
};

// An end record of the central directory.
struct EndRecord {
  std::uint64_t at = 0;  // its offset in the file
  CentralPlace place;    // as its own 16- and 32-bit fields say
  std::string comment;   // the archive's comment, as stored, cut at the file's end
  bool commentEndsFile = false;
  // A field of all ones: the ZIP64 end record holds the real value.
  bool NeedsZip64() const {
    return place.offset == 0xFFFFFFFF || place.size == 0xFFFFFFFF || place.count == 0xFFFF;
  }
};

// The end records in the file's tail (the last 22 + 65535 bytes, where one can start),
// nearest the end first, at most `most` of them. Usually there is one; an archive whose
// comment holds another archive has two. Nothing when the file is too short or cannot
// be read.
std::optional<std::vector<EndRecord>> FindEndRecords(ArchiveBytes& file, std::size_t most);

// The ZIP64 end record's place of the directory and where that record stands, when a
// ZIP64 locator stands right before the end record at `endAt` and points at one.
struct Zip64End {
  CentralPlace place;
  std::uint64_t at = 0;
};
std::optional<Zip64End> ReadZip64End(ArchiveBytes& file, std::uint64_t endAt);

// Hands every record of the directory at `place` to `take(ordinal, record, offsetInFile)`,
// a record being its fixed 46 bytes and its name, extra field and comment; the view lasts
// for the call. The directory is read 256 KB at a time: a million entries' directory held
// whole made the archiver's largest runs' peak, and each fresh page of the buffer costs a
// page fault. False when a record is not where or what it should be, or `take` says so.
template <typename Take>
bool WalkCentralRecords(ArchiveBytes& file, const CentralPlace& place, const Take& take) {
  constexpr std::size_t kChunk = 256 << 10;  // more than the longest record (46 + 3 x 65535)
  std::string bytes;
  std::uint64_t bytesStart = 0;  // offset within the directory of bytes[0]
  std::size_t at = 0;            // into bytes
  // Makes `length` bytes from `at` available; false past the directory's end.
  auto have = [&](std::size_t length) {
    if (at + length <= bytes.size()) return true;
    const std::uint64_t from = bytesStart + at;
    if (from + length > place.size) return false;
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::size_t>(kChunk, length), place.size - from));
    bytes.resize(size);
    if (!file.ReadAt(place.offset + from, bytes.data(), size)) return false;
    bytesStart = from;
    at = 0;
    return true;
  };
  for (std::uint64_t i = 0; i < place.count; ++i) {
    if (!have(kCentralRecordSize) || LittleEndian(bytes, at, 4) != kCentralSignature) return false;
    const std::size_t recordLength = kCentralRecordSize + LittleEndian(bytes, at + 28, 2) +
                                     LittleEndian(bytes, at + 30, 2) +
                                     LittleEndian(bytes, at + 32, 2);
    if (!have(recordLength)) return false;
    if (!take(static_cast<std::size_t>(i), std::string_view(bytes.data() + at, recordLength),
              place.offset + bytesStart + at)) {
      return false;
    }
    at += recordLength;
  }
  return true;
}

}  // namespace bakrun::components
