#pragma once
// An archive opened for restoring and testing, on libzip: its entries with what a
// restore needs to know of each, and their data, checked on the way. libzip reads the
// directory and inflates; this layer makes sure that what comes out is what the entry
// states: never more bytes than its stated size (libzip hands on whatever a deflate
// stream holds), exactly that size, and the stated CRC-32.

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bakrun::pkzip {

enum class EntryKind { File, Directory, SymbolicLink, Other };

struct ArchivedEntry {
  std::uint64_t index = 0;
  // The stored name: its bytes as they are, except that a name of an archive made on DOS
  // without the UTF-8 flag is read as code page 437 and given as UTF-8.
  std::string name;
  std::uint64_t size = 0;  // as stated
  std::uint32_t crc = 0;
  int method = 0;
  bool encrypted = false;
  std::time_t mtime = 0;  // the stored DOS time, in local time
  // The Unix mode (type and permission bits) when the archive carries one.
  std::optional<std::uint32_t> unixMode;
  EntryKind kind = EntryKind::File;
  std::string problem;  // why the entry's directory record cannot be used; empty when it can
};

// What a piece of data is handed to; a failure stops the reading.
using DataSink = std::function<platform::Status(const char* bytes, std::size_t length)>;

class ArchiveReader {
 public:
  static platform::Result<ArchiveReader> Open(const std::filesystem::path& hostPath);
  ArchiveReader(ArchiveReader&& other) noexcept : zip_(other.zip_) { other.zip_ = nullptr; }
  ArchiveReader& operator=(ArchiveReader&&) = delete;
  ~ArchiveReader();

  std::vector<ArchivedEntry> Entries() const;

  // Whether libzip can expand data stored with this method.
  static bool MethodSupported(int method);

  // Reads the entry's data and hands it on piece by piece. Fails naming the fault when the
  // data cannot be read, when it holds more or fewer bytes than the stated size (nothing
  // beyond that size is handed on), or when its CRC-32 is not the stated one.
  platform::Status ReadData(const ArchivedEntry& entry, const DataSink& sink) const;

 private:
  explicit ArchiveReader(zip_t* zip) : zip_(zip) {}
  zip_t* zip_ = nullptr;
};

}  // namespace bakrun::pkzip
