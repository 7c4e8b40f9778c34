#pragma once
// The CRC-32 of files whose size and time equal their stored entry's: reading a file and
// running libdeflate's crc32 over it costs far less than deflating it, so an unchanged
// tree is checked in a fraction of the time it took to compress. Files are read on
// several threads with one small buffer each.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/status.h"

namespace bakrun::pkzip {

std::vector<platform::Result<std::uint32_t>> FileCrcs(
    const std::vector<std::filesystem::path>& files, unsigned threads);

}  // namespace bakrun::pkzip
