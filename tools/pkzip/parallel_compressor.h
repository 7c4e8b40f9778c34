#pragma once
// Compresses the files of a run on worker threads while libzip writes the archive.
//
// Work is cut into units (a whole file, or one chunk of a large file) in the order in
// which libzip will ask for the entries. Workers take units strictly in that order, and
// only while the bytes of the units taken but not yet written stay within a budget, so
// memory stays bounded however large the tree; the oldest unit is always among those
// taken, so the writer never waits for a unit that cannot start. The writer reads each
// entry's units in order and releases their memory as it goes.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "deflate_units.h"
#include "host_files.h"
#include "platform/status.h"

namespace bakrun::pkzip {

struct CompressionLimits {
  unsigned threads = 1;
  std::uint64_t wholeFileLimit = 8ull << 20;  // larger files are cut into chunks
  std::uint64_t chunkSize = 4ull << 20;
  std::uint64_t bytesInFlight = 32ull << 20;  // file bytes taken by workers, not yet written
};

struct FileToCompress {
  // The found file's own path, which outlives the compressor: a copy would cost a string
  // a file on a large tree.
  const std::string* hostPath = nullptr;
  std::uint64_t size = 0;  // as the scan saw it
  FileIdentity identity;   // as the scan saw it: no other file is read in its place
};

// What the entry's header needs before its data. A whole file is compressed before this
// is answered, so everything is known; of a chunked one the method (see ChunkStorage),
// CRC and sizes are known only once its data has been read.
struct EntryPreview {
  bool complete = false;  // stored, crc and compressedSize are final
  bool stored = false;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
};

struct EntryTotals {
  bool stored = false;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
};

class ParallelCompressor {
 public:
  ParallelCompressor(std::vector<FileToCompress> files, int level, CompressionLimits limits);
  ~ParallelCompressor();  // stops and joins the workers
  ParallelCompressor(const ParallelCompressor&) = delete;
  ParallelCompressor& operator=(const ParallelCompressor&) = delete;

  void Start();

  // The writer's side, entry after entry in the order given. Failures name the reason
  // (the file's read error, or an interruption).
  platform::Result<EntryPreview> Preview(std::size_t entry);
  // Copies the next bytes of the entry's data; 0 at its end.
  platform::Result<std::size_t> Read(std::size_t entry, unsigned char* buffer, std::size_t length);
  // Valid once Read has returned 0.
  EntryTotals Totals(std::size_t entry) const;
  // True when the entry failed because its deflated data did not check out.
  bool FailedCheck(std::size_t entry) const;

 private:
  struct Unit {
    std::size_t entry = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool chunk = false;
    bool last = false;
    bool done = false;
    UnitOutput output;
  };
  struct Entry {
    FileToCompress file;
    std::size_t firstUnit = 0;
    std::size_t unitCount = 0;
    bool chunked = false;
    // Writer's progress through the entry.
    std::size_t unitsRead = 0;
    std::size_t offsetInUnit = 0;
    EntryTotals totals;
  };

  static Unit MakeUnit(std::size_t entry, std::uint64_t offset, std::uint64_t length, bool chunk,
                       bool last);
  void Work();
  // Under the lock: takes the next unit, and after a whole file the whole files that follow
  // it up to about kBatchBytes, so that one worker compresses many small files in one go
  // and takes the lock once for them. Returns the end of the units taken.
  std::size_t TakeBatch();
  static constexpr std::uint64_t kBatchBytes = 1 << 20;
  static constexpr std::size_t kBatchUnits = 4096;
  // Under the lock: a worker may take the next unit now.
  bool CanTakeNext() const;
  // What whole files taken but not yet written may hold: less than the chunks of large
  // files need, since a small file's compressed bytes wait for the writer as they are.
  std::uint64_t WholeFileBudget() const;
  // Waits (under the lock) until the unit is done; fails when interrupted.
  platform::Status WaitFor(std::size_t unit, std::unique_lock<std::mutex>& lock);
  void Release(std::size_t unit);  // under the lock

  int level_;
  CompressionLimits limits_;
  std::vector<Entry> entries_;
  std::vector<Unit> units_;

  mutable std::mutex mutex_;
  // Each waiter is woken only when it can go on: a worker when a unit may be taken, the
  // writer when the unit it waits for is done.
  std::condition_variable workAvailable_;
  std::condition_variable unitDone_;
  std::condition_variable firstChunkDone_;  // a large file's first chunk decided its storage
  static constexpr std::size_t kNoUnit = static_cast<std::size_t>(-1);
  std::size_t writerWaitsFor_ = kNoUnit;
  std::size_t nextUnit_ = 0;
  std::uint64_t bytesTaken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace bakrun::pkzip
