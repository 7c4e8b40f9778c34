#include "pkzip/archive/central_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace bakrun::pkzip {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;

bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t length) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, std::uint64_t offset, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint64_t Little(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

struct Directory {
  std::uint64_t offset = 0, size = 0, count = 0;
  std::uint64_t endRecord = 0;  // where the end record (ZIP64's, if any) begins
  std::string comment;
};

constexpr std::size_t kEndLength = 22;

// The central directory that the end record says where to find. With `onlyOne` the end
// record must be the only one in the file's tail and its comment must end the file, so
// that no other reader can take another record for it.
std::optional<Directory> FindDirectory(int fd, bool onlyOne = false) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kEndLength)) return std::nullopt;
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t tailLength = std::min<std::uint64_t>(fileSize, kEndLength + 65535);
  std::string tail(tailLength, '\0');
  if (!ReadAt(fd, fileSize - tailLength, tail.data(), tail.size())) return std::nullopt;
  // From the end back: the last end record is taken, and with onlyOne the search goes on
  // to the start of the tail to make sure there is no other.
  std::optional<std::size_t> found;
  for (std::size_t at = tail.size() - kEndLength;; --at) {
    if (Little(tail, at, 4) == kEndSignature) {
      if (found) return std::nullopt;
      found = at;
      if (!onlyOne) break;
    }
    if (at == 0) break;
  }
  if (!found) return std::nullopt;
  const std::size_t at = *found;
  const std::size_t commentLength = Little(tail, at + 20, 2);
  if (onlyOne && at + kEndLength + commentLength != tail.size()) return std::nullopt;
  Directory directory{
      Little(tail, at + 16, 4), Little(tail, at + 12, 4), Little(tail, at + 10, 2),
      fileSize - tailLength + at,
      tail.substr(at + kEndLength, std::min(commentLength, tail.size() - at - kEndLength))};
  bool zip64 =
      directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF || directory.count == 0xFFFF;
  if (!zip64) return directory;
  const std::uint64_t end = directory.endRecord;
  std::string locator(20, '\0');
  if (end < 20 || !ReadAt(fd, end - 20, locator.data(), locator.size()) ||
      Little(locator, 0, 4) != kZip64LocatorSignature) {
    return std::nullopt;
  }
  std::string record(56, '\0');
  directory.endRecord = Little(locator, 8, 8);
  if (!ReadAt(fd, directory.endRecord, record.data(), record.size()) ||
      Little(record, 0, 4) != kZip64EndSignature) {
    return std::nullopt;
  }
  directory.offset = Little(record, 48, 8);
  directory.size = Little(record, 40, 8);
  directory.count = Little(record, 32, 8);
  return directory;
}

// The values of a record's ZIP64 extra field, which holds, in order, only those whose
// 32-bit forms are all ones: the sizes and the local header offset.
struct Zip64Values {
  std::uint64_t size = 0, compressedSize = 0, localHeader = 0;
};

std::optional<Zip64Values> ValuesOf(std::string_view record, std::size_t nameLength,
                                    std::size_t extraLength) {
  Zip64Values values{Little(record, 24, 4), Little(record, 20, 4), Little(record, 42, 4)};
  const bool needSize = values.size == 0xFFFFFFFF,
             needCompressed = values.compressedSize == 0xFFFFFFFF,
             needOffset = values.localHeader == 0xFFFFFFFF;
  if (!needSize && !needCompressed && !needOffset) return values;
  std::size_t at = 46 + nameLength, end = at + extraLength;
  while (at + 4 <= end) {
    std::uint64_t id = Little(record, at, 2), length = Little(record, at + 2, 2);
    if (id == 1) {
      std::size_t field = at + 4, fieldEnd = std::min<std::size_t>(end, field + length);
      for (auto [need, value] :
           {std::pair{needSize, &values.size}, std::pair{needCompressed, &values.compressedSize},
            std::pair{needOffset, &values.localHeader}}) {
        if (!need) continue;
        if (field + 8 > fieldEnd) return std::nullopt;
        *value = Little(record, field, 8);
        field += 8;
      }
      return values;
    }
    at += 4 + length;
  }
  return std::nullopt;
}

// Whether the extra field is a run of whole fields, as libzip requires of a central
// record; up to three bytes of zeros may follow (padding that some writers leave).
bool WholeFields(std::string_view extra) {
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const std::uint64_t length = Little(extra, at + 2, 2);
    if (length > extra.size() - at - 4) return false;
    at += 4 + length;
  }
  return extra.substr(at).find_first_not_of('\0') == std::string_view::npos;
}

// Hands every record of the directory to `take(ordinal, record, offsetInFile)`, a record
// being its fixed 46 bytes and its name, extra field and comment; the view lasts for the
// call. The directory is read 256 KB at a time: a million entries' directory held whole,
// beside libzip's records of it, made the largest runs' peak, and each fresh page of the
// buffer costs a page fault. False when a record is not where or what it should be, or
// `take` says so.
template <typename Take>
bool WalkRecords(int fd, const Directory& directory, const Take& take) {
  constexpr std::size_t kChunk = 256 << 10;  // more than the longest record (46 + 3 x 65535)
  std::string bytes;
  std::uint64_t bytesStart = 0;  // offset within the directory of bytes[0]
  std::size_t at = 0;            // into bytes
  // Makes `length` bytes from `at` available; false past the directory's end.
  auto have = [&](std::size_t length) {
    if (at + length <= bytes.size()) return true;
    const std::uint64_t from = bytesStart + at;
    if (from + length > directory.size) return false;
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::size_t>(kChunk, length), directory.size - from));
    bytes.resize(size);
    if (!ReadAt(fd, directory.offset + from, bytes.data(), size)) return false;
    bytesStart = from;
    at = 0;
    return true;
  };
  for (std::uint64_t i = 0; i < directory.count; ++i) {
    if (!have(46) || Little(bytes, at, 4) != kCentralSignature) return false;
    std::size_t recordLength =
        46 + Little(bytes, at + 28, 2) + Little(bytes, at + 30, 2) + Little(bytes, at + 32, 2);
    if (!have(recordLength)) return false;
    if (!take(static_cast<std::size_t>(i), std::string_view(bytes.data() + at, recordLength),
              directory.offset + bytesStart + at)) {
      return false;
    }
    at += recordLength;
  }
  return true;
}

}  // namespace

std::string AsLibzipReadsIt(std::string name) {
  std::replace(name.begin(), name.end(), '\0', ' ');
  return name;
}

std::optional<std::uint64_t> CentralEntryCount(int fd) {
  auto directory = FindDirectory(fd);
  if (!directory) return std::nullopt;
  return directory->count;
}

std::optional<std::vector<CentralName>> ReadCentralNames(int fd, const NamePicker& wanted) {
  auto directory = FindDirectory(fd);
  if (!directory) return std::nullopt;
  std::vector<CentralName> names;
  bool walked = WalkRecords(
      fd, *directory, [&](std::size_t ordinal, std::string_view record, std::uint64_t offset) {
        const std::size_t nameLength = Little(record, 28, 2);
        std::string_view name = record.substr(46, nameLength);
        if (!wanted(ordinal, name)) return true;
        auto values = ValuesOf(record, nameLength, Little(record, 30, 2));
        if (!values) return false;
        names.push_back({ordinal, std::string(name), offset + 46, values->localHeader});
        return true;
      });
  if (!walked) return std::nullopt;
  return names;
}

std::optional<CentralDirectory> ReadCentralDirectory(int fd) {
  auto directory = FindDirectory(fd, true);
  // The records fill the space up to the end record, as libzip writes them.
  if (!directory || directory->offset + directory->size != directory->endRecord)
    return std::nullopt;
  CentralDirectory central;
  central.comment = std::move(directory->comment);
  // No more records than the directory's bytes can hold, whatever its end record says, and
  // no more bytes of names (each with its NUL) than those records leave: reserved, so that
  // the tables are not grown and copied as a large directory is read.
  const auto records =
      static_cast<std::size_t>(std::min<std::uint64_t>(directory->count, directory->size / 46));
  central.entries.reserve(records);
  central.nameOffsets.reserve(records);
  central.names.reserve(static_cast<std::size_t>(directory->size - 45 * records));
  std::uint64_t end = directory->offset;
  bool walked = WalkRecords(
      fd, *directory, [&](std::size_t ordinal, std::string_view record, std::uint64_t offset) {
        const std::size_t nameLength = Little(record, 28, 2), extraLength = Little(record, 30, 2);
        auto values = ValuesOf(record, nameLength, extraLength);
        if (!values || !WholeFields(record.substr(46 + nameLength, extraLength)) ||
            central.names.size() > 0xFFFFFFFFu - nameLength - 1) {
          return false;
        }
        const auto madeBy = static_cast<std::uint8_t>(Little(record, 5, 1));
        const auto attributes = static_cast<std::uint32_t>(Little(record, 38, 4));
        const auto nameOffset = static_cast<std::uint32_t>(central.names.size());
        central.names.append(record.substr(46, nameLength)).push_back('\0');
        char* name = central.names.data() + nameOffset;
        std::replace(name, name + nameLength, '\0', ' ');  // as libzip reads it
        EntrySummary entry;
        entry.index = ordinal;
        entry.size = values->size;
        entry.compressedSize = values->compressedSize;
        entry.crc = static_cast<std::uint32_t>(Little(record, 16, 4));
        entry.dosTimestamp =
            static_cast<std::uint32_t>(Little(record, 14, 2) << 16 | Little(record, 12, 2));
        entry.rawTime = true;
        entry.kind = KindOf(std::string_view(name, nameLength), UnixModeOf(madeBy, attributes),
                            madeBy, attributes);
        central.entries.push_back(entry);
        central.nameOffsets.push_back(nameOffset);
        end = offset + record.size();
        return true;
      });
  if (!walked || end != directory->offset + directory->size) return std::nullopt;
  return central;
}

bool RestoreNames(int fd, const std::vector<NameToRestore>& names) {
  std::map<std::size_t, const NameToRestore*> byOrdinal;
  for (const NameToRestore& restore : names) byOrdinal[restore.ordinal] = &restore;
  auto written = ReadCentralNames(
      fd, [&](std::size_t ordinal, std::string_view) { return byOrdinal.count(ordinal) > 0; });
  if (!written || written->size() != byOrdinal.size()) return false;
  for (const CentralName& record : *written) {
    const NameToRestore& restore = *byOrdinal.at(record.ordinal);
    if (record.name != AsLibzipReadsIt(restore.stored)) return false;
    std::string local(30 + record.name.size(), '\0');
    if (!ReadAt(fd, record.localHeader, local.data(), local.size()) ||
        Little(local, 0, 4) != kLocalSignature || Little(local, 26, 2) != record.name.size() ||
        local.substr(30) != record.name) {
      return false;
    }
    if (!WriteAt(fd, record.nameOffset, restore.stored) ||
        !WriteAt(fd, record.localHeader + 30, restore.stored)) {
      return false;
    }
  }
  return true;
}

}  // namespace bakrun::pkzip
