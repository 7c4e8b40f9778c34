/*
 * Cuts a list of files into units, lets worker threads deflate or store them, and hands the
 * results to one writer in list order. The constructor lays out the units, and Start launches
 * workers that loop in Work: take a batch under the lock, compress it unlocked, then publish the
 * outputs. The writer calls Preview and Read, which wait for a unit, copy its bytes and release
 * it; the budget this frees lets workers take more. Positions, flags and outputs are shared under
 * mutex_, while the layout of the units stays fixed after construction.
 */
#include "pkzip/compress/parallel_compressor.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "pkzip/base/host_files.h"
#include "pkzip/compress/levels.h"

namespace bakrun::pkzip {

using platform::Result;
using platform::Status;

ParallelCompressor::Unit ParallelCompressor::MakeUnit(std::size_t entry, bool chunk, bool last) {
  Unit unit;
  unit.entry = static_cast<std::uint32_t>(entry);
  unit.chunk = chunk;
  unit.last = last;
  return unit;
}

std::uint64_t ParallelCompressor::OffsetOf(std::size_t unit) const {
  return units_[unit].chunk ? (unit - FirstUnit(units_[unit].entry)) * limits_.chunkSize : 0;
}

// With 4 MiB chunks a 10 MiB file gives lengths 4, 4 and 2 MiB. The size comes from the list, not
// from the bytes read, so TakeBatch and Release charge and refund the same amount even if the file
// has shrunk.
std::uint64_t ParallelCompressor::LengthOf(std::size_t unit) const {
  const std::uint64_t size = files_.Size(units_[unit].entry);
  return units_[unit].chunk ? std::min(limits_.chunkSize, size - OffsetOf(unit)) : size;
}

ParallelCompressor::ParallelCompressor(const FileList& files, int level, CompressionLimits limits)
    : files_(files), level_(level), limits_(limits) {
  limits_.threads = std::max(1u, limits_.threads);
  // A chunk size of 0 would keep the loop below from advancing; the upper bound lets a chunk's
  // length fit zlib's 32-bit avail_in in MakeJoinable.
  limits_.chunkSize = std::clamp<std::uint64_t>(limits_.chunkSize, std::uint64_t{64} * 1024,
                                                std::uint64_t{1} << 30);
  limits_.wholeFileLimit = std::min<std::uint64_t>(limits_.wholeFileLimit, std::uint64_t{1} << 30);
  const std::size_t count = files_.Count();
  firstUnits_.reserve(count + 1);
  units_.reserve(count);
  for (std::size_t e = 0; e < count; ++e) {
    const std::uint64_t size = files_.Size(e);
    firstUnits_.push_back(static_cast<std::uint32_t>(units_.size()));
    // An empty file passes even with a limit of 0, so every entry has at least one unit.
    if (size <= limits_.wholeFileLimit) {
      units_.push_back(MakeUnit(e, false, true));
    } else {
      for (std::uint64_t offset = 0; offset < size; offset += limits_.chunkSize) {
        std::uint64_t length = std::min(limits_.chunkSize, size - offset);
        units_.push_back(MakeUnit(e, true, offset + length == size));
      }
    }
  }
  // The closing element lets UnitCount subtract for the last entry too.
  firstUnits_.push_back(static_cast<std::uint32_t>(units_.size()));
  // Equal counts mean exactly one unit per entry. The swap gives the memory back, which clear()
  // would not.
  if (units_.size() == count) std::vector<std::uint32_t>().swap(firstUnits_);
}

ParallelCompressor::~ParallelCompressor() {
  {
    // Set under the lock, so that a worker between testing its condition and falling asleep cannot
    // miss the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  firstChunkDecided_.notify_all();
  workAvailable_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelCompressor::Start() {
  std::size_t count = std::min<std::size_t>(limits_.threads, units_.size());
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

bool ParallelCompressor::CanTakeNext() const {
  if (nextUnit_ >= units_.size()) return false;
  const Unit& next = units_[nextUnit_];
  // With nothing in flight a unit is taken whatever its size; otherwise one larger than the budget
  // would never start and the writer would wait for it forever.
  return bytesTaken_ == 0 || bytesTaken_ + LengthOf(nextUnit_) <=
                                 (next.chunk ? limits_.bytesInFlight : WholeFileBudget());
}

// With the default limits, 4 threads give max(8, 16) = 16 MiB and 12 threads give 24 MiB; from 16
// threads on, bytesInFlight caps it at 32 MiB.
std::uint64_t ParallelCompressor::WholeFileBudget() const {
  // Enough for every worker to compress one batch while another waits for the writer, and
  // for two files at the whole-file limit; more would only hold compressed small files in
  // memory longer.
  return std::min(
      limits_.bytesInFlight,
      std::max<std::uint64_t>(2ull * limits_.threads * kBatchBytes, 2 * limits_.wholeFileLimit));
}

void ParallelCompressor::Work() {
  UnitCompressor compressor(level_);
  std::unique_lock lock(mutex_);
  for (;;) {
    workAvailable_.wait(
        lock, [this] { return stopping_ || nextUnit_ >= units_.size() || CanTakeNext(); });
    if (stopping_ || nextUnit_ >= units_.size() || Interrupted()) {
      workAvailable_.notify_one();  // the next idle worker sees the end too
      return;
    }
    const std::size_t index = nextUnit_;
    const std::size_t end = TakeBatch();
    // Release wakes a single worker though it may have made room for several, so each one passes
    // the wake-up on.
    if (CanTakeNext()) workAvailable_.notify_one();
    if (!units_[index].chunk) {
      // Whole files, taken together: the lock is taken once for all of them.
      lock.unlock();
      std::vector<std::unique_ptr<UnitOutput>> outputs;
      outputs.reserve(end - index);
      for (std::size_t u = index; u < end; ++u) {
        outputs.push_back(std::make_unique<UnitOutput>(
            compressor.WholeFile(files_, units_[u].entry, LengthOf(u))));
      }
      lock.lock();
      for (std::size_t u = index; u < end; ++u) {
        units_[u].failedCheck = outputs[u - index]->checkFailed;
        units_[u].output = std::move(outputs[u - index]);
        units_[u].done = true;
      }
      // While the writer is not waiting, writerWaitsFor_ is kNoUnit, the largest value, which
      // fails the second test.
      if (writerWaitsFor_ >= index && writerWaitsFor_ < end) unitDone_.notify_one();
      continue;
    }
    Unit& unit = units_[index];
    const std::size_t firstUnit = FirstUnit(unit.entry);
    const bool firstChunk = index == firstUnit;
    ChunkStorage storage = firstChunk ? ChunkStorage::DeflateUnlessLarger : ChunkStorage::Deflate;
    if (!firstChunk) {
      // The first chunk, taken before this one, decides how the file's chunks are kept, as
      // soon as its trial has looked at it: a wait of a few milliseconds, where its deflate
      // would keep this worker idle for the whole chunk. It is still held (its output is
      // written before this chunk's), so its flags are there.
      firstChunkDecided_.wait(
          lock, [&] { return stopping_ || units_[firstUnit].decided || units_[firstUnit].done; });
      // Goes back with the lock held to the top of the loop, where the worker returns.
      if (stopping_) continue;
      if (units_[firstUnit].firstChunkStored) storage = ChunkStorage::Store;
    }
    lock.unlock();
    // Runs on this thread inside Chunk, so the lock must be free by then. When nothing is
    // compressed or the read fails it is not called, and the waiters go on by `done`.
    auto decided = [&](bool stored) {
      std::lock_guard decidedLock(mutex_);
      unit.firstChunkStored = stored;
      unit.decided = true;
      firstChunkDecided_.notify_all();
    };
    auto output = std::make_unique<UnitOutput>(compressor.Chunk(
        files_, unit.entry, OffsetOf(index), LengthOf(index), unit.last, storage, decided));
    lock.lock();
    unit.failedCheck = output->checkFailed;
    // The full deflate has the last word: it can turn the trial's "not stored" into stored.
    if (firstChunk) unit.firstChunkStored = output->stored;
    unit.output = std::move(output);
    unit.done = true;
    if (firstChunk) firstChunkDecided_.notify_all();  // the waiters take `done` as decided
    if (writerWaitsFor_ == index) unitDone_.notify_one();
  }
}

// The first unit is charged unchecked, so CanTakeNext must hold on entry. Files of 300 KiB go
// three to a batch, as a fourth would make 1200 KiB; kBatchUnits bounds runs of empty files, which
// add no bytes.
std::size_t ParallelCompressor::TakeBatch() {
  std::size_t end = nextUnit_;
  std::uint64_t batchBytes = 0;
  for (;;) {
    const std::uint64_t length = LengthOf(end);
    bytesTaken_ += length;
    batchBytes += length;
    ++end;
    if (units_[end - 1].chunk || end >= units_.size() || units_[end].chunk ||
        end - nextUnit_ >= kBatchUnits)
      break;
    const std::uint64_t next = LengthOf(end);
    if (batchBytes + next > kBatchBytes || bytesTaken_ + next > WholeFileBudget()) break;
  }
  nextUnit_ = end;
  return end;
}

// The unit must not be released yet: `done` stays set after Release, but the output read below is
// gone.
Status ParallelCompressor::WaitFor(std::size_t unit, std::unique_lock<std::mutex>& lock) {
  while (!units_[unit].done) {
    // A signal cannot wake a condition variable, so the wait looks at the flag now and then.
    if (Interrupted()) return Status::Fail("Interrupted");
    writerWaitsFor_ = unit;
    unitDone_.wait_for(lock, std::chrono::milliseconds(100));
    writerWaitsFor_ = kNoUnit;
  }
  const std::string& error = units_[unit].output->error;
  return error.empty() ? Status::Ok() : Status::Fail(error);
}

Status ParallelCompressor::StoreInTurn(std::size_t unit, std::unique_lock<std::mutex>& lock) {
  Unit& chunk = units_[unit];
  const std::size_t first = FirstUnit(chunk.entry);
  // The first chunk is already written here, so its flag is final, and it outlives the released
  // output.
  if (!chunk.chunk || unit == first || !units_[first].firstChunkStored || chunk.output->stored)
    return Status::Ok();
  // Reading the file unlocked is fine: the unit is done, so no worker touches it again.
  lock.unlock();
  if (!storer_) storer_ = std::make_unique<UnitCompressor>(kLevelStore);
  auto output = std::make_unique<UnitOutput>(storer_->Chunk(
      files_, chunk.entry, OffsetOf(unit), LengthOf(unit), chunk.last, ChunkStorage::Store));
  lock.lock();
  chunk.output = std::move(output);
  const std::string& error = chunk.output->error;
  return error.empty() ? Status::Ok() : Status::Fail(error);
}

void ParallelCompressor::Release(std::size_t unit) {
  Unit& done = units_[unit];
  done.output.reset();
  bytesTaken_ -= LengthOf(unit);
  if (CanTakeNext()) workAvailable_.notify_one();
}

Result<EntryPreview> ParallelCompressor::Preview(std::size_t entry) {
  std::unique_lock lock(mutex_);
  EntryPreview preview;
  // Answers without waiting; only at level 0 is the method already certain.
  if (Chunked(entry)) {
    preview.stored = level_ == kLevelStore;
    preview.size = files_.Size(entry);
    return preview;
  }
  Status waited = WaitFor(FirstUnit(entry), lock);
  if (!waited) return waited;
  const UnitOutput& output = *units_[FirstUnit(entry)].output;
  preview.complete = true;
  preview.stored = output.stored;
  preview.size = output.inputLength;
  preview.compressedSize = output.length;
  preview.crc = output.crc;
  return preview;
}

Result<std::size_t> ParallelCompressor::Read(std::size_t entry, unsigned char* buffer,
                                             std::size_t length) {
  std::unique_lock lock(mutex_);
  // Each entry must be read to its end before the next: units left unread stay charged to the
  // budget, and released ones cannot be read again.
  if (writer_.entry != entry) writer_ = WriterPosition{entry, 0, 0, {}};
  WriterPosition& w = writer_;
  while (w.unitsRead < UnitCount(entry)) {
    std::size_t index = FirstUnit(entry) + w.unitsRead;
    Status waited = WaitFor(index, lock);
    // Only before a unit's first byte is copied, since its output may be replaced.
    if (waited && w.offsetInUnit == 0) waited = StoreInTurn(index, lock);
    if (!waited) return waited;
    const UnitOutput& output = *units_[index].output;
    std::size_t remaining = output.length - w.offsetInUnit;
    if (remaining > 0) {
      // A call copies from one unit only, so fewer bytes than asked do not mean the end. `length`
      // must not be 0, or the result would look like the end.
      std::size_t n = std::min(length, remaining);
      std::memcpy(buffer, output.data.get() + w.offsetInUnit, n);
      w.offsetInUnit += n;
      return n;
    }
    EntryTotals& totals = w.totals;
    // crc32_combine needs the uncompressed length of the second part, hence inputLength and not
    // output.length.
    totals.crc = w.unitsRead == 0
                     ? output.crc
                     : static_cast<std::uint32_t>(crc32_combine(
                           totals.crc, output.crc, static_cast<z_off_t>(output.inputLength)));
    totals.size += output.inputLength;
    totals.compressedSize += output.length;
    totals.stored = output.stored;
    // Frees what `output` refers to, so the totals are taken first.
    Release(index);
    ++w.unitsRead;
    w.offsetInUnit = 0;
  }
  return std::size_t{0};
}

// Looks at all the entry's units, not just the one the writer stopped at; those still unfinished
// count as not failed.
bool ParallelCompressor::FailedCheck(std::size_t entry) const {
  std::lock_guard lock(mutex_);
  for (std::size_t u = FirstUnit(entry); u < FirstUnit(entry) + UnitCount(entry); ++u) {
    if (units_[u].done && units_[u].failedCheck) return true;
  }
  return false;
}

EntryTotals ParallelCompressor::Totals(std::size_t entry) const {
  std::lock_guard lock(mutex_);
  return writer_.entry == entry ? writer_.totals : EntryTotals{};
}

}  // namespace bakrun::pkzip
