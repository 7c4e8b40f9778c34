/*
 * Reads and rewrites ZIP archives through libzip, by two routes. Open locks the archive's
 * directory, notes the old file's facts and lets libzip read through a source that shares an
 * exchange object with the Archive; through it the Archive later passes on comment bytes, names
 * and a mark that libzip itself can't write. OpenForReading surveys the file first and takes
 * neither lock nor exchange. Changes gather in the handle and the exchange until Close has them
 * written or Discard drops the handle. After either, zip_ is null, and the calls that hand it to
 * libzip are over.
 */
#include "pkzip/archive/archive.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "components/zip_survey.h"
#include "pkzip/archive/archive_file.h"
#include "pkzip/archive/descriptor_bytes.h"
#include "pkzip/archive/entry_data.h"
#include "pkzip/archive/impossible_sizes.h"
#include "pkzip/base/dos_time.h"
#include "pkzip/base/host_files.h"
#include "platform/dos_files.h"

namespace bakrun::pkzip {
namespace {

using platform::Result;
using platform::Status;

// libzip asks this while it copies entries, so a signal also stops the copying of entries
// that are kept as they are.
int CancelOnInterrupt(zip_t*, void*) {
  return Interrupted() ? 1 : 0;
}

}  // namespace

// The order matters. The link is resolved first, because the lock belongs to the directory of the
// real file: for /a/x.zip linking to /b/x.zip, /b is locked. Leftovers are removed only under the
// lock, and the file's facts are read after it, so that they are not those of a file that another
// run holding the lock is about to replace.
Result<ArchiveAccess> ArchiveAccess::Take(const std::filesystem::path& hostPath,
                                          const std::function<void()>& waiting) {
  std::error_code ec;
  std::filesystem::path path = hostPath;
  if (std::filesystem::is_symlink(hostPath, ec)) {
    path = std::filesystem::weakly_canonical(hostPath, ec);
    if (ec) return Status::Fail("Can't follow the link: " + ec.message());
  }
  auto lock = ArchiveLock::Take(path.parent_path(), waiting);
  if (!lock) return lock.status();
  lock->RemoveLeftovers();
  ReplacedFile replaced;
  struct stat old {};
  // A missing file is no error here: replaced.exists stays false, and whether an archive may be
  // started is decided by `create` in Open.
  if (::stat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return Status::Fail("it is not a regular file");
    if (platform::IsReadOnlyFile(old)) return Status::Fail("it is read-only");
    replaced = {true, old.st_uid, old.st_gid, static_cast<unsigned>(old.st_mode & 07777)};
  }
  // The lock moves along with the access, and from there into the Archive, so there is no moment
  // between check and write at which it is free.
  return ArchiveAccess{std::move(path), replaced, std::move(*lock)};
}

Result<Archive> Archive::Open(const std::filesystem::path& hostPath, bool create,
                              const std::function<void()>& waiting) {
  auto access = ArchiveAccess::Take(hostPath, waiting);
  if (!access) return access.status();
  return Open(std::move(*access), create);
}

Result<Archive> Archive::Open(ArchiveAccess access, bool create) {
  // A reference into access, so it must not be used after access.path is moved into the Archive
  // below.
  const std::filesystem::path& path = access.path;
  // Shared by the file source and the Archive: the source reports its refusal, survey and stamp
  // through it, and the Archive leaves its requests for the writing in it.
  auto exchange = std::make_shared<ArchiveFileExchange>();
  auto file = OpenArchiveFile(path, exchange);
  if (!file) return file.status();
  zip_error_t details;
  zip_error_init(&details);
  zip_t* zip = zip_open_from_source(*file, create ? ZIP_CREATE : 0, &details);
  if (zip == nullptr) {
    // A failed open leaves the source with the caller. The exchange's refusal, when there is one,
    // is preferred to libzip's general text.
    zip_source_free(*file);
    std::string text = exchange->refusal.empty() ? zip_error_strerror(&details) : exchange->refusal;
    zip_error_fini(&details);
    return Status::Fail(text);
  }
  zip_error_fini(&details);
  // libzip asks during zip_close; an answer of 1 makes that call fail, and Close then discards the
  // changes.
  zip_register_cancel_callback_with_state(zip, CancelOnInterrupt, nullptr, nullptr);
  Archive archive(zip, std::move(access.path), access.replaced, std::move(access.lock));
  // Copied before the exchange is moved away on the next line.
  archive.survey_ = exchange->survey;
  archive.exchange_ = std::move(exchange);
  archive.FindNamesWithNul();
  return archive;
}

// Fills namesWithNul_ for Close. It needs zip_ and path_ set, and must run before any change,
// while libzip's indexes still match the ordinals of the file's central directory.
void Archive::FindNamesWithNul() {
  int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // a new archive
  auto names = ReadCentralNames(fd, [](std::size_t, std::string_view name) {
    return name.find('\0') != std::string_view::npos;
  });
  ::close(fd);
  // Without the names the archive still opens; the map stays empty and Close has no names to
  // restore.
  if (!names) return;
  for (const CentralName& stored : *names) {
    // The file was opened a second time by its path, so each name is checked against libzip's own
    // reading. Stored bytes A, NUL, B count only if libzip has "A B" at that index; otherwise the
    // two don't speak of the same entry.
    const char* read = zip_get_name(zip_, stored.ordinal, ZIP_FL_ENC_RAW);
    if (read != nullptr && AsLibzipReadsIt(stored.name) == read)
      namesWithNul_[stored.ordinal] = stored.name;
  }
}

Result<Archive> Archive::OpenForReading(const std::filesystem::path& hostPath) {
  // Never blocks on a FIFO put in the archive's place: only a regular file is read.
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Status::Fail(LastErrorText());
  // Shared, because both the source for libzip and the data reader's callback read through it.
  auto file = std::make_shared<DescriptorBytes>(fd, true);
  struct stat facts {};
  // Asked of the descriptor, not the path, so the answer is about the very file that is read, even
  // if the path is given another file meanwhile.
  if (::fstat(fd, &facts) != 0) return Status::Fail(LastErrorText());
  if (!S_ISREG(facts.st_mode)) return Status::Fail("it is not a regular file");
  auto survey = std::make_shared<components::ZipSurvey>(components::SurveyZip(*file));
  if (!survey->unsafe.empty()) return Status::Fail("it is unsafe: " + survey->unsafe);
  zip_error_t details;
  zip_error_init(&details);
  zip_source_t* source = components::NewSurveyedSource(file, *survey, &details);
  // A null source has already put its reason in details, so both failures meet in the one branch
  // below. Only a source that was made, but not taken by libzip, is freed there.
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &details) : nullptr;
  if (zip == nullptr) {
    if (source != nullptr) zip_source_free(source);
    std::string text = zip_error_strerror(&details);
    zip_error_fini(&details);
    return Status::Fail(text);
  }
  zip_error_fini(&details);
  zip_register_cancel_callback_with_state(zip, CancelOnInterrupt, nullptr, nullptr);
  // Nothing is replaced and no lock is passed, and exchange_ stays null: OpenedStamp and FoundMark
  // give nullopt, and LeaveMark does nothing.
  Archive archive(zip, hostPath, ReplacedFile{});
  if (survey->directoryWhole) {
    // The callback holds its own share of the file, so the bytes stay readable for as long as the
    // reader lives. This comes before the survey is moved away, as it takes the local headers from
    // it.
    archive.dataReader_ = std::make_shared<EntryDataReader>(
        [file](std::uint64_t offset, char* into, std::size_t length) {
          return file->ReadAt(offset, into, length);
        },
        file->Size(), survey->localHeaders);
  }
  archive.survey_ = std::move(survey);
  return archive;
}

namespace {

// What libzip's directory record of an entry says, as Entries and Summaries take it.
struct EntryRecord {
  zip_uint64_t index = 0;
  // The stat and the name are only borrowed. The stat is a local of the loop that calls `take`, so
  // whatever must outlast the call has to be copied, as SummaryOf and Entries do.
  const zip_stat_t* stat = nullptr;
  const char* name = nullptr;
  std::optional<std::uint32_t> unixMode;
  EntryKind kind = EntryKind::File;
};

// Calls `take` for every entry whose directory record libzip can read and the survey found
// whole; `unreadable`, when given, gets a message for each of the others.
template <typename Take>
void ForEachReadableEntry(zip_t* zip, const components::ZipSurvey* survey,
                          std::vector<std::string>* unreadable, const Take& take) {
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    // The survey is asked before libzip, so a damaged entry is skipped with the survey's reason
    // even where libzip could read its record. Messages count from 1: index 0 is "Entry 1".
    if (const components::SurveyedEntry* damaged = survey ? survey->Damaged(index) : nullptr) {
      if (unreadable) {
        unreadable->push_back("Entry " + std::to_string(i + 1) + ", " + damaged->name +
                              ", is damaged: " + damaged->why);
      }
      continue;
    }
    zip_stat_t st;
    const char* name = nullptr;
    // The name is fetched only when the stat succeeded. An entry deleted in this run fails here
    // too, and so is passed over.
    if (zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &st) != 0 ||
        (name = zip_get_name(zip, index, ZIP_FL_ENC_RAW)) == nullptr) {
      if (unreadable)
        unreadable->push_back("Entry " + std::to_string(i + 1) + ": " + zip_strerror(zip));
      continue;
    }
    EntryRecord record{index, &st, name, std::nullopt, EntryKind::File};
    std::uint8_t system = ZIP_OPSYS_UNIX;
    std::uint32_t attributes = 0;
    // Unreadable attributes count as 0 and don't cost the entry its place in the listing.
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) attributes = 0;
    record.unixMode = UnixModeOf(system, attributes);
    record.kind = KindOf(name, record.unixMode, system, attributes);
    take(record);
  }
}

// Shared by Entries and Summaries so that both agree. A field libzip doesn't mark as valid keeps
// its default.
EntrySummary SummaryOf(const EntryRecord& record) {
  const zip_stat_t& st = *record.stat;
  EntrySummary summary;
  summary.index = record.index;
  if (st.valid & ZIP_STAT_SIZE) summary.size = st.size;
  if (st.valid & ZIP_STAT_COMP_SIZE) summary.compressedSize = st.comp_size;
  if (st.valid & ZIP_STAT_CRC) summary.crc = st.crc;
  if (st.valid & ZIP_STAT_MTIME) summary.dosTimestamp = DosTimestamp(st.mtime);
  summary.kind = record.kind;
  return summary;
}

std::size_t EntryCount(zip_t* zip) {
  // libzip can answer -1 for a count; converted to size_t unclamped, that would ask reserve for an
  // enormous size.
  return static_cast<std::size_t>(std::max<zip_int64_t>(zip_get_num_entries(zip, 0), 0));
}

}  // namespace

std::vector<StoredEntry> Archive::Entries(std::vector<std::string>* unreadable) const {
  std::vector<StoredEntry> entries;
  entries.reserve(EntryCount(zip_));
  ForEachReadableEntry(zip_, survey_.get(), unreadable, [&](const EntryRecord& record) {
    const zip_stat_t& st = *record.stat;
    StoredEntry entry;
    // Fills just the base part of the entry; the fields that StoredEntry adds follow one by one.
    static_cast<EntrySummary&>(entry) = SummaryOf(record);
    entry.name = record.name;
    if (st.valid & ZIP_STAT_MTIME) entry.mtime = st.mtime;
    if (st.valid & ZIP_STAT_COMP_METHOD) entry.method = st.comp_method;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
      entry.encrypted = st.encryption_method != ZIP_EM_NONE;
    entry.unixMode = record.unixMode;
    entries.push_back(std::move(entry));
  });
  // The stored bytes of names that libzip reads with spaces for their NUL bytes, where the
  // survey found them and libzip's reading of that entry is theirs.
  if (survey_) {
    for (const components::SurveyedEntry& stored : survey_->namesWithNul) {
      // Searched by index and not by position, as skipped entries shift the positions.
      auto entry = std::find_if(entries.begin(), entries.end(),
                                [&](const StoredEntry& e) { return e.index == stored.ordinal; });
      if (entry != entries.end() && entry->name == AsLibzipReadsIt(stored.name))
        entry->name = stored.name;
    }
  }
  return entries;
}

std::vector<EntrySummary> Archive::Summaries() const {
  std::vector<EntrySummary> summaries;
  summaries.reserve(EntryCount(zip_));
  ForEachReadableEntry(zip_, survey_.get(), nullptr,
                       [&](const EntryRecord& record) { summaries.push_back(SummaryOf(record)); });
  return summaries;
}

// Joins two kinds: records the survey found damaged, and readable ones with impossible sizes. No
// entry is listed twice, because ForEachReadableEntry passes over the damaged ones.
std::vector<BrokenEntry> Archive::BrokenEntries() const {
  std::vector<BrokenEntry> broken;
  if (survey_) {
    for (const components::SurveyedEntry& damaged : survey_->damagedEntries)
      broken.push_back({damaged.ordinal, damaged.name, "its record is damaged: " + damaged.why});
  }
  // The size that stated sizes are measured against: the survey's when there is one, else that of
  // the file as it was opened.
  std::uint64_t archiveSize = 0;
  if (survey_) {
    archiveSize = survey_->fileSize;
  } else if (auto opened = OpenedStamp()) {
    archiveSize = opened->size;
  } else {
    return broken;  // a new archive
  }
  // The sum of the sizes accepted so far. An impossible size is not added, so it doesn't weigh on
  // the entries after it: with 10, an impossible one and 20, the total goes 10, 10, 30.
  std::uint64_t total = 0;
  ForEachReadableEntry(zip_, survey_.get(), nullptr, [&](const EntryRecord& record) {
    const zip_stat_t& st = *record.stat;
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) return;
    if (auto impossible = ImpossibleSizes(st.size, st.comp_size, archiveSize, total))
      broken.push_back({record.index, record.name, *impossible});
    else
      total += st.size;
  });
  // The damaged entries were put in first, so sorting brings both kinds into index order.
  std::sort(broken.begin(), broken.end(),
            [](const BrokenEntry& a, const BrokenEntry& b) { return a.index < b.index; });
  return broken;
}

const char* Archive::StoredName(std::uint64_t index) const {
  const char* name = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
  // A deleted entry has no name; callers get an empty string and never a null pointer.
  return name == nullptr ? "" : name;
}

bool Archive::MethodSupported(int method) {
  // The 0 asks about expanding; a nonzero value would ask about compressing.
  return zip_compression_method_supported(method, 0) != 0;
}

// The sink gets pieces before the whole is proven: a short entry or a wrong CRC shows only after
// the last piece. The caller must treat what it was handed as provisional until Ok is returned.
Status Archive::ReadData(const StoredEntry& entry, const DataSink& sink) const {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip_, entry.index, 0),
                                                          &zip_fclose);
  if (!file) return Status::Fail(zip_strerror(zip_));
  constexpr std::size_t kPiece = std::size_t{256} * 1024;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  for (;;) {
    if (Interrupted()) return Status::Fail("interrupted");
    zip_int64_t n = zip_fread(file.get(), buffer.get(), kPiece);
    if (n < 0) {
      zip_error_t* error = zip_file_get_error(file.get());
      // Given the same words as the check at the end, so the message doesn't depend on who noticed
      // first.
      if (zip_error_code_zip(error) == ZIP_ER_CRC) return Status::Fail("CRC error");
      return Status::Fail(zip_error_strerror(error));
    }
    if (n == 0) break;
    auto length = static_cast<std::uint64_t>(n);
    // total never exceeds entry.size, so the subtraction can't wrap, as total + length might. With
    // a stated size of 300000 and a first piece of 262144, 37856 bytes are left; a second piece of
    // 40000 is refused before the sink sees it.
    if (length > entry.size - total) {
      return Status::Fail("it holds more data than its stated size of " +
                          std::to_string(entry.size) + " bytes");
    }
    // Carried from piece to piece, starting at 0. An empty entry never gets here and keeps 0,
    // which is the CRC-32 of no data.
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, buffer.get(), length));
    total += length;
    if (Status taken = sink(buffer.get(), length); !taken) return taken;
  }
  if (total != entry.size) {
    return Status::Fail("it holds " + std::to_string(total) + " bytes, not its stated " +
                        std::to_string(entry.size));
  }
  if (crc != entry.crc) return Status::Fail("CRC error");
  return Status::Ok();
}

std::string Archive::DamagedEnd() const {
  return survey_ ? survey_->damagedEnd : std::string();
}

std::optional<std::size_t> Archive::StatedCommentLength() const {
  return survey_ ? survey_->statedCommentLength : std::nullopt;
}

std::string Archive::Comment() const {
  if (survey_ && !survey_->damagedEnd.empty()) return survey_->survivingComment;
  int length = 0;
  const char* comment = zip_get_archive_comment(zip_, &length, ZIP_FL_ENC_RAW);
  // Built with the length, so a NUL byte inside the comment doesn't cut it short.
  return comment && length > 0 ? std::string(comment, static_cast<std::size_t>(length))
                               : std::string();
}

Status Archive::SetComment(const std::string& comment) {
  // ZIP keeps the comment's length in 16 bits: 65535 bytes pass, 65536 do not, and the cast below
  // loses nothing.
  if (comment.size() > 0xFFFF) return Status::Fail("Can't set the archive comment: it is too long");
  const auto length = static_cast<zip_uint16_t>(comment.size());
  // Drops what an earlier call left to restore, or the old comment's bytes could be put over the
  // new one.
  if (exchange_) exchange_->commentToRestore.reset();
  if (zip_set_archive_comment(zip_, comment.data(), length) == 0) {
    // Tells Close that the comment is chosen, so that it doesn't set the surviving one of a
    // damaged end over it.
    commentSet_ = true;
    return Status::Ok();
  }
  // libzip takes only ASCII and UTF-8 text, but a directory's path is any bytes (a Latin-1
  // "caf\xE9"): libzip writes a stand-in of the same length, which the archive file then
  // replaces with the comment's own bytes.
  if (zip_error_code_zip(zip_get_error(zip_)) != ZIP_ER_INVAL || !exchange_)
    return Failure("Can't set the archive comment");
  // Clears the refusal of the first try, which is dealt with here and must not be reported later
  // as the cause of another failure.
  zip_error_clear(zip_);
  std::string standIn = CommentStandIn(comment);
  if (zip_set_archive_comment(zip_, standIn.data(), length) != 0)
    return Failure("Can't set the archive comment");
  exchange_->commentToRestore = CommentToRestore{std::move(standIn), comment};
  commentSet_ = true;
  return Status::Ok();
}

// namesWithNul_ needs no care here: a new entry gets an index past those the archive was opened
// with.
Result<std::uint64_t> Archive::Add(const std::string& name, zip_source_t* source) {
  zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    return Failure("Can't add " + name);
  }
  return static_cast<std::uint64_t>(index);
}

Status Archive::Replace(std::uint64_t index, const std::string& name, zip_source_t* source) {
  namesWithNul_.erase(index);  // the entry takes the file's name
  if (zip_file_replace(zip_, index, source, 0) != 0) {
    zip_source_free(source);
    return Failure("Can't replace " + name);
  }
  // The file's own spelling wins when only letter case differs.
  const char* stored = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
  if (stored != nullptr && name != stored &&
      zip_file_rename(zip_, index, name.c_str(), ZIP_FL_ENC_GUESS) != 0) {
    // The source is not freed on this path, since the successful replace has already given it to
    // libzip.
    return Failure("Can't rename " + std::string(stored) + " to " + name);
  }
  return Status::Ok();
}

Status Archive::Delete(std::uint64_t index) {
  // Deleting doesn't renumber the other entries, so their keys in the map stay right until Close.
  namesWithNul_.erase(index);
  if (zip_delete(zip_, index) != 0) return Failure("Can't delete entry " + std::to_string(index));
  return Status::Ok();
}

Status Archive::SetUnixMode(std::uint64_t index, std::uint32_t mode) {
  // The caller's mode must already carry the file type, as none is added here: a link's 0120777
  // becomes 0xA1FF0000.
  if (zip_file_set_external_attributes(zip_, index, 0, ZIP_OPSYS_UNIX, mode << 16) != 0) {
    return Failure("Can't set attributes of entry " + std::to_string(index));
  }
  return Status::Ok();
}

Status Archive::StoreUncompressed(std::uint64_t index) {
  // Only notes the method in the handle; it takes effect when Close writes the archive.
  if (zip_set_file_compression(zip_, index, ZIP_CM_STORE, 0) != 0) {
    return Failure("Can't set the method of entry " + std::to_string(index));
  }
  return Status::Ok();
}

zip_source_t* Archive::NewSource(zip_source_callback callback, void* userData) {
  // The source is the caller's until Add or Replace takes it. What userData points to must last
  // until Close or Discard, as libzip calls back while writing.
  return zip_source_function(zip_, callback, userData);
}

// The comment and the names must be settled before zip_close, because the archive is written
// during that call and the exchange is read for it.
Status Archive::Close() {
  if (zip_ == nullptr) return Status::Fail("The archive is closed");
  // libzip was shown a placeholder for the comment of a damaged end: setting the true one
  // is a change, so the archive is written anew, whole.
  if (survey_ && !survey_->damagedEnd.empty() && !commentSet_) {
    // Comment() gives the surviving text here. If it can't be set, the run ends without touching
    // the old archive.
    if (Status set = SetComment(Comment()); !set) {
      Discard();
      return set;
    }
  }
  if (exchange_ && !namesWithNul_.empty()) {
    // libzip writes the entries that remain in index order: the ordinal of each in the
    // new central directory.
    std::size_t ordinal = 0;
    // The count still includes deleted entries, so those are skipped without raising the ordinal.
    // With index 1 of 0 to 3 deleted, index 2 gets ordinal 1 and index 3 gets ordinal 2.
    zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      auto index = static_cast<std::uint64_t>(i);
      if (zip_get_name(zip_, index, 0) == nullptr) continue;  // deleted
      if (auto found = namesWithNul_.find(index); found != namesWithNul_.end())
        exchange_->namesToRestore.push_back({ordinal, found->second});
      ++ordinal;
    }
  }
  if (zip_close(zip_) == 0) {
    // A successful zip_close has freed the handle; null keeps the destructor from discarding it
    // again.
    zip_ = nullptr;
    KeepOwnerAndMode();
    MarkUnchangedFile();
    return Status::Ok();
  }
  // A failed zip_close leaves the handle open, and its error text must be fetched before Discard
  // frees it.
  Status failure = Status::Fail(zip_strerror(zip_));
  Discard();
  return failure;
}

// The new file took the old one's owner and mode before its data (archive_file.cpp), so
// that an archive of another user that root updates stays theirs; this only checks the
// file that the rename put in place. Giving a file away needs the right to; without it
// the file stays ours.
void Archive::KeepOwnerAndMode() const {
  struct stat now {};
  // stat also fails when the archive was left without entries and removed; then there is nothing
  // to give back.
  if (!replaced_.exists || ::stat(path_.c_str(), &now) != 0) return;
  if (now.st_uid != replaced_.uid || now.st_gid != replaced_.gid)
    (void)::chown(path_.c_str(), replaced_.uid, replaced_.gid);
  if ((now.st_mode & 07777) != replaced_.mode) (void)::chmod(path_.c_str(), replaced_.mode);
}

std::optional<FileStamp> Archive::OpenedStamp() const {
  return exchange_ ? exchange_->opened : std::nullopt;
}

std::uint64_t Archive::Count() const {
  // Counts the slots of the handle as it now stands: added entries are included and deleted ones
  // still are. For the number the file held, ask before any Add.
  return EntryCount(zip_);
}

std::optional<CheckedMark> Archive::FoundMark() const {
  return exchange_ ? exchange_->foundMark : std::nullopt;
}

void Archive::LeaveMark(const CheckedMark& mark) {
  // Must come before Close, which acts on it. Without an exchange, as after OpenForReading, the
  // mark is dropped silently.
  if (exchange_) exchange_->markToLeave = mark;
}

// libzip wrote nothing: the mark goes on the file libzip read, if another program has not
// put another file in its place or changed it meanwhile.
void Archive::MarkUnchangedFile() const {
  // A file that libzip wrote anew is not handled here, and an archive that started empty has no
  // stamp to compare with the file in place.
  if (!exchange_ || !exchange_->markToLeave || exchange_->written || !exchange_->opened) return;
  RenewCheckedMark(path_, *exchange_->opened, *exchange_->markToLeave);
}

// Leaves lock_ alone: the directory stays locked until the Archive itself is destroyed.
void Archive::Discard() {
  if (zip_ != nullptr) zip_discard(zip_);
  zip_ = nullptr;
}

Status Archive::Failure(const std::string& what) const {
  // Reads the handle's latest error, so call it right after the libzip call that failed and while
  // zip_ is still open.
  return Status::Fail(what + ": " + zip_strerror(zip_));
}

}  // namespace bakrun::pkzip
