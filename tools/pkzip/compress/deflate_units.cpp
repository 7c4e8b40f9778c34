#include "pkzip/compress/deflate_units.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "pkzip/base/file_list.h"
#include "pkzip/base/host_files.h"
#include "pkzip/compress/deflate_trial.h"
#include "pkzip/compress/levels.h"

namespace bakrun::pkzip {
namespace {

// Bytes that joining adds to a chunk: at most one byte for the stored block's header
// bits, then its LEN and NLEN.
constexpr std::size_t kJoinBytes = 5;

UnitBytes Allocate(std::size_t length) {
  void* bytes = std::malloc(std::max<std::size_t>(length, 1));
  if (bytes == nullptr) throw std::bad_alloc();
  return UnitBytes(static_cast<unsigned char*>(bytes));
}

// glibc shrinks in place: a heap chunk is split, a mapped one remapped; nothing is copied.
void ShrinkTo(UnitBytes& bytes, std::size_t length) {
  void* shrunk = std::realloc(bytes.get(), std::max<std::size_t>(length, 1));
  if (shrunk == nullptr) return;  // the larger buffer stays valid
  (void)bytes.release();
  bytes.reset(static_cast<unsigned char*>(shrunk));
}

UnitOutput Failed(std::string message) {
  UnitOutput output;
  output.error = std::move(message);
  return output;
}

// Turns a complete raw deflate stream into one that continues: the final bit of its last
// block is cleared and an empty stored block is appended after that block. `data` has
// room for kJoinBytes more; returns the new length, or 0 when the stream is broken.
// `closingBit` tells where the appended block's final bit lies (it is 0).
std::size_t MakeJoinable(unsigned char* data, std::size_t length, std::uint64_t& closingBit) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return 0;
  stream.next_in = data;
  stream.avail_in = static_cast<uInt>(length);
  unsigned char scratch[64 * 1024];
  // Bit positions, least significant bit first. inflate stops after every end-of-block
  // code (data_type & 128) and tells whether that block was the last (data_type & 64);
  // at the stream's end it no longer tells the unused bits, so the end is taken there.
  std::uint64_t lastBlockStart = 0;
  std::optional<std::uint64_t> end;
  for (;;) {
    stream.next_out = scratch;
    stream.avail_out = sizeof scratch;
    int status = inflate(&stream, Z_BLOCK);
    std::uint64_t position = (length - stream.avail_in) * 8 - (stream.data_type & 7);
    if (status == Z_STREAM_END) {
      if (!end) end = position;  // byte-aligned, past the zero padding: still right
      break;
    }
    if (status != Z_OK) {
      inflateEnd(&stream);
      return 0;
    }
    if ((stream.data_type & 128) != 0) {
      if ((stream.data_type & 64) != 0)
        end = position;
      else
        lastBlockStart = position;
    }
  }
  inflateEnd(&stream);
  data[lastBlockStart / 8] &= static_cast<unsigned char>(~(1u << (lastBlockStart % 8)));
  // The stored block's three header bits are zero (not final, type 0), as is the padding
  // up to the byte boundary; then LEN 0 and NLEN 0xFFFF.
  std::size_t byte = *end / 8;
  unsigned keep = *end % 8;
  data[byte] = keep == 0 ? 0 : static_cast<unsigned char>(data[byte] & ((1u << keep) - 1));
  std::size_t joined = (*end + 3 + 7) / 8;
  if (joined > byte + 1) data[byte + 1] = 0;
  data[joined] = 0x00;
  data[joined + 1] = 0x00;
  data[joined + 2] = 0xFF;
  data[joined + 3] = 0xFF;
  closingBit = *end;
  return joined + 4;
}

std::atomic<bool> testBreakSet{false};
std::mutex testBreakMutex;
std::string testBreakName;

void BreakForTesting(const FileList& files, std::size_t file, UnitOutput& output) {
  if (!testBreakSet.load(std::memory_order_relaxed)) return;
  const std::string name = files.HostPath(file);
  std::lock_guard lock(testBreakMutex);
  if (testBreakName.empty() || output.stored || output.length == 0) return;
  if (name.size() < testBreakName.size() ||
      name.compare(name.size() - testBreakName.size(), testBreakName.size(), testBreakName) != 0)
    return;
  output.data[output.length / 2] ^= 0x5A;
}

UnitOutput CheckFailed(const std::string& why) {
  UnitOutput output =
      Failed("its deflated data does not inflate back to the bytes read (" + why + ")");
  output.checkFailed = true;
  return output;
}

}  // namespace

void FreeBytes::operator()(unsigned char* bytes) const {
  std::free(bytes);
}

void BreakDeflateUnitsForTesting(const std::string& name) {
  std::lock_guard lock(testBreakMutex);
  testBreakName = name;
  testBreakSet = !name.empty();
}

UnitCompressor::UnitCompressor(int level) : level_(level) {
  if (level_ != kLevelStore) {
    compressor_ = libdeflate_alloc_compressor(level_);
    decompressor_ = libdeflate_alloc_decompressor();
  }
}

UnitCompressor::~UnitCompressor() {
  libdeflate_free_compressor(compressor_);
  libdeflate_free_decompressor(decompressor_);
}

bool UnitCompressor::CheckInflates(UnitOutput& output, unsigned char* scratch) {
  const std::size_t expected = output.inputLength;
  std::size_t produced = 0;
  std::optional<std::string> broken;
  // One whole stream: libdeflate inflates it into the room of exactly the bytes read.
  std::size_t used = 0;
  libdeflate_result result = libdeflate_deflate_decompress_ex(
      decompressor_, output.data.get(), output.length, scratch, expected, &used, &produced);
  if (result != LIBDEFLATE_SUCCESS)
    broken = "broken deflate data";
  else if (used != output.length)
    broken = "bytes after the data";
  if (!broken && produced != expected) broken = "wrong length";
  if (!broken && libdeflate_crc32(0, scratch, produced) != output.crc) broken = "wrong CRC";
  if (!broken) return true;
  output = CheckFailed(*broken);
  return false;
}

UnitOutput UnitCompressor::WholeFile(const FileList& files, std::size_t source,
                                     std::uint64_t size) {
  auto file = files.Open(source, directories_);
  if (!file) return Failed(file.error());
  auto input = Allocate(size);
  auto read = file->ReadAt(0, input.get(), size);
  if (!read) return Failed(read.error());
  std::size_t length = *read;

  UnitOutput output;
  output.inputLength = length;
  output.crc = libdeflate_crc32(0, input.get(), length);
  if (compressor_ != nullptr && length > 1 &&
      !DeflateTrialFindsNoGain(compressor_, input.get(), length)) {
    // Only a result shorter than the file is worth keeping, so that is all the room given.
    auto compressed = Allocate(length - 1);
    std::size_t n =
        libdeflate_deflate_compress(compressor_, input.get(), length, compressed.get(), length - 1);
    if (n > 0) {
      ShrinkTo(compressed, n);
      output.data = std::move(compressed);
      output.length = n;
      BreakForTesting(files, source, output);
      CheckInflates(output, input.get());
      return output;
    }
  }
  output.data = std::move(input);
  output.length = length;
  output.stored = true;
  return output;
}

UnitOutput UnitCompressor::Chunk(const FileList& files, std::size_t source, std::uint64_t offset,
                                 std::uint64_t length, bool last, ChunkStorage storage,
                                 const std::function<void(bool stored)>& decided) {
  auto file = files.Open(source, directories_);
  if (!file) return Failed(file.error());
  auto input = Allocate(length);
  auto read = file->ReadAt(offset, input.get(), length);
  if (!read) return Failed(read.error());
  std::size_t chunkLength = *read;  // shorter only when the file shrank under us

  UnitOutput output;
  output.inputLength = chunkLength;
  output.crc = libdeflate_crc32(0, input.get(), chunkLength);
  auto storeAsItIs = [&] {
    output.data = std::move(input);
    output.length = chunkLength;
    output.stored = true;
    return std::move(output);
  };
  if (compressor_ == nullptr || storage == ChunkStorage::Store) return storeAsItIs();
  if (storage == ChunkStorage::DeflateUnlessLarger) {
    const bool noGain = DeflateTrialFindsNoGain(compressor_, input.get(), chunkLength);
    if (decided) decided(noGain);
    if (noGain) return storeAsItIs();
  }
  std::size_t capacity = libdeflate_deflate_compress_bound(compressor_, chunkLength) + kJoinBytes;
  output.data = Allocate(capacity);
  output.length = libdeflate_deflate_compress(compressor_, input.get(), chunkLength,
                                              output.data.get(), capacity - kJoinBytes);
  if (output.length == 0) return Failed("deflate failed");
  if (storage == ChunkStorage::DeflateUnlessLarger && output.length >= chunkLength) {
    return storeAsItIs();
  }
  std::uint64_t closingBit = 0;
  if (!last) {
    output.length = MakeJoinable(output.data.get(), output.length, closingBit);
    if (output.length == 0) return Failed("deflate gave a stream that does not decode");
  }
  ShrinkTo(output.data, output.length);
  BreakForTesting(files, source, output);
  // A chunk that goes on is checked as the joined bytes stand, with its closing empty
  // block marked final for the check only: so one inflate pass covers the join too.
  const auto closing = static_cast<unsigned char>(1u << (closingBit % 8));
  if (!last) output.data[closingBit / 8] |= closing;
  if (CheckInflates(output, input.get()) && !last) output.data[closingBit / 8] &= ~closing;
  return output;
}

}  // namespace bakrun::pkzip
