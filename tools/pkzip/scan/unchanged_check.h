#pragma once
// The CRC-32 of files whose size and time equal their stored entry's: reading a file and
// running libdeflate's crc32 over it costs far less than deflating it, so an unchanged
// tree is checked in a fraction of the time it took to compress. Files are read on
// several threads with one small buffer each.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pkzip/base/file_list.h"
#include "platform/status.h"

namespace bakrun::pkzip {

// The CRC of the bytes up to each file's size as the scan saw it, as a run would store
// them: bytes added since belong to the next run, like those of a file being compressed.
// A few bytes a file: the reasons of the few that fail are kept apart.
struct FileCrcResults {
  std::vector<std::uint32_t> crcs;              // by file; meaningless where it failed
  std::map<std::size_t, std::string> failures;  // by file: why it could not be read
};
FileCrcResults FileCrcs(const FileList& files, unsigned threads);

}  // namespace bakrun::pkzip
