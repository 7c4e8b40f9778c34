#include "pkzip/archive/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "components/zip_survey.h"
#include "pkzip/archive/descriptor_bytes.h"

namespace bakrun::pkzip {

namespace {

// Each temporary file bears a mark that only this program sets: an extended attribute whose
// value is the file's own device and inode (so a copy of it is no such file), taken off
// before the file becomes the archive. A file that only has such a name is a user's.
constexpr const char* kTemporaryMark = "user.pkzip.temporary";

std::string MarkOf(int fd) {
  struct stat self {};
  if (::fstat(fd, &self) != 0) return {};
  return std::to_string(self.st_dev) + ":" + std::to_string(self.st_ino);
}

}  // namespace

bool BearsTemporaryMark(int fd) {
  const std::string expected = MarkOf(fd);
  if (expected.empty()) return false;
  std::string mark(expected.size() + 1, '\0');
  const ssize_t length = ::fgetxattr(fd, kTemporaryMark, mark.data(), mark.size());
  return length == static_cast<ssize_t>(expected.size()) &&
         mark.compare(0, expected.size(), expected) == 0;
}

bool IsTemporaryName(const std::string& name) {
  const std::string prefix = kTemporaryPrefix;
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(
      name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      });
}

std::string CommentStandIn(std::string_view comment) {
  std::string standIn(comment);
  for (char& c : standIn) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte > 0x7E) && c != '\r' && c != '\n' && c != '\t') c = '?';
  }
  return standIn;
}

namespace {

constexpr std::size_t kWriteBuffer = 4 << 20;
// The buffer goes to the file in writes of at most this: a write of 2 MB or more lets the
// file system cache the file in 2 MB pages, and a virtual machine's kernel takes those from
// memory it has given back to the host, which costs it some 4 us for every 4 KB (96 MB
// written in 4 MB writes took 0.35 to 0.5 s of system time here, in 1 MB writes 0.03 s).
constexpr std::size_t kWritePiece = 1 << 20;
constexpr std::size_t kReadAhead = 1 << 20;

// Flushes a directory, so that a rename or removal in it survives a power cut. Not every
// file system can (EINVAL): the rename stands either way.
void FlushDirectory(const std::filesystem::path& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Puts a comment's own bytes in place of the stand-in that libzip wrote at the end of the
// file, `fileEnd` bytes long: only where the end record before it states the stand-in's
// length and the stand-in ends the file, as libzip writes it.
bool RestoreComment(int fd, std::uint64_t fileEnd, const CommentToRestore& comment) {
  constexpr std::size_t kEndRecordSize = 22;
  const std::size_t length = comment.comment.size();
  if (comment.standIn.size() != length || fileEnd < kEndRecordSize + length) return false;
  std::string tail(kEndRecordSize + length, '\0');
  const auto tailStart = static_cast<off_t>(fileEnd - tail.size());
  std::size_t done = 0;
  while (done < tail.size()) {
    ssize_t n =
        ::pread(fd, tail.data() + done, tail.size() - done, tailStart + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  auto byte = [&](std::size_t at) { return std::size_t{static_cast<unsigned char>(tail[at])}; };
  const bool endRecord = tail.compare(0, 4, "PK\x05\x06") == 0 &&
                         (byte(20) | byte(21) << 8) == length &&
                         tail.compare(kEndRecordSize, length, comment.standIn) == 0;
  if (!endRecord) return false;
  const auto at = static_cast<off_t>(fileEnd - length);
  done = 0;
  while (done < length) {
    ssize_t n =
        ::pwrite(fd, comment.comment.data() + done, length - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class ArchiveFile {
 public:
  ArchiveFile(std::filesystem::path path, std::shared_ptr<ArchiveFileExchange> exchange)
      : path_(std::move(path)), exchange_(std::move(exchange)) {
    zip_error_init(&error_);
  }
  ~ArchiveFile() {
    RollBack();
    if (readFd_ >= 0) ::close(readFd_);
    zip_error_fini(&error_);
  }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<ArchiveFile*>(self)->Handle(data, length, command);
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Fail(int zipError, int systemError = 0) {
    zip_error_set(&error_, zipError, systemError);
    return -1;
  }

  // Reading the old archive.
  zip_int64_t OpenOld();  // the descriptor and its survey, once
  std::uint64_t ShownSize() const;
  zip_int64_t Stat(zip_stat_t* st);
  zip_int64_t OpenForReading();
  zip_int64_t Read(unsigned char* data, std::size_t length);
  zip_int64_t Seek(void* data, zip_uint64_t length);

  // Writing the new one.
  zip_int64_t BeginWrite();
  zip_int64_t Write(const unsigned char* data, std::size_t length);
  zip_int64_t SeekWrite(void* data, zip_uint64_t length);
  bool Flush();
  zip_int64_t CommitWrite();
  void RollBack();
  zip_int64_t Remove();

  std::filesystem::path path_;
  std::shared_ptr<ArchiveFileExchange> exchange_;
  zip_error_t error_;

  int readFd_ = -1;
  std::uint64_t readSize_ = 0;
  std::uint64_t readPosition_ = 0;
  std::unique_ptr<unsigned char[]> readAhead_;
  std::uint64_t readAheadStart_ = 0;
  std::size_t readAheadLength_ = 0;

  int writeFd_ = -1;
  std::string temporary_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t bufferLength_ = 0;   // bytes of buffer_ that hold data
  std::uint64_t position_ = 0;     // where the next write goes
  std::uint64_t fileEnd_ = 0;      // end of the bytes already in the temporary file
};

zip_int64_t ArchiveFile::Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
          ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
          ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE,
          ZIP_SOURCE_ACCEPT_EMPTY, -1);
    case ZIP_SOURCE_ACCEPT_EMPTY:
      return 0;  // an empty file is no ZIP archive, as libzip's own file source holds
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      return st == nullptr ? -1 : Stat(st);
    }
    case ZIP_SOURCE_OPEN:
      return OpenForReading();
    case ZIP_SOURCE_READ:
      return Read(static_cast<unsigned char*>(data), length);
    case ZIP_SOURCE_SEEK:
      return Seek(data, length);
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(readPosition_);
    case ZIP_SOURCE_CLOSE:
      if (readFd_ >= 0) ::close(readFd_);
      readFd_ = -1;
      readAhead_.reset();
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      return BeginWrite();
    case ZIP_SOURCE_WRITE:
      return Write(static_cast<const unsigned char*>(data), length);
    case ZIP_SOURCE_SEEK_WRITE:
      return SeekWrite(data, length);
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(position_);
    case ZIP_SOURCE_COMMIT_WRITE:
      return CommitWrite();
    case ZIP_SOURCE_ROLLBACK_WRITE:
      RollBack();
      return 0;
    case ZIP_SOURCE_REMOVE:
      return Remove();
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
      delete this;
      return 0;
    default:
      return Fail(ZIP_ER_OPNOTSUPP);
  }
}

zip_int64_t ArchiveFile::OpenOld() {
  if (readFd_ >= 0) return 0;
  // Never blocks on a FIFO in the archive's place; only a regular file is read.
  readFd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // libzip takes ZIP_ER_READ with ENOENT for "no archive yet".
  if (readFd_ < 0) return Fail(errno == ENOENT ? ZIP_ER_READ : ZIP_ER_OPEN, errno);
  struct stat facts {};
  if (::fstat(readFd_, &facts) != 0) return Fail(ZIP_ER_READ, errno);
  if (!S_ISREG(facts.st_mode)) {
    exchange_->refusal = "it is not a regular file";
    return Fail(ZIP_ER_OPEN, EINVAL);
  }
  readSize_ = static_cast<std::uint64_t>(facts.st_size);
  DescriptorBytes file(readFd_, false);
  auto survey = std::make_shared<components::ZipSurvey>(components::SurveyZip(file));
  exchange_->survey = survey;
  if (!survey->unsafe.empty()) {
    exchange_->refusal = "it is unsafe: " + survey->unsafe;
    return Fail(ZIP_ER_INCONS);
  }
  return 0;
}

std::uint64_t ArchiveFile::ShownSize() const {
  return exchange_->survey && exchange_->survey->Mended() ? exchange_->survey->shownSize
                                                          : readSize_;
}

zip_int64_t ArchiveFile::Stat(zip_stat_t* st) {
  if (zip_int64_t opened = OpenOld(); opened < 0) return opened;
  struct stat facts {};
  if (::fstat(readFd_, &facts) != 0) return Fail(ZIP_ER_READ, errno);
  zip_stat_init(st);
  st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  st->size = ShownSize();
  st->mtime = facts.st_mtime;
  return sizeof(*st);
}

zip_int64_t ArchiveFile::OpenForReading() {
  if (zip_int64_t opened = OpenOld(); opened < 0) return opened;
  exchange_->opened = StampOf(readFd_);
  exchange_->foundMark = ReadCheckedMark(readFd_);
  readPosition_ = 0;
  readAheadLength_ = 0;
  return 0;
}

zip_int64_t ArchiveFile::Read(unsigned char* data, std::size_t length) {
  if (readFd_ < 0) return Fail(ZIP_ER_INTERNAL);
  const std::uint64_t shown = ShownSize();
  std::size_t copied = 0;
  while (copied < length) {
    const std::uint64_t at = readPosition_;
    if (at >= readAheadStart_ && at < readAheadStart_ + readAheadLength_) {
      std::size_t offset = static_cast<std::size_t>(at - readAheadStart_);
      std::size_t n = std::min(length - copied, readAheadLength_ - offset);
      std::memcpy(data + copied, readAhead_.get() + offset, n);
      copied += n;
      readPosition_ += n;
      continue;
    }
    if (copied > 0 || at >= shown) break;  // what is in memory now; the next call reads on
    if (!readAhead_) readAhead_ = std::make_unique_for_overwrite<unsigned char[]>(kReadAhead);
    ssize_t n = ::pread(readFd_, readAhead_.get(), kReadAhead, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(ZIP_ER_READ, errno);
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, shown - at));
    auto have = std::min(static_cast<std::size_t>(n), wanted);
    // Past the file's end, a mended end record: zeros under its patches.
    if (have < wanted && at + have >= readSize_) {
      std::memset(readAhead_.get() + have, 0, wanted - have);
      have = wanted;
    }
    if (have == 0) break;
    if (exchange_->survey)
      exchange_->survey->Overlay(at, reinterpret_cast<char*>(readAhead_.get()), have);
    readAheadStart_ = at;
    readAheadLength_ = have;
  }
  return static_cast<zip_int64_t>(copied);
}

zip_int64_t ArchiveFile::Seek(void* data, zip_uint64_t length) {
  zip_int64_t to =
      zip_source_seek_compute_offset(readPosition_, ShownSize(), data, length, &error_);
  if (to < 0) return -1;
  readPosition_ = static_cast<std::uint64_t>(to);
  return 0;
}

zip_int64_t ArchiveFile::BeginWrite() {
  RollBack();
  // A short name of our own: libzip's NAME.XXXXXX passed 255 bytes for a long archive name.
  std::string name = (path_.parent_path() / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
  int fd = ::mkostemp(name.data(), O_CLOEXEC);  // 0600, whatever the umask
  if (fd < 0) return Fail(ZIP_ER_TMPOPEN, errno);
  // Without extended attributes a killed run's file stays, never taken for a user's.
  const std::string mark = MarkOf(fd);
  (void)::fsetxattr(fd, kTemporaryMark, mark.data(), mark.size(), 0);
  // A new archive stays its owner's only: a backup holds the private files of its
  // directory. A replaced one gets its old owner first (giving a file away needs the
  // right to; without it the file stays ours) and then its old mode, before any data, so
  // that the new file never has other readers than the old one had.
  struct stat old {};
  if (::stat(path_.c_str(), &old) == 0) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
      (void)::fchown(fd, old.st_uid, old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  writeFd_ = fd;
  temporary_ = std::move(name);
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<unsigned char[]>(kWriteBuffer);
  bufferStart_ = bufferLength_ = 0;
  position_ = fileEnd_ = 0;
  return 0;
}

bool ArchiveFile::Flush() {
  std::size_t done = 0;
  while (done < bufferLength_) {
    ssize_t n =
        ::pwrite(writeFd_, buffer_.get() + done, std::min(bufferLength_ - done, kWritePiece),
                 static_cast<off_t>(bufferStart_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(ZIP_ER_WRITE, n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The disk starts on these bytes now rather than at the flush before the rename, which
  // then waits for less (an update that copies most of the old archive writes faster
  // than the disk takes it). It only starts the writing, and a failure changes nothing.
  (void)::sync_file_range(writeFd_, static_cast<off_t>(bufferStart_),
                          static_cast<off_t>(bufferLength_), SYNC_FILE_RANGE_WRITE);
  fileEnd_ = std::max<std::uint64_t>(fileEnd_, bufferStart_ + bufferLength_);
  bufferLength_ = 0;
  return true;
}

zip_int64_t ArchiveFile::Write(const unsigned char* data, std::size_t length) {
  if (writeFd_ < 0) return Fail(ZIP_ER_INTERNAL);
  std::size_t written = 0;
  while (written < length) {
    // The buffer holds one run of bytes: a write elsewhere starts a new run.
    const bool outside = position_ < bufferStart_ || position_ > bufferStart_ + bufferLength_ ||
                         position_ == bufferStart_ + kWriteBuffer;
    if (bufferLength_ > 0 && outside && !Flush()) return -1;
    if (bufferLength_ == 0) bufferStart_ = position_;
    std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
    std::size_t n = std::min(length - written, kWriteBuffer - at);
    std::memcpy(buffer_.get() + at, data + written, n);
    bufferLength_ = std::max(bufferLength_, at + n);
    position_ += n;
    written += n;
  }
  return static_cast<zip_int64_t>(length);
}

zip_int64_t ArchiveFile::SeekWrite(void* data, zip_uint64_t length) {
  const std::uint64_t end = std::max<std::uint64_t>(fileEnd_, bufferStart_ + bufferLength_);
  zip_int64_t to = zip_source_seek_compute_offset(position_, end, data, length, &error_);
  if (to < 0) return -1;
  position_ = static_cast<std::uint64_t>(to);
  return 0;
}

zip_int64_t ArchiveFile::CommitWrite() {
  if (writeFd_ < 0) return Fail(ZIP_ER_INTERNAL);
  if (!Flush()) return -1;
  if (!exchange_->namesToRestore.empty() && !RestoreNames(writeFd_, exchange_->namesToRestore)) {
    return Fail(ZIP_ER_INCONS);  // the stored names could not be kept: keep the old archive
  }
  if (exchange_->commentToRestore &&
      !RestoreComment(writeFd_, fileEnd_, *exchange_->commentToRestore)) {
    return Fail(ZIP_ER_INCONS);  // nor the comment
  }
  // After the last byte, so that it is bound to the file as complete; flushed with it.
  if (exchange_->markToLeave) (void)LeaveCheckedMark(writeFd_, *exchange_->markToLeave);
  (void)::fremovexattr(writeFd_, kTemporaryMark);  // the archive is no temporary file
  if (::fsync(writeFd_) != 0) return Fail(ZIP_ER_WRITE, errno);
  int fd = writeFd_;
  writeFd_ = -1;
  if (::close(fd) != 0) return Fail(ZIP_ER_WRITE, errno);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    int error = errno;
    (void)::unlink(temporary_.c_str());
    temporary_.clear();
    return Fail(ZIP_ER_RENAME, error);
  }
  temporary_.clear();
  buffer_.reset();
  exchange_->written = true;
  FlushDirectory(path_.parent_path());
  return 0;
}

void ArchiveFile::RollBack() {
  if (writeFd_ >= 0) ::close(writeFd_);
  writeFd_ = -1;
  if (!temporary_.empty()) (void)::unlink(temporary_.c_str());
  temporary_.clear();
  buffer_.reset();
}

zip_int64_t ArchiveFile::Remove() {
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return Fail(ZIP_ER_REMOVE, errno);
  FlushDirectory(path_.parent_path());
  return 0;
}

}  // namespace

platform::Result<zip_source_t*> OpenArchiveFile(const std::filesystem::path& path,
                                                std::shared_ptr<ArchiveFileExchange> exchange) {
  auto file = std::make_unique<ArchiveFile>(path, std::move(exchange));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&ArchiveFile::Callback, file.get(), &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return platform::Status::Fail(text);
  }
  zip_error_fini(&error);
  static_cast<void>(file.release());  // the source frees it (ZIP_SOURCE_FREE)
  return source;
}

}  // namespace bakrun::pkzip
