#include "pkzip/archive/entry_summary.h"

#include "pkzip/base/dos_time.h"

namespace bakrun::pkzip {
namespace {

// The Unix file types of the mode in ZIP's external attributes (the format's values,
// whatever the host's).
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kTypeFile = 0100000;
constexpr std::uint32_t kTypeDirectory = 0040000;
constexpr std::uint32_t kTypeLink = 0120000;
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;

}  // namespace

std::optional<std::uint32_t> UnixModeOf(std::uint8_t madeBy, std::uint32_t attributes) {
  if (madeBy == kMadeByUnix && (attributes >> 16) != 0) return attributes >> 16;
  return std::nullopt;
}

EntryKind KindOf(std::string_view name, std::optional<std::uint32_t> unixMode, std::uint8_t madeBy,
                 std::uint32_t attributes) {
  if (!name.empty() && name.back() == '/') return EntryKind::Directory;
  if (unixMode) {
    switch (*unixMode & kTypeMask) {
      case 0:  // permission bits without a type
      case kTypeFile:
        return EntryKind::File;
      case kTypeDirectory:
        return EntryKind::Directory;
      case kTypeLink:
        return EntryKind::SymbolicLink;
      default:
        return EntryKind::Other;
    }
  }
  if (madeBy == kMadeByDos && (attributes & kDosDirectoryAttribute)) return EntryKind::Directory;
  return EntryKind::File;
}

// A file's DOS time is always a real time, which libzip's reading leaves as it is: when
// the stored bytes equal it, so does libzip's reading of them. Only a differing time is
// worth the mktime that tells whether libzip would move it onto the file's.
bool SameDosTime(const EntrySummary& entry, std::uint32_t fileTime) {
  if (fileTime == entry.dosTimestamp) return true;
  return entry.rawTime && fileTime == NormalizedDosTimestamp(entry.dosTimestamp);
}

std::uint32_t StoredDosTime(const EntrySummary& entry) {
  return entry.rawTime ? NormalizedDosTimestamp(entry.dosTimestamp) : entry.dosTimestamp;
}

}  // namespace bakrun::pkzip
