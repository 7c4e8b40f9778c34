#pragma once
// The CRC-32 of files whose size and time equal their stored entry's: reading a file and
// running libdeflate's crc32 over it costs far less than deflating it, so an unchanged
// tree is checked in a fraction of the time it took to compress. Files are read on
// several threads with one small buffer each.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host_files.h"
#include "platform/status.h"

namespace bakrun::pkzip {

struct FileToCheck {
  std::string path;
  FileIdentity identity;  // as the scan saw it: no other file is read in its place
};

std::vector<platform::Result<std::uint32_t>> FileCrcs(const std::vector<FileToCheck>& files,
                                                      unsigned threads);

}  // namespace bakrun::pkzip
