#pragma once
// The entry names of a ZIP file's central directory as the bytes stand, and where they
// stand. libzip reads a name with a NUL byte with a space in its place and writes it
// back so when it rewrites an archive ("te\0t" became "te t"); with these the archive
// file puts the stored bytes back into the new file's headers (archive_file.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkzip/archive/entry_summary.h"

namespace bakrun::pkzip {

struct CentralName {
  std::size_t ordinal = 0;        // the record's place in the central directory
  std::string name;               // the stored bytes
  std::uint64_t nameOffset = 0;   // of the name in its central directory record
  std::uint64_t localHeader = 0;  // offset of the entry's local header
};

// Which records a reading keeps, by their ordinal and stored name.
using NamePicker = std::function<bool(std::size_t ordinal, std::string_view name)>;

// The names that `wanted` picks, in central directory order (libzip's entry order);
// nullopt when the file has no central directory that can be walked (ZIP64 included).
// The directory is read a piece at a time, never held whole.
std::optional<std::vector<CentralName>> ReadCentralNames(int fd, const NamePicker& wanted);

// The whole central directory in short, as an update plans from it without libzip's
// records (some 400 bytes an entry, and a mktime for each one's time).
struct CentralDirectory {
  std::vector<EntrySummary> entries;  // in central directory order, times raw
  std::string names;                  // as libzip reads them, each ended by a NUL
  std::vector<std::uint32_t> nameOffsets;
  std::string comment;  // the archive's, as stored
  const char* Name(std::size_t entry) const { return names.c_str() + nameOffsets[entry]; }
};

// Only for a file laid out as libzip writes one: one end record in its tail, its comment
// ending the file, the records filling the space up to it, each ZIP64 value where it is
// needed. Anything else gives nullopt, and the caller asks libzip, which tells such files
// apart its own way.
std::optional<CentralDirectory> ReadCentralDirectory(int fd);

// How many entries the central directory says it holds, from its end records only;
// nullopt when the file has none that can be found.
std::optional<std::uint64_t> CentralEntryCount(int fd);

// A name to put back: the `ordinal`-th record of the new file gets `stored`, which
// libzip wrote with spaces for its NUL bytes.
struct NameToRestore {
  std::size_t ordinal = 0;
  std::string stored;
};

// libzip's form of a stored name: NUL bytes become spaces.
std::string AsLibzipReadsIt(std::string name);

// Writes the stored names back over libzip's forms, in the central directory and in the
// local headers; fails when a record is not where or what it should be.
bool RestoreNames(int fd, const std::vector<NameToRestore>& names);

}  // namespace bakrun::pkzip
