#include "pkzip/archive/central_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "components/central_directory.h"
#include "pkzip/archive/descriptor_bytes.h"

namespace bakrun::pkzip {
namespace {

using components::kCentralRecordSize;
using components::kLocalHeaderSize;
using components::LittleEndian;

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

struct Directory {
  components::CentralPlace place;
  std::uint64_t endRecord = 0;  // where the end record (ZIP64's, if any) begins
  std::string comment;
};

// The central directory that the last end record says where to find. With `onlyOne` the
// end record must be the only one in the file's tail and its comment must end the file, so
// that no other reader can take another record for it.
std::optional<Directory> FindDirectory(DescriptorBytes& file, bool onlyOne = false) {
  auto ends = components::FindEndRecords(file, onlyOne ? 2 : 1);
  if (!ends || ends->empty() || (onlyOne && ends->size() > 1)) return std::nullopt;
  components::EndRecord& end = ends->front();
  if (onlyOne && !end.commentEndsFile) return std::nullopt;
  Directory directory{end.place, end.at, std::move(end.comment)};
  if (!end.NeedsZip64()) return directory;
  auto zip64 = components::ReadZip64End(file, end.at);
  if (!zip64) return std::nullopt;
  directory.place = zip64->place;
  directory.endRecord = zip64->at;
  return directory;
}

// The values of a record's ZIP64 extra field, which holds, in order, only those whose
// 32-bit forms are all ones: the sizes and the local header offset.
struct Zip64Values {
  std::uint64_t size = 0, compressedSize = 0, localHeader = 0;
};

std::optional<Zip64Values> ValuesOf(std::string_view record, std::size_t nameLength,
                                    std::size_t extraLength) {
  Zip64Values values{LittleEndian(record, 24, 4), LittleEndian(record, 20, 4),
                     LittleEndian(record, 42, 4)};
  const bool needSize = values.size == 0xFFFFFFFF,
             needCompressed = values.compressedSize == 0xFFFFFFFF,
             needOffset = values.localHeader == 0xFFFFFFFF;
  if (!needSize && !needCompressed && !needOffset) return values;
  std::size_t at = kCentralRecordSize + nameLength, end = at + extraLength;
  while (at + 4 <= end) {
    std::uint64_t id = LittleEndian(record, at, 2), length = LittleEndian(record, at + 2, 2);
    if (id == 1) {
      std::size_t field = at + 4, fieldEnd = std::min<std::size_t>(end, field + length);
      for (auto [need, value] :
           {std::pair{needSize, &values.size}, std::pair{needCompressed, &values.compressedSize},
            std::pair{needOffset, &values.localHeader}}) {
        if (!need) continue;
        if (field + 8 > fieldEnd) return std::nullopt;
        *value = LittleEndian(record, field, 8);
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
    const std::uint64_t length = LittleEndian(extra, at + 2, 2);
    if (length > extra.size() - at - 4) return false;
    at += 4 + length;
  }
  return extra.substr(at).find_first_not_of('\0') == std::string_view::npos;
}

}  // namespace

std::string AsLibzipReadsIt(std::string name) {
  std::replace(name.begin(), name.end(), '\0', ' ');
  return name;
}

std::optional<std::uint64_t> CentralEntryCount(int fd) {
  DescriptorBytes file(fd, false);
  auto directory = FindDirectory(file);
  if (!directory) return std::nullopt;
  return directory->place.count;
}

std::optional<std::vector<CentralName>> ReadCentralNames(int fd, const NamePicker& wanted) {
  DescriptorBytes file(fd, false);
  auto directory = FindDirectory(file);
  if (!directory) return std::nullopt;
  std::vector<CentralName> names;
  bool walked = components::WalkCentralRecords(
      file, directory->place,
      [&](std::size_t ordinal, std::string_view record, std::uint64_t offset) {
        const std::size_t nameLength = LittleEndian(record, 28, 2);
        std::string_view name = record.substr(kCentralRecordSize, nameLength);
        if (!wanted(ordinal, name)) return true;
        auto values = ValuesOf(record, nameLength, LittleEndian(record, 30, 2));
        if (!values) return false;
        names.push_back(
            {ordinal, std::string(name), offset + kCentralRecordSize, values->localHeader});
        return true;
      });
  if (!walked) return std::nullopt;
  return names;
}

std::optional<CentralDirectory> ReadCentralDirectory(int fd) {
  DescriptorBytes file(fd, false);
  auto directory = FindDirectory(file, true);
  // The records fill the space up to the end record, as libzip writes them.
  if (!directory || directory->place.offset + directory->place.size != directory->endRecord)
    return std::nullopt;
  const components::CentralPlace& place = directory->place;
  CentralDirectory central;
  central.comment = std::move(directory->comment);
  // No more records than the directory's bytes can hold, whatever its end record says, and
  // no more bytes of names (each with its NUL) than those records leave: reserved, so that
  // the tables are not grown and copied as a large directory is read.
  const auto records = static_cast<std::size_t>(
      std::min<std::uint64_t>(place.count, place.size / kCentralRecordSize));
  central.entries.reserve(records);
  central.nameOffsets.reserve(records);
  central.names.reserve(static_cast<std::size_t>(place.size - (kCentralRecordSize - 1) * records));
  std::uint64_t end = place.offset;
  bool walked = components::WalkCentralRecords(
      file, place, [&](std::size_t ordinal, std::string_view record, std::uint64_t offset) {
        const std::size_t nameLength = LittleEndian(record, 28, 2),
                          extraLength = LittleEndian(record, 30, 2);
        auto values = ValuesOf(record, nameLength, extraLength);
        if (!values || !WholeFields(record.substr(kCentralRecordSize + nameLength, extraLength)) ||
            central.names.size() > 0xFFFFFFFFu - nameLength - 1) {
          return false;
        }
        const auto madeBy = static_cast<std::uint8_t>(LittleEndian(record, 5, 1));
        const auto attributes = static_cast<std::uint32_t>(LittleEndian(record, 38, 4));
        const auto nameOffset = static_cast<std::uint32_t>(central.names.size());
        central.names.append(record.substr(kCentralRecordSize, nameLength)).push_back('\0');
        char* name = central.names.data() + nameOffset;
        std::replace(name, name + nameLength, '\0', ' ');  // as libzip reads it
        EntrySummary entry;
        entry.index = ordinal;
        entry.size = values->size;
        entry.compressedSize = values->compressedSize;
        entry.crc = static_cast<std::uint32_t>(LittleEndian(record, 16, 4));
        entry.dosTimestamp = static_cast<std::uint32_t>(LittleEndian(record, 14, 2) << 16 |
                                                        LittleEndian(record, 12, 2));
        entry.rawTime = true;
        entry.kind = KindOf(std::string_view(name, nameLength), UnixModeOf(madeBy, attributes),
                            madeBy, attributes);
        central.entries.push_back(entry);
        central.nameOffsets.push_back(nameOffset);
        end = offset + record.size();
        return true;
      });
  if (!walked || end != place.offset + place.size) return std::nullopt;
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
    std::string local(kLocalHeaderSize + record.name.size(), '\0');
    if (!ReadAt(fd, record.localHeader, local.data(), local.size()) ||
        LittleEndian(local, 0, 4) != components::kLocalSignature ||
        LittleEndian(local, 26, 2) != record.name.size() ||
        local.substr(kLocalHeaderSize) != record.name) {
      return false;
    }
    if (!WriteAt(fd, record.nameOffset, restore.stored) ||
        !WriteAt(fd, record.localHeader + kLocalHeaderSize, restore.stored)) {
      return false;
    }
  }
  return true;
}

}  // namespace bakrun::pkzip
