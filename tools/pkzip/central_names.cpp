/*
 * Finds the central directory of a ZIP archive from the end of the file, lists the records a
 * caller picks, and overwrites names in place. FindDirectory serves both the entry count and
 * ReadCentralNames, and RestoreNames uses the latter to learn where each name lies in the central
 * record and where its local header starts. Reads and writes give explicit offsets, so the
 * descriptor's position neither matters nor moves. A restored name keeps its length, so no offset
 * in the archive changes.
 */
#include "central_names.h"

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

// Fills the whole buffer or fails: short reads are continued, an interrupted call is repeated, and
// reaching the end of the file first gives false.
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

// As ReadAt, for writing; on false, part of the bytes may already be in the file.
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

// Starts from the highest byte, so 50 4B 01 02 gives 0x02014b50. The cast keeps bytes above 0x7F
// from being sign-extended. The caller ensures that at + width lies within the string.
std::uint64_t Little(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

struct Directory {
  std::uint64_t offset = 0, size = 0, count = 0;
};

std::optional<Directory> FindDirectory(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 22) return std::nullopt;
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  // The end record has 22 fixed bytes and a comment of at most 65535, so it must start within this
  // tail.
  const std::uint64_t tailLength = std::min<std::uint64_t>(fileSize, 22 + 65535);
  std::string tail(tailLength, '\0');
  if (!ReadAt(fd, fileSize - tailLength, tail.data(), tail.size())) return std::nullopt;
  // Searches backwards, so the match nearest the end of the file wins. The index is unsigned,
  // hence the test for 0 at the bottom of the loop, before the decrement.
  for (std::size_t at = tail.size() - 22;; --at) {
    if (Little(tail, at, 4) == kEndSignature) {
      Directory directory{Little(tail, at + 16, 4), Little(tail, at + 12, 4),
                          Little(tail, at + 10, 2)};
      const std::uint64_t end = fileSize - tailLength + at;
      // One field of all ones is enough to send the search to the ZIP64 record, from which all
      // three values are then taken.
      bool zip64 = directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF ||
                   directory.count == 0xFFFF;
      if (!zip64) return directory;
      // The ZIP64 locator is the 20 bytes right before the end record; its bytes 8 to 15 hold the
      // file offset of the ZIP64 end record.
      std::string locator(20, '\0');
      if (end < 20 || !ReadAt(fd, end - 20, locator.data(), locator.size()) ||
          Little(locator, 0, 4) != kZip64LocatorSignature) {
        return std::nullopt;
      }
      std::string record(56, '\0');
      if (!ReadAt(fd, Little(locator, 8, 8), record.data(), record.size()) ||
          Little(record, 0, 4) != kZip64EndSignature) {
        return std::nullopt;
      }
      return Directory{Little(record, 48, 8), Little(record, 40, 8), Little(record, 32, 8)};
    }
    if (at == 0) return std::nullopt;
  }
}

// The local header offset of a record, from its ZIP64 extra field when the 32-bit one
// is all ones (the field holds, in order, only the values whose 32-bit forms are).
std::optional<std::uint64_t> LocalHeaderOf(const std::string& record, std::size_t nameLength,
                                           std::size_t extraLength) {
  std::uint64_t offset = Little(record, 42, 4);
  if (offset != 0xFFFFFFFF) return offset;
  // The uncompressed and compressed sizes come before the offset when they are present. With both
  // at all ones skip is 16, so the offset is bytes 16 to 23 of the field's data, which must then
  // be at least 24 long.
  std::size_t skip =
      (Little(record, 24, 4) == 0xFFFFFFFF ? 8 : 0) + (Little(record, 20, 4) == 0xFFFFFFFF ? 8 : 0);
  std::size_t at = 46 + nameLength, end = at + extraLength;
  while (at + 4 <= end) {
    std::uint64_t id = Little(record, at, 2), length = Little(record, at + 2, 2);
    if (id == 1 && skip + 8 <= length && at + 4 + skip + 8 <= end)
      return Little(record, at + 4 + skip, 8);
    at += 4 + length;
  }
  return std::nullopt;
}

}  // namespace

// Swaps one byte for one byte, so the length stays the same; RestoreNames depends on that.
std::string AsLibzipReadsIt(std::string name) {
  std::replace(name.begin(), name.end(), '\0', ' ');
  return name;
}

std::optional<std::uint64_t> CentralEntryCount(int fd) {
  auto directory = FindDirectory(fd);
  if (!directory) return std::nullopt;
  return directory->count;
}

// Walks every record in order, picked or not, and gives nullopt if one is malformed or cut off.
// The view passed to `wanted` points into the read buffer and is good only during the call.
std::optional<std::vector<CentralName>> ReadCentralNames(int fd, const NamePicker& wanted) {
  auto directory = FindDirectory(fd);
  if (!directory) return std::nullopt;
  // Read a megabyte at a time: a million entries' directory held whole, beside libzip's
  // records of it, made the largest runs' peak.
  constexpr std::size_t kChunk = 1 << 20;  // more than the longest record (46 + 3 x 65535)
  std::string bytes;
  std::uint64_t bytesStart = 0;  // offset within the directory of bytes[0]
  std::size_t at = 0;            // into bytes
  // Makes `length` bytes from `at` available; false past the directory's end.
  auto have = [&](std::size_t length) {
    if (at + length <= bytes.size()) return true;
    // The buffer is refilled from the start of the current record, so a record cut by the chunk's
    // end is read again whole.
    const std::uint64_t from = bytesStart + at;
    if (from + length > directory->size) return false;
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::size_t>(kChunk, length), directory->size - from));
    bytes.resize(size);
    if (!ReadAt(fd, directory->offset + from, bytes.data(), size)) return false;
    bytesStart = from;
    at = 0;
    return true;
  };
  std::vector<CentralName> names;
  for (std::uint64_t i = 0; i < directory->count; ++i) {
    if (!have(46) || Little(bytes, at, 4) != kCentralSignature) return std::nullopt;
    std::size_t nameLength = Little(bytes, at + 28, 2), extraLength = Little(bytes, at + 30, 2),
                commentLength = Little(bytes, at + 32, 2);
    std::size_t recordLength = 46 + nameLength + extraLength + commentLength;
    // This may refill the buffer and reset `at`, so the name view is taken only afterwards.
    if (!have(recordLength)) return std::nullopt;
    std::string_view name(bytes.data() + at + 46, nameLength);
    const auto ordinal = static_cast<std::size_t>(i);
    if (wanted(ordinal, name)) {
      std::string record = bytes.substr(at, recordLength);
      auto local = LocalHeaderOf(record, nameLength, extraLength);
      if (!local) return std::nullopt;
      // The name's offset in the file: with the directory at 1000, bytesStart 0 and at 60, it is
      // 1000 + 0 + 60 + 46 = 1106.
      names.push_back(
          {ordinal, std::string(name), directory->offset + bytesStart + at + 46, *local});
    }
    at += recordLength;
  }
  return names;
}

// Each entry is checked in both headers before either is written, but entries are handled one
// after another: on false, earlier ones may already be changed. For an ordinal given twice the
// last one counts.
bool RestoreNames(int fd, const std::vector<NameToRestore>& names) {
  std::map<std::size_t, const NameToRestore*> byOrdinal;
  for (const NameToRestore& restore : names) byOrdinal[restore.ordinal] = &restore;
  auto written = ReadCentralNames(
      fd, [&](std::size_t ordinal, std::string_view) { return byOrdinal.count(ordinal) > 0; });
  // A smaller count means that some ordinal lies beyond the directory's last entry.
  if (!written || written->size() != byOrdinal.size()) return false;
  for (const CentralName& record : *written) {
    const NameToRestore& restore = *byOrdinal.at(record.ordinal);
    // Equality also proves equal length, so the write cannot run into the bytes after the name. A
    // name whose zero bytes are already restored fails here.
    if (record.name != AsLibzipReadsIt(restore.stored)) return false;
    // A local header has 30 fixed bytes, with the name length at 26, and then the name.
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
