#pragma once
// The fixed fields of an archive's central-directory records, read straight from the file.
//
// libzip keeps an entry's modification time only as a time_t made by mktime() from the
// stored DOS date and time words, read as local time. That cannot be turned back into the
// words: a time inside a daylight-saving gap (02:30 on the spring-forward night) lands on
// the same instant as the hour after it, and out-of-range fields (month 0, as written by
// some tools) are normalised away. The component shows the words as stored, so it reads
// them here and checks each record against libzip's entry of the same number before it
// trusts them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace bakrun::components {

struct CentralRecord {
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  // As written in the record; 0xFFFFFFFF means the real value is in the ZIP64 extra field.
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
};

// The records of the central directory that an end-of-central-directory record of the
// archive points at, holds exactly `entryCount` well-formed records and is accepted by
// `agrees`; end records nearer the end of the file are tried first. Usually one end record
// is there; an archive whose comment holds another archive has two. Nothing when no
// directory is accepted or the file cannot be read.
std::optional<std::vector<CentralRecord>> FindCentralDirectory(
    const std::filesystem::path& file, std::uint64_t entryCount,
    const std::function<bool(const std::vector<CentralRecord>&)>& agrees);

}  // namespace bakrun::components
