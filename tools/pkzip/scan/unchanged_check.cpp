/*
 * Works out one CRC-32 per file of a list on several threads. FileCrcs hands out the indexes, and
 * each thread keeps its own read buffer and DirectoryCache in a ThreadState, so the threads share
 * only the results. CrcOf reads a file piece by piece up to its listed size; a CRC goes into the
 * vector at the file's index, a failure into the map under the same index.
 */
#include "pkzip/scan/unchanged_check.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "pkzip/base/host_files.h"
#include "pkzip/base/parallel_for.h"

namespace bakrun::pkzip {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

platform::Result<std::uint32_t> CrcOf(const FileList& files, std::size_t i, DirectoryCache& cache,
                                      unsigned char* buffer) {
  auto file = files.Open(i, cache);
  if (!file) return file.status();
  const std::uint64_t size = files.Size(i);
  std::uint32_t crc = 0;
  // A file of size 0 is opened but not read, and its CRC is 0. A size of 2,500,000 takes reads of
  // 1,048,576, 1,048,576 and 402,848 bytes; bytes past the listed size are not asked for.
  for (std::uint64_t offset = 0; offset < size;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, size - offset));
    auto read = file->ReadAt(offset, buffer, wanted);
    if (!read) return read.status();
    crc = libdeflate_crc32(crc, buffer, *read);
    if (*read < wanted) break;  // shorter now: the CRC cannot match the entry's
    offset += *read;
  }
  return crc;
}

}  // namespace

FileCrcResults FileCrcs(const FileList& files, unsigned threads) {
  const std::size_t count = files.Count();
  FileCrcResults results;
  results.crcs.assign(count, 0);
  std::mutex failuresMutex;
  struct ThreadState {
    std::unique_ptr<unsigned char[]> buffer =
        std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
    DirectoryCache cache;
  };
  ForEachIndexInParallel(
      count, threads, [] { return ThreadState(); },
      [&](ThreadState& state, std::size_t i) {
        // After an interrupt the indexes still to come are recorded as failures without being
        // opened, so none of them passes for a file whose CRC is 0.
        auto crc = Interrupted()
                       ? platform::Result<std::uint32_t>(platform::Status::Fail("Interrupted"))
                       : CrcOf(files, i, state.cache, state.buffer.get());
        if (crc) {
          // No lock here: the vector has its full length before the threads start, and each index
          // writes its own element. The map below changes its structure on insertion and needs the
          // mutex.
          results.crcs[i] = *crc;
        } else {
          std::lock_guard lock(failuresMutex);
          results.failures.emplace(i, crc.error());
        }
      });
  return results;
}

}  // namespace bakrun::pkzip
