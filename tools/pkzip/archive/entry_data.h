#pragma once
// The data of an archive's entries read straight from its file, on any thread: libzip
// reads one entry at a time through one handle, and spends several seeks and reads on each
// local header. Here an entry whose place the survey of the central directory gave is
// read with positioned reads: its local header (whose name must be the entry's), then its
// data. An entry of known sizes up to kWholeEntry is read and inflated whole by libdeflate
// into a buffer of exactly its stated size; a larger one is inflated by zlib a piece at a
// time, so that memory stays bounded. Either way the checks are Archive::ReadData's: no
// more than the stated size is handed on, and the size and CRC-32 must be the stated ones.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pkzip/archive/archive.h"
#include "platform/status.h"

struct libdeflate_decompressor;

namespace bakrun::pkzip {

// One thread's buffers and inflater, kept from entry to entry.
class EntryScratch {
 public:
  EntryScratch();
  ~EntryScratch();
  EntryScratch(const EntryScratch&) = delete;
  EntryScratch& operator=(const EntryScratch&) = delete;

 private:
  friend class EntryDataReader;
  // Room for `length` bytes in one of the two buffers.
  char* Room(int which, std::size_t length);
  // Lets buffers grown for a large entry go, past what small entries need.
  void Trim();
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
  };
  Buffer buffers_[2];
  // Bytes of the archive read ahead of the entry they were read for: the entries a thread
  // takes mostly follow one another in the file, so one read serves many small ones.
  struct Window {
    std::unique_ptr<char[]> bytes;
    std::uint64_t start = 0;
    std::size_t length = 0;
  };
  Window window_;
  libdeflate_decompressor* inflater_ = nullptr;
};

class EntryDataReader {
 public:
  // Reads `length` bytes at `offset` of the archive's file; false when it cannot. Called
  // from any thread.
  using ReadAt = std::function<bool(std::uint64_t offset, char* into, std::size_t length)>;
  EntryDataReader(ReadAt read, std::uint64_t fileSize, std::vector<std::uint64_t> localHeaders);

  static constexpr std::size_t kWholeEntry = std::size_t{4} << 20;

  // Whether Read can take the entry: stored or deflated, not encrypted, its local header
  // known. The others are read by Archive::ReadData.
  bool CanRead(const StoredEntry& entry) const;
  // As Archive::ReadData: the entry's data to `sink` piece by piece (a whole entry in one
  // piece, and only once it checked out), with the same checks. `scratch` is the calling
  // thread's. Nullopt, before anything was handed on, when the entry's local header is not
  // the one its directory record names (another name): Archive::ReadData reads it then,
  // as libzip finds it.
  std::optional<platform::Status> Read(const StoredEntry& entry, EntryScratch& scratch,
                                       const DataSink& sink) const;

 private:
  struct Located {
    std::uint64_t dataStart = 0;
    const char* data = nullptr;  // the data itself when the first read took it along
  };
  // The entry's local header, read with `along` bytes after it (at most to the file's end).
  std::optional<platform::Result<Located>> Locate(const StoredEntry& entry, std::size_t along,
                                                  EntryScratch& scratch) const;
  platform::Status ReadWhole(const StoredEntry& entry, const Located& at, EntryScratch& scratch,
                             const DataSink& sink) const;
  platform::Status ReadStreamed(const StoredEntry& entry, const Located& at, EntryScratch& scratch,
                                const DataSink& sink) const;

  ReadAt read_;
  std::uint64_t fileSize_ = 0;
  std::vector<std::uint64_t> localHeaders_;  // by entry index; those past its end not known
};

}  // namespace bakrun::pkzip
