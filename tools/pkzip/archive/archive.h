#pragma once
// The archive on libzip: its stored entries, and the changes of one run. Nothing reaches
// the archive's file before Close(): libzip writes a temporary file beside it and renames
// it over the old one at the end, so a failed or interrupted run leaves the old archive
// as it was. Whatever is not closed is discarded.

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkzip/archive/archive_lock.h"
#include "pkzip/archive/checked_mark.h"
#include "pkzip/archive/entry_summary.h"
#include "platform/status.h"

namespace bakrun::components {
struct ZipSurvey;  // components/zip_survey.h
}

namespace bakrun::pkzip {

struct ArchiveFileExchange;  // archive_file.h
class EntryDataReader;       // entry_data.h

// All that a restore, a listing or a deletion asks of an entry.
struct StoredEntry : EntrySummary {
  std::string name;       // the stored bytes, as libzip reads them without conversion
  std::time_t mtime = 0;  // the same DOS time as libzip reads it, in local time
  int method = 0;         // ZIP's compression method code
  bool encrypted = false;
  std::optional<std::uint32_t> unixMode;  // type and permission bits, when the archive has them
};

// What a piece of an entry's data is handed to; a failure stops the reading.
using DataSink = std::function<platform::Status(const char* bytes, std::size_t length)>;

// An entry that no run may carry into a new archive as it stands: its record is damaged,
// or its sizes are impossible (impossible_sizes.h).
struct BrokenEntry {
  std::uint64_t index = 0;
  std::string name;
  std::string why;
};

// The owner and mode of the archive file that a run replaces, given back to the new file.
struct ReplacedFile {
  bool exists = false;
  unsigned uid = 0, gid = 0, mode = 0;
};

// An archive's file made ready for a run that may write it, before anything reads it. A
// symbolic link is followed, so that the file it names is updated and the link stays; a
// read-only archive is refused, as DOS refuses to write it. The archive's directory is
// locked until the access, or the Archive opened with it, is gone, and the temporary
// files of killed runs there are removed (archive_lock.h); `waiting` is called once when
// another run holds the lock.
struct ArchiveAccess {
  static platform::Result<ArchiveAccess> Take(const std::filesystem::path& hostPath,
                                              const std::function<void()>& waiting = {});
  std::filesystem::path path;  // the archive's file, past any symbolic link
  ReplacedFile replaced;
  ArchiveLock lock;
};

class Archive {
 public:
  // Opens an existing archive; with `create` a missing one is started empty.
  static platform::Result<Archive> Open(ArchiveAccess access, bool create);
  static platform::Result<Archive> Open(const std::filesystem::path& hostPath, bool create,
                                        const std::function<void()>& waiting = {});
  // Opens an existing archive to read it only, as a restore does. The file is read through
  // one descriptor from the survey of its central directory (zip_survey.h) on: an archive
  // whose entries overlap (a ZIP bomb) is refused as unsafe before any data is read.
  static platform::Result<Archive> OpenForReading(const std::filesystem::path& hostPath);
  Archive(Archive&& other) noexcept
      : lock_(std::move(other.lock_)),
        zip_(other.zip_),
        path_(std::move(other.path_)),
        replaced_(other.replaced_),
        exchange_(std::move(other.exchange_)),
        namesWithNul_(std::move(other.namesWithNul_)),
        survey_(std::move(other.survey_)),
        dataReader_(std::move(other.dataReader_)),
        commentSet_(other.commentSet_) {
    other.zip_ = nullptr;
  }
  Archive& operator=(Archive&&) = delete;
  ~Archive() { Discard(); }

  // The entries whose directory records libzip can read; `unreadable`, when given, gets
  // a message for each of the others. Read for a restore, a name with a NUL byte is its
  // stored bytes (libzip reads a space in its place).
  std::vector<StoredEntry> Entries(std::vector<std::string>* unreadable = nullptr) const;

  // The same entries in short, as an update needs them.
  std::vector<EntrySummary> Summaries() const;
  // The entries that an update must leave out (and say so): libzip would carry them into
  // the new archive as they stand, and the archive would be broken again.
  std::vector<BrokenEntry> BrokenEntries() const;
  // An entry's stored name as libzip keeps it: valid until the entry is changed.
  const char* StoredName(std::uint64_t index) const;

  // Whether libzip can expand data stored with this method.
  static bool MethodSupported(int method);
  // Reads an entry's data and hands it on piece by piece. Fails naming the fault when the
  // data cannot be read, when it holds more or fewer bytes than the stated size (nothing
  // beyond that size is handed on: libzip would hand on whatever a deflate stream holds),
  // or when its CRC-32 is not the stated one.
  platform::Status ReadData(const StoredEntry& entry, const DataSink& sink) const;
  // Of an archive opened for reading: the reader of its entries' data on any thread, as
  // long as the archive is open (nullptr when its directory was not surveyed).
  const EntryDataReader* DataReader() const { return dataReader_.get(); }

  // Adds an entry and returns its index. libzip owns the source from then on; on failure
  // the source is freed here.
  platform::Result<std::uint64_t> Add(const std::string& name, zip_source_t* source);
  platform::Status Replace(std::uint64_t index, const std::string& name, zip_source_t* source);
  platform::Status Delete(std::uint64_t index);
  // Records the host's file type and permission bits (a st_mode), made by Unix, so that
  // unzip restores them: a regular file with its permissions, a link as a link.
  platform::Status SetUnixMode(std::uint64_t index, std::uint32_t mode);
  // The entry's data is stored as it is, never deflated by libzip.
  platform::Status StoreUncompressed(std::uint64_t index);

  // What is wrong with the end of the archive's file, in words for the user; empty when
  // nothing is. Its central directory is whole, and every entry is read from it; an entry
  // whose record is damaged is among the unreadable ones.
  std::string DamagedEnd() const;
  // The length the end record states for a comment that is cut short; nullopt otherwise.
  std::optional<std::size_t> StatedCommentLength() const;

  // The archive's comment, as stored (of a damaged end: as far as it survives; empty when
  // it has none), and a new one.
  std::string Comment() const;
  platform::Status SetComment(const std::string& comment);

  // The archive file as libzip read it (nullopt when it started empty), and the number of
  // entries it held: what tells whether it is the file that a run planned from.
  std::optional<FileStamp> OpenedStamp() const;
  std::uint64_t Count() const;
  // The archive's file, past any symbolic link.
  const std::filesystem::path& Path() const { return path_; }

  // The checked mark on the archive file as it was opened, when it has one that counts.
  std::optional<CheckedMark> FoundMark() const;
  // The run compared every file it covers with the archive and met no problem: Close
  // leaves the mark on the archive, on the new file it writes or, when nothing changed, on
  // the file as it was opened, if that is still the one in place.
  void LeaveMark(const CheckedMark& mark);

  // A data source that libzip calls back, for Add and Replace.
  zip_source_t* NewSource(zip_source_callback callback, void* userData);

  // Writes the archive when anything changed, and always when its end was damaged (then
  // with the comment a run set, or what survives of the old one); an archive left without
  // entries is removed. On failure the old archive stays and no temporary file is left
  // behind.
  platform::Status Close();
  void Discard();

 private:
  Archive(zip_t* zip, std::filesystem::path path, ReplacedFile replaced, ArchiveLock lock = {})
      : lock_(std::move(lock)), zip_(zip), path_(std::move(path)), replaced_(replaced) {}
  platform::Status Failure(const std::string& what) const;
  void KeepOwnerAndMode() const;
  void MarkUnchangedFile() const;
  ArchiveLock lock_;  // first in, last out: held until the archive is written or discarded
  zip_t* zip_ = nullptr;
  std::filesystem::path path_;  // the archive's file, past any symbolic link
  ReplacedFile replaced_;
  // Stored names with a NUL byte, by entry index, of the entries this run leaves as they
  // are: libzip would write them with spaces, so Close() has the archive file put them
  // back (central_names.h).
  void FindNamesWithNul();
  std::shared_ptr<ArchiveFileExchange> exchange_;
  std::map<std::uint64_t, std::string> namesWithNul_;
  // What the survey of the archive's file found, when it was read through one.
  std::shared_ptr<const components::ZipSurvey> survey_;
  std::shared_ptr<const EntryDataReader> dataReader_;
  bool commentSet_ = false;  // by this run
};

}  // namespace bakrun::pkzip
