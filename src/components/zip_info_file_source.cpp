/*
 * Feeds a file to libzip through a callback source that keeps a single block in memory. libzip
 * calls Dispatch, which hands each command to the CachedFile behind the state pointer; seeks and
 * reads share one position, and failures are kept in one error object for libzip to fetch. Open
 * must succeed before any command, because it fixes the size that bounds every seek and read.
 */
#include "components/zip_info_file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace bakrun::components {

namespace {

constexpr std::uint64_t kBlockSize = 64 * 1024;

class CachedFile {
 public:
  bool Open(const std::filesystem::path& file) {
    // Unbuffered: the block cache is the buffer, and large reads go straight to the caller.
    in_.rdbuf()->pubsetbuf(nullptr, 0);
    in_.open(file, std::ios::binary);
    if (!in_) return false;
    in_.seekg(0, std::ios::end);
    auto end = in_.tellg();
    if (end < 0) return false;
    size_ = static_cast<std::uint64_t>(end);
    return true;
  }

  zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return Read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = size_;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_SEEK: {
        zip_int64_t to = zip_source_seek_compute_offset(position_, size_, data, length, &error_);
        if (to < 0) return -1;
        position_ = static_cast<std::uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(position_);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  ~CachedFile() { zip_error_fini(&error_); }

 private:
  zip_int64_t Read(char* out, std::uint64_t length) {
    // Clamps to what is left, so a read at the end returns 0, and the test keeps the unsigned
    // subtraction from wrapping.
    length = std::min(length, position_ < size_ ? size_ - position_ : 0);
    std::uint64_t done = 0;
    while (done < length) {
      std::uint64_t at = position_ + done;
      std::uint64_t want = length - done;
      // For example, 200000 bytes at position 60000 of a large file: 5536 come from cached block
      // 0, 131072 go directly from 65536, and the last 63392 come from the block at 196608.
      if (at % kBlockSize == 0 && want >= kBlockSize) {
        // Whole blocks go straight to the caller, past the cache.
        std::uint64_t direct = want - want % kBlockSize;
        if (!ReadFile(at, out + done, direct)) return -1;
        done += direct;
        continue;
      }
      std::uint64_t block = at - at % kBlockSize;
      // The empty test matters at the start: blockStart_ is 0 then, and would pass for a loaded
      // block 0.
      if (block != blockStart_ || blockBytes_.empty()) {
        std::uint64_t blockLength = std::min(kBlockSize, size_ - block);
        blockBytes_.resize(blockLength);
        blockStart_ = block;
        if (!ReadFile(block, blockBytes_.data(), blockLength)) {
          // blockStart_ already names the new block, so emptying the bytes is what stops a later
          // read from taking them as valid.
          blockBytes_.clear();
          return -1;
        }
      }
      std::uint64_t from = at - block;
      std::uint64_t n = std::min<std::uint64_t>(want, blockBytes_.size() - from);
      std::memcpy(out + done, blockBytes_.data() + from, n);
      done += n;
    }
    // Moves only once everything was read; a failed read leaves the position where it was.
    position_ += done;
    return static_cast<zip_int64_t>(done);
  }

  bool ReadFile(std::uint64_t at, char* out, std::uint64_t length) {
    // A failed read leaves the stream's error bits set, and without clearing them every later read
    // would fail too.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    // A short read counts as a failure, as when the file shrank after Open measured it.
    if (in_.read(out, static_cast<std::streamsize>(length))) return true;
    zip_error_set(&error_, ZIP_ER_READ, errno);
    return false;
  }

  std::ifstream in_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t blockStart_ = 0;
  std::vector<char> blockBytes_;
  zip_error_t error_ = [] {
    zip_error_t e;
    zip_error_init(&e);
    return e;
  }();
};

zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<CachedFile*>(state)->Command(data, length, command);
}

}  // namespace

zip_source_t* CreateCachedFileSource(const std::filesystem::path& file, zip_error_t* error) {
  auto cached = std::make_unique<CachedFile>();
  if (!cached->Open(file)) {
    zip_error_set(error, ZIP_ER_OPEN, errno);
    return nullptr;
  }
  zip_source_t* source = zip_source_function_create(Dispatch, cached.get(), error);
  // On failure cached still owns the object and deletes it on return.
  if (source != nullptr) cached.release();  // the source frees it with ZIP_SOURCE_FREE
  return source;
}

}  // namespace bakrun::components
