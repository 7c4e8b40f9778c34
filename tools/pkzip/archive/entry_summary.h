#pragma once
// What an update compares a file with, from an entry's central directory record: a few
// dozen bytes an entry, its name kept elsewhere (by libzip, or a CentralDirectory).

#include <cstdint>
#include <optional>
#include <string_view>

namespace bakrun::pkzip {

// What an entry is, from its name (a directory's ends with '/') and the Unix mode or DOS
// attributes that its external attributes carry; a file when they say nothing.
enum class EntryKind { File, Directory, SymbolicLink, Other };

struct EntrySummary {
  std::uint64_t index = 0;  // libzip's index: the record's place in the central directory
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  // See dos_time.h. As libzip reads it, or, when `rawTime`, as the record holds it, which
  // NormalizedDosTimestamp turns into libzip's reading when that is needed.
  std::uint32_t dosTimestamp = 0;
  bool rawTime = false;
  EntryKind kind = EntryKind::File;
};

// The host systems of a record's "version made by" that the format numbers.
inline constexpr std::uint8_t kMadeByDos = 0;
inline constexpr std::uint8_t kMadeByUnix = 3;

// The Unix mode that external attributes made by Unix carry in their upper half.
std::optional<std::uint32_t> UnixModeOf(std::uint8_t madeBy, std::uint32_t attributes);
EntryKind KindOf(std::string_view name, std::optional<std::uint32_t> unixMode, std::uint8_t madeBy,
                 std::uint32_t attributes);

// Whether a file whose DOS time is `fileTime` looks like the entry's, and the entry's
// time as libzip reads it (to tell which is newer).
bool SameDosTime(const EntrySummary& entry, std::uint32_t fileTime);
std::uint32_t StoredDosTime(const EntrySummary& entry);

}  // namespace bakrun::pkzip
