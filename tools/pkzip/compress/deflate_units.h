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

struct UnitOutput {
  UnitBytes data;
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
class UnitCompressor {
 public:
  explicit UnitCompressor(int level);
  ~UnitCompressor();
  UnitCompressor(const UnitCompressor&) = delete;
  UnitCompressor& operator=(const UnitCompressor&) = delete;

  // Reads at most `size` bytes (the size the scan saw) of the list's file and compresses them.
  UnitOutput WholeFile(const FileList& files, std::size_t file, std::uint64_t size);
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

  int level_;
  DirectoryCache directories_;  // files of one directory follow each other
  libdeflate_compressor* compressor_ = nullptr;
  libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace bakrun::pkzip
