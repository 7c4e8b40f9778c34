#include "components/zip_info_central_records.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace bakrun::components {

namespace {

// Record sizes and signatures of the APPNOTE layout.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kCentralRecordSize = 46;
constexpr std::size_t kMaxArchiveComment = 0xFFFF;
constexpr std::string_view kEndSignature{"PK\x05\x06", 4};
constexpr std::string_view kZip64LocatorSignature{"PK\x06\x07", 4};
constexpr std::string_view kZip64EndSignature{"PK\x06\x06", 4};
constexpr std::string_view kCentralSignature{"PK\x01\x02", 4};

std::uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | static_cast<std::uint32_t>(Le16(b, at + 2))
                                                       << 16;
}

std::uint64_t Le64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(Le32(b, at)) | static_cast<std::uint64_t>(Le32(b, at + 4))
                                                       << 32;
}

class FileReader {
 public:
  explicit FileReader(const std::filesystem::path& file) : in_(file, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      auto end = in_.tellg();
      if (end > 0) size_ = static_cast<std::uint64_t>(end);
    }
  }
  std::uint64_t size() const { return size_; }

  std::optional<std::string> Read(std::uint64_t offset, std::uint64_t length) {
    if (offset > size_ || length > size_ - offset) return std::nullopt;
    std::string bytes(length, '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_.read(bytes.data(), static_cast<std::streamsize>(length))) return std::nullopt;
    return bytes;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

struct DirectoryPlace {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

// Where the end record at `endAt` (an offset in the file) says the central directory is;
// the ZIP64 end record takes over when a locator stands right before the end record.
DirectoryPlace PlaceFromEndRecord(FileReader& file, std::string_view end, std::uint64_t endAt) {
  DirectoryPlace place{Le16(end, 10), Le32(end, 12), Le32(end, 16)};
  if (endAt < kZip64LocatorSize) return place;
  auto locator = file.Read(endAt - kZip64LocatorSize, kZip64LocatorSize);
  if (!locator || !locator->starts_with(kZip64LocatorSignature)) return place;
  auto end64 = file.Read(Le64(*locator, 8), kZip64EndRecordSize);
  if (!end64 || !end64->starts_with(kZip64EndSignature)) return place;
  return DirectoryPlace{Le64(*end64, 32), Le64(*end64, 40), Le64(*end64, 48)};
}

std::optional<std::vector<CentralRecord>> ParseRecords(std::string_view directory,
                                                       std::uint64_t entryCount) {
  // Every record takes at least its fixed part, so a count the directory cannot hold is
  // refused before anything is reserved for it.
  if (entryCount > directory.size() / kCentralRecordSize) return std::nullopt;
  std::vector<CentralRecord> records;
  records.reserve(entryCount);
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < entryCount; ++i) {
    if (directory.size() - at < kCentralRecordSize) return std::nullopt;
    std::string_view record = directory.substr(at);
    if (!record.starts_with(kCentralSignature)) return std::nullopt;
    records.push_back(CentralRecord{Le16(record, 10), Le16(record, 12), Le16(record, 14),
                                    Le32(record, 16), Le32(record, 20), Le32(record, 24)});
    std::size_t variable = std::size_t{Le16(record, 28)} + Le16(record, 30) + Le16(record, 32);
    if (record.size() - kCentralRecordSize < variable) return std::nullopt;
    at += kCentralRecordSize + variable;
  }
  return records;
}

}  // namespace

std::optional<std::vector<CentralRecord>> FindCentralDirectory(
    const std::filesystem::path& file, std::uint64_t entryCount,
    const std::function<bool(const std::vector<CentralRecord>&)>& agrees) {
  FileReader reader(file);
  if (reader.size() < kEndRecordSize) return std::nullopt;
  std::uint64_t tailStart =
      reader.size() - std::min<std::uint64_t>(reader.size(), kEndRecordSize + kMaxArchiveComment);
  auto tail = reader.Read(tailStart, reader.size() - tailStart);
  if (!tail) return std::nullopt;

  for (std::size_t at = tail->size() - kEndRecordSize + 1; at-- > 0;) {
    std::string_view end = std::string_view(*tail).substr(at);
    if (!end.starts_with(kEndSignature)) continue;
    DirectoryPlace place = PlaceFromEndRecord(reader, end, tailStart + at);
    if (place.entries != entryCount) continue;
    auto directory = reader.Read(place.offset, place.size);
    if (!directory) continue;
    auto records = ParseRecords(*directory, entryCount);
    if (records && agrees(*records)) return records;
  }
  return std::nullopt;
}

}  // namespace bakrun::components
