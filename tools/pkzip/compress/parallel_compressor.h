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
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pkzip/base/file_list.h"
#include "pkzip/base/host_files.h"
#include "pkzip/compress/deflate_units.h"
#include "platform/status.h"

namespace bakrun::pkzip {

struct CompressionLimits {
  unsigned threads = 1;
  std::uint64_t wholeFileLimit = 8ull << 20;  // larger files are cut into chunks
  std::uint64_t chunkSize = 4ull << 20;
  std::uint64_t bytesInFlight = 32ull << 20;  // file bytes taken by workers, not yet written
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
  // Entry i is the list's file i; the list outlives the compressor.
  ParallelCompressor(const FileList& files, int level, CompressionLimits limits);
  ~ParallelCompressor();  // stops and joins the workers
  ParallelCompressor(const ParallelCompressor&) = delete;
  ParallelCompressor& operator=(const ParallelCompressor&) = delete;

  void Start();

  // The writer's side, entry after entry in the order given. Failures name the reason
  // (the file's read error, or an interruption).
  platform::Result<EntryPreview> Preview(std::size_t entry);
  // Copies the next bytes of the entry's data; 0 at its end.
  platform::Result<std::size_t> Read(std::size_t entry, unsigned char* buffer, std::size_t length);
  // Valid once Read has returned 0 for the entry, until Read is called for the next one:
  // libzip writes one entry after another.
  EntryTotals Totals(std::size_t entry) const;
  // True when the entry failed because its deflated data did not check out.
  bool FailedCheck(std::size_t entry) const;

 private:
  // A unit is a few bytes until a worker has made it; its output lives only from then
  // until the writer has copied it.
  struct Unit {
    std::unique_ptr<UnitOutput> output;
    std::uint32_t entry = 0;
    // Bits, so that a unit takes 16 bytes.
    bool chunk : 1 = false;
    bool last : 1 = false;
    bool done : 1 = false;
    bool failedCheck : 1 = false;  // kept when the output is gone
    // Of a file's first chunk: every chunk is stored. Known once `decided`, for good once
    // `done`: a first chunk whose trial found gain but whose deflate did not shrink it is
    // stored after the later chunks may have been deflated (StoreInTurn mends them).
    bool firstChunkStored : 1 = false;
    bool decided : 1 = false;
  };
  static_assert(sizeof(Unit) <= 16);
  // Where the writer is: libzip reads one entry's data after another's.
  struct WriterPosition {
    std::size_t entry = kNoEntry;
    std::size_t unitsRead = 0;
    std::size_t offsetInUnit = 0;
    EntryTotals totals;
  };
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  // Without chunked files unit and entry are one: firstUnits_ is left empty.
  std::size_t FirstUnit(std::size_t entry) const {
    return firstUnits_.empty() ? entry : firstUnits_[entry];
  }
  std::size_t UnitCount(std::size_t entry) const {
    return firstUnits_.empty() ? 1 : firstUnits_[entry + 1] - firstUnits_[entry];
  }
  bool Chunked(std::size_t entry) const { return units_[FirstUnit(entry)].chunk; }
  static Unit MakeUnit(std::size_t entry, bool chunk, bool last);
  // Where a unit's bytes lie in its file: they follow from the file's size and the limits.
  std::uint64_t OffsetOf(std::size_t unit) const;
  std::uint64_t LengthOf(std::size_t unit) const;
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
  // Under the lock, as the writer comes to a chunk: one deflated before its file's first
  // chunk was stored after all is read again and stored, as every chunk of the file is.
  platform::Status StoreInTurn(std::size_t unit, std::unique_lock<std::mutex>& lock);

  const FileList& files_;
  int level_;
  CompressionLimits limits_;
  std::vector<std::uint32_t> firstUnits_;  // by entry, and the end of the units last
  std::vector<Unit> units_;
  WriterPosition writer_;

  mutable std::mutex mutex_;
  // Each waiter is woken only when it can go on: a worker when a unit may be taken, the
  // writer when the unit it waits for is done.
  std::condition_variable workAvailable_;
  std::condition_variable unitDone_;
  std::condition_variable firstChunkDecided_;  // a large file's first chunk decided its storage
  std::unique_ptr<UnitCompressor> storer_;     // the writer's, for StoreInTurn
  static constexpr std::size_t kNoUnit = static_cast<std::size_t>(-1);
  std::size_t writerWaitsFor_ = kNoUnit;
  std::size_t nextUnit_ = 0;
  std::uint64_t bytesTaken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace bakrun::pkzip
