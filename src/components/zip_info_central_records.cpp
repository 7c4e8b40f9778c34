#include "components/zip_info_central_records.h"

#include "components/central_directory.h"

namespace bakrun::components {

std::optional<std::vector<CentralRecord>> FindCentralDirectory(
    const std::filesystem::path& file, std::uint64_t entryCount,
    const std::function<bool(const std::vector<CentralRecord>&)>& agrees) {
  ArchiveFileBytes bytes(file);
  auto ends = FindEndRecords(bytes, SIZE_MAX);
  if (!ends) return std::nullopt;
  for (const EndRecord& end : *ends) {
    // The ZIP64 end record takes over when a locator stands right before the end record.
    auto zip64 = ReadZip64End(bytes, end.at);
    const CentralPlace place = zip64 ? zip64->place : end.place;
    if (place.count != entryCount) continue;
    if (place.offset > bytes.Size() || place.size > bytes.Size() - place.offset) continue;
    // Every record takes at least its fixed part, so a count the directory cannot hold is
    // refused before anything is reserved for it.
    if (entryCount > place.size / kCentralRecordSize) continue;
    std::vector<CentralRecord> records;
    records.reserve(entryCount);
    bool walked =
        WalkCentralRecords(bytes, place, [&](std::size_t, std::string_view record, std::uint64_t) {
          auto field = [&](std::size_t at, int width) { return LittleEndian(record, at, width); };
          records.push_back(CentralRecord{
              static_cast<std::uint16_t>(field(10, 2)), static_cast<std::uint16_t>(field(12, 2)),
              static_cast<std::uint16_t>(field(14, 2)), static_cast<std::uint32_t>(field(16, 4)),
              static_cast<std::uint32_t>(field(20, 4)), static_cast<std::uint32_t>(field(24, 4))});
          return true;
        });
    if (walked && agrees(records)) return records;
  }
  return std::nullopt;
}

}  // namespace bakrun::components
