#pragma once
// What a worker thread makes of one unit of work. A file up to the whole-file limit is
// one unit: read whole, CRC-32 and raw deflate by libdeflate, kept stored when deflate
// does not shrink it, or without a full deflate when samples of it do not shrink
// (deflate_trial.h). A larger file is cut into chunks that are deflated independently,
// also by libdeflate; the chunks laid end to end must then form one deflate stream.
// libdeflate always ends its output with a final block, so every chunk but the last is
// made joinable afterwards: zlib's inflate walks its blocks (inflate with Z_BLOCK stops
// at each block boundary and tells the bit position), the final-block bit of its last
// block is cleared, and an empty stored block follows it, which ends the chunk on a byte
// boundary as zlib's sync flush does. That walk costs a fraction of the deflate, and
// libdeflate deflates about twice as fast as zlib at the same level.
//
// Every deflated unit is checked before it is handed on: it must inflate back to exactly
// the bytes read, by CRC-32 and length (inflated into the input buffer, which is no
// longer needed, so the check costs no memory). A chunk is inflated on its own, the
// empty block that closes a chunk that goes on marked final for the check: it must give
// back its bytes and end exactly there. Chunks share no history, so chunks that pass one
// by one also inflate right end to end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "pkzip/base/host_files.h"

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace bakrun::pkzip {

class FileList;

// Bytes from malloc, so that a buffer sized for the worst case can be shrunk in place to
// what deflate made of it: compressed units wait for the writer, and on text they hold
// half the room they were given.
struct FreeBytes {
  void operator()(unsigned char* bytes) const;
};
using UnitBytes = std::unique_ptr<unsigned char[], FreeBytes>;
UnitBytes AllocateUnitBytes(std::size_t length);  // at least one byte; throws when out of memory

struct UnitOutput {
  UnitBytes owned;                // the unit's own bytes; empty when they lie in a batch's room
  unsigned char* data = nullptr;  // the bytes to write: in `owned`, or in the room given
  std::size_t length = 0;
  bool stored = false;  // `data` holds the file's own bytes
  std::uint32_t crc = 0;
  std::uint64_t inputLength = 0;  // bytes read from the file
  std::string error;              // empty on success
  bool checkFailed = false;       // the error is a failed check of the deflated data
};

// Test hook: units read from a file whose name ends in `name` get one byte of their
// deflated data flipped before the check, as a faulty compressor would leave them.
// Empty (the default) breaks nothing.
void BreakDeflateUnitsForTesting(const std::string& name);

// How a chunk's bytes go into the entry. The first chunk decides for the whole file: when
// deflate does not shrink it (or, as for a whole file, samples of it), the file is taken
// for data that does not compress (random, already compressed) and every chunk is stored
// as it is, so that the entry's method is "Stored" and the entry no larger than the file;
// otherwise every chunk is deflated.
enum class ChunkStorage {
  Deflate,
  DeflateUnlessLarger,  // the first chunk: its own bytes when deflate does not shrink them
  Store,
};

// One per worker thread: it keeps the thread's libdeflate compressor.
//
// Above the normal level (-ex), deflate's near-optimal parsing loses to the normal level's
// on some inputs (small texts above all, where its block costs are guessed from little
// data): so the normal level deflates each unit too, the smaller result is kept, and the
// normal level decides whether a unit is stored, as its trial does. No entry is then larger
// than at the normal level.
class UnitCompressor {
 public:
  explicit UnitCompressor(int level);
  ~UnitCompressor();
  UnitCompressor(const UnitCompressor&) = delete;
  UnitCompressor& operator=(const UnitCompressor&) = delete;

  // Reads at most `size` bytes (the size the scan saw) of the list's file and compresses them.
  UnitOutput WholeFile(const FileList& files, std::size_t file, std::uint64_t size);
  // The same for a small file of a batch, whose bytes go into `room` (at least `size`
  // bytes, which the output never passes): the files of a batch share one allocation, read
  // through one buffer that the compressor keeps.
  UnitOutput WholeFileInto(const FileList& files, std::size_t file, std::uint64_t size,
                           unsigned char* room);
  // One chunk of a large file: `length` bytes at `offset`; `last` finishes the stream. A
  // first chunk (DeflateUnlessLarger) calls `decided` as soon as its trial has looked at
  // it, with whether the file is to be stored: so far, as its full deflate may still find
  // that it does not shrink.
  UnitOutput Chunk(const FileList& files, std::size_t file, std::uint64_t offset,
                   std::uint64_t length, bool last, ChunkStorage storage,
                   const std::function<void(bool stored)>& decided = {});

 private:
  // Fails the unit when its deflated data does not give back the bytes read.
  bool CheckInflates(UnitOutput& output, unsigned char* scratch);
  // The bytes read, deflated into `out` (room for one byte less than them) and checked
  // when deflate shrinks them; otherwise stored, with nothing written to `out`.
  UnitOutput DeflateWhole(const FileList& files, std::size_t file, unsigned char* input,
                          std::size_t length, unsigned char* out);

  // Deflates `length` bytes into `out` (room for `room` bytes): at the level, and above
  // the normal level also at that, keeping the smaller; 0 when neither fits. When
  // `joinable`, the result is made to go on (see MakeJoinable) before the two are compared,
  // and `closingBit` tells its closing bit. `normalLength` gets the normal level's raw
  // length (0 when it did not fit).
  std::size_t Deflate(const unsigned char* input, std::size_t length, unsigned char* out,
                      std::size_t room, bool joinable, std::uint64_t& closingBit,
                      std::size_t& normalLength);
  // The compressor whose trial decides whether a unit is stored: the normal level's when
  // this one's is above it.
  libdeflate_compressor* Judge() const { return normal_ != nullptr ? normal_ : compressor_; }
  int level_;
  DirectoryCache directories_;  // files of one directory follow each other
  UnitBytes input_;             // WholeFileInto's, kept from file to file
  std::size_t inputCapacity_ = 0;
  static constexpr std::size_t kKeptInput = std::size_t{256} * 1024;
  libdeflate_compressor* compressor_ = nullptr;
  libdeflate_compressor* normal_ = nullptr;  // above the normal level only
  libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace bakrun::pkzip
