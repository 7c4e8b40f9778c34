/*
 * Reads whole files on several threads and returns the CRC-32 or the failure of each, in the order
 * given. The threads draw indexes from one atomic counter and write to separate slots, so no lock
 * is needed; the slots are unpacked after all threads have joined.
 */
#include "unchanged_check.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "host_files.h"

namespace bakrun::pkzip {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

platform::Result<std::uint32_t> CrcOf(const FileToCheck& check, unsigned char* buffer) {
  auto file = ReadOnlyFile::Open(check.path, check.identity);
  if (!file) return file.status();
  std::uint32_t crc = 0;
  for (std::uint64_t offset = 0;; offset += kBufferSize) {
    auto read = file->ReadAt(offset, buffer, kBufferSize);
    if (!read) return read.status();
    crc = libdeflate_crc32(crc, buffer, *read);
    // A short read marks the end of the file. One of exactly 1 << 20 bytes therefore takes a
    // second read, and an empty file gives CRC 0.
    if (*read < kBufferSize) return crc;
  }
}

}  // namespace

std::vector<platform::Result<std::uint32_t>> FileCrcs(const std::vector<FileToCheck>& files,
                                                      unsigned threads) {
  std::vector<std::optional<platform::Result<std::uint32_t>>> results(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
    // fetch_add gives each index to one thread. After an interrupt the loop goes on, because each
    // slot must be filled before the results are unpacked.
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
      if (Interrupted()) {
        results[i] = platform::Status::Fail("Interrupted");
        continue;
      }
      results[i] = CrcOf(files[i], buffer.get());
    }
  };
  // No more threads than files, and at least one if there are files: threads = 0 with 5 files
  // gives 1, threads = 8 with 3 files gives 3. The calling thread is one of them, so count - 1 are
  // started.
  std::size_t count = std::min<std::size_t>(std::max(1u, threads), files.size());
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < count; ++t) workers.emplace_back(work);
  if (count > 0) work();
  for (std::thread& worker : workers) worker.join();
  std::vector<platform::Result<std::uint32_t>> crcs;
  crcs.reserve(files.size());
  // The optional is there because the slots exist before their results do; by now each holds one.
  for (auto& result : results) crcs.push_back(std::move(*result));
  return crcs;
}

}  // namespace bakrun::pkzip
