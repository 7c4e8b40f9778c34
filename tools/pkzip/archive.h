#pragma once
// The archive on libzip: its stored entries, and the changes of one run. Nothing reaches
// the archive's file before Close(): libzip writes a temporary file beside it and renames
// it over the old one at the end, so a failed or interrupted run leaves the old archive
// as it was. Whatever is not closed is discarded.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/status.h"

namespace bakrun::pkzip {

struct StoredEntry {
  std::uint64_t index = 0;
  std::string name;  // the stored bytes, as libzip reads them without conversion
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  std::uint32_t dosTimestamp = 0;  // see dos_time.h
};

// The owner and mode of the archive file that a run replaces, given back to the new file.
struct ReplacedFile {
  bool exists = false;
  unsigned uid = 0, gid = 0, mode = 0;
};

class Archive {
 public:
  // Opens an existing archive; with `create` a missing one is started empty. A symbolic
  // link is followed, so that the file it names is updated and the link stays; a
  // read-only archive is refused, as DOS refuses to write it.
  static platform::Result<Archive> Open(const std::filesystem::path& hostPath, bool create);
  Archive(Archive&& other) noexcept
      : zip_(other.zip_), path_(std::move(other.path_)), replaced_(other.replaced_) {
    other.zip_ = nullptr;
  }
  Archive& operator=(Archive&&) = delete;
  ~Archive() { Discard(); }

  std::vector<StoredEntry> Entries() const;

  // Adds an entry and returns its index. libzip owns the source from then on; on failure
  // the source is freed here.
  platform::Result<std::uint64_t> Add(const std::string& name, zip_source_t* source);
  platform::Status Replace(std::uint64_t index, const std::string& name, zip_source_t* source);
  platform::Status Delete(std::uint64_t index);
  // Records the host's permission bits, so that unzip restores them.
  platform::Status SetHostPermissions(std::uint64_t index, std::uint32_t permissions);

  // A data source that libzip calls back, for Add and Replace.
  zip_source_t* NewSource(zip_source_callback callback, void* userData);

  // Writes the archive when anything changed; an archive left without entries is removed.
  // On failure the old archive stays and no temporary file is left behind.
  platform::Status Close();
  void Discard();

 private:
  Archive(zip_t* zip, std::filesystem::path path, ReplacedFile replaced)
      : zip_(zip), path_(std::move(path)), replaced_(replaced) {}
  platform::Status Failure(const std::string& what) const;
  void KeepOwnerAndMode() const;
  zip_t* zip_ = nullptr;
  std::filesystem::path path_;  // the archive's file, past any symbolic link
  ReplacedFile replaced_;
};

}  // namespace bakrun::pkzip
