/*
 * Puts extracted files, links and directory facts on disk through open directory descriptors
 * instead of whole paths. A caller gets the target from OpenTarget, walks down with
 * OpenDirectoryBelow, then takes a NewFile through Create, Write and Commit, or calls
 * PlaceSymbolicLink. Both ways end in RenameIntoPlace, which decides between replacing and keeping
 * an existing name. A lock held on a file being written tells a live run's file from a leftover
 * with the same prefix.
 */
#include "pkzip/unzip/restore_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "pkzip/base/host_files.h"

namespace bakrun::pkzip {
namespace {

using platform::Result;
using platform::Status;

std::string ErrorText(int error) {
  return std::strerror(error);
}

constexpr std::string_view kTemporaryPrefix = ".pkunzip.";

// ".pkunzip.PID.N": short, so that it fits beside any name the directory can hold, and
// hidden, so that a listing of a directory being restored does not show it.
std::string TemporaryName() {
  // The counter separates names within one process and the PID separates processes: PID 812 gives
  // ".pkunzip.812.1", then ".pkunzip.812.2".
  static std::atomic<unsigned> counter{0};
  return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "." +
         std::to_string(++counter);
}

// A run killed while it wrote a file leaves its temporary file behind. Each run holds a
// lock on the temporary files it writes, so one that nobody holds is such a leftover, and
// the first file a run writes into a directory takes the directory's leftovers away.
void RemoveLeftoversOnce(int directoryFd) {
  static std::set<std::pair<dev_t, ino_t>> cleaned;
  struct stat self {};
  // Device and inode identify the directory however it was reached; insert reports false for a
  // pair already in the set, so a later file in the same directory skips the sweep.
  if (::fstat(directoryFd, &self) != 0 || !cleaned.insert({self.st_dev, self.st_ino}).second)
    return;
  auto leftovers = RegularFilesIn(directoryFd, [](std::string_view name) {
    return name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
  });
  for (const std::string& name : leftovers) {
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting
    // should the name have become a FIFO.
    int fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // With LOCK_NB a file that a live run holds fails at once and stays; getting the lock shows
    // that no run is writing it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) (void)::unlinkat(directoryFd, name.c_str(), 0);
    ::close(fd);
  }
}

// Renames the temporary name to `name` in the directory; without `replace`, an existing
// name is never replaced, not even one that appeared a moment ago.
Result<Placed> RenameIntoPlace(int directoryFd, const std::string& temporaryName,
                               const std::string& name, bool replace) {
  // A plain rename swaps the new file in for an old one in one step, so the name is never missing
  // in between.
  if (replace) {
    if (::renameat(directoryFd, temporaryName.c_str(), directoryFd, name.c_str()) != 0)
      return Status::Fail(ErrorText(errno));
    return Placed::Done;
  }
  if (::renameat2(directoryFd, temporaryName.c_str(), directoryFd, name.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return Placed::Done;
  }
  if (errno == EEXIST) return Placed::KeptExisting;
  // These two errors mean that the kernel or the file system lacks the flag; any other error is
  // final.
  if (errno != EINVAL && errno != ENOSYS) return Status::Fail(ErrorText(errno));
  // A file system without RENAME_NOREPLACE: a hard link fails on an existing name as well.
  if (::linkat(directoryFd, temporaryName.c_str(), directoryFd, name.c_str(), 0) != 0) {
    if (errno == EEXIST) return Placed::KeptExisting;
    return Status::Fail(ErrorText(errno));
  }
  (void)::unlinkat(directoryFd, temporaryName.c_str(), 0);
  // After the link both names led to one file, so dropping the temporary name leaves just the
  // final one.
  return Placed::Done;
}

timespec TimeOf(std::time_t when) {
  timespec t{};
  t.tv_sec = when;
  return t;
}

}  // namespace

// An existing path that is no directory passes the exists test and then fails in open, through
// O_DIRECTORY.
Result<DirectoryHandle> DirectoryHandle::OpenTarget(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::filesystem::create_directories(path, ec);
    if (ec) return Status::Fail("Can't make the directory: " + ec.message());
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::Fail(ErrorText(errno));
  return DirectoryHandle(fd);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  // Assigning a handle to itself must not close the descriptor it is about to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// Walks down one component at a time, holding the parent open until its child is. For {"A", "B"}
// it opens A below top, then B below A, and `walked` grows from "A" to "A/B" for the messages.
// With no components the result is a second handle on top itself.
OpenedDirectory OpenDirectoryBelow(const DirectoryHandle& top,
                                   std::span<const std::string> components, bool makeMissing) {
  OpenedDirectory result;
  // A copy, so that the loop can close `current` at each step while the caller's handle stays
  // open.
  int current = ::dup(top.fd());
  if (current < 0) {
    result.problem = ErrorText(errno);
    return result;
  }
  std::string walked;
  for (const std::string& component : components) {
    walked += (walked.empty() ? "" : "/") + component;
    int next =
        ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && makeMissing) {
      // EEXIST is accepted because another process may have made the directory since the failed
      // open. The open that follows still refuses a link under that name.
      if (::mkdirat(current, component.c_str(), 0777) != 0 && errno != EEXIST) {
        result.problem = "Can't make the directory " + walked + ": " + ErrorText(errno);
        ::close(current);
        return result;
      }
      next = ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      // Saved first, since fstatat and close may change errno. The open's error alone does not
      // tell a link from a plain file, so the entry itself is looked at.
      int error = errno;
      struct stat info {};
      bool isLink = ::fstatat(current, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(info.st_mode);
      ::close(current);
      if (isLink) {
        result.refused = true;
        result.problem = "the path passes through the symbolic link " + walked;
      } else if (error == ENOTDIR) {
        result.refused = true;
        result.problem = walked + " is no directory";
      } else {
        result.problem = "Can't open the directory " + walked + ": " + ErrorText(error);
      }
      return result;
    }
    ::close(current);
    current = next;
  }
  result.directory = DirectoryHandle(current);
  return result;
}

std::optional<FileOnDisk> ExamineBelow(const DirectoryHandle& directory, const std::string& name) {
  struct stat info {};
  // The link itself is examined, so one whose target is missing still counts as something on disk.
  if (::fstatat(directory.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileOnDisk{S_ISDIR(info.st_mode), S_ISLNK(info.st_mode), info.st_mtime};
}

// The new file keeps only the number of the directory's descriptor, so the DirectoryHandle must
// outlive it. O_EXCL makes a taken name fail with EEXIST, and the next number is tried, up to 100
// times. The mode stays 0600 until Commit sets the real one.
Result<NewFile> NewFile::Create(const DirectoryHandle& directory) {
  RemoveLeftoversOnce(directory.fd());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName();
    int fd = ::openat(directory.fd(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)::flock(fd, LOCK_EX | LOCK_NB);  // marks it as a live run's, until renamed
      return NewFile(directory.fd(), fd, name);
    }
    if (errno != EEXIST) return Status::Fail("Can't create a file: " + ErrorText(errno));
  }
  return Status::Fail("Can't create a file: no free temporary name");
}

NewFile::NewFile(NewFile&& other) noexcept
    : directoryFd_(other.directoryFd_),
      fd_(other.fd_),
      temporaryName_(std::move(other.temporaryName_)),
      noSpace_(other.noSpace_) {
  // Without both resets the moved-from object would close the descriptor and delete the file that
  // the new owner is still writing.
  other.fd_ = -1;
  other.temporaryName_.clear();
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporaryName_.empty()) (void)::unlinkat(directoryFd_, temporaryName_.c_str(), 0);
}

// One write may take only part of the bytes: if 4 of 10 are taken, the pointer moves on by 4 and 6
// remain. An interrupted call is repeated.
Status NewFile::Write(const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd_, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      noSpace_ = errno == ENOSPC || errno == EDQUOT;
      return Status::Fail(ErrorText(errno));
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

// Ends the writing: the descriptor is closed here, so neither Write nor a second Commit may
// follow.
Result<Placed> NewFile::Commit(const std::string& name, std::uint32_t permissions,
                               std::time_t mtime, bool replace) {
  const timespec times[2] = {TimeOf(mtime), TimeOf(mtime)};
  // Set after the last Write, which would change the time again, and before the rename, so that
  // the final name never shows a file with provisional facts.
  if (::fchmod(fd_, permissions) != 0 || ::futimens(fd_, times) != 0)
    return Status::Fail(ErrorText(errno));
  // The lock stays with a copy of the descriptor until the rename: another run must not
  // take the file for a leftover between the close and the rename.
  int lock = ::dup(fd_);
  // A full disk may show only now, when the file system writes back what it held.
  if (::close(fd_) != 0) {
    // Linux releases the descriptor even when close reports an error, so the destructor must not
    // close that number again.
    fd_ = -1;
    noSpace_ = errno == ENOSPC || errno == EDQUOT;
    if (lock >= 0) ::close(lock);
    return Status::Fail(ErrorText(errno));
  }
  fd_ = -1;
  Result<Placed> placed = RenameIntoPlace(directoryFd_, temporaryName_, name, replace);
  // A flock lock belongs to the open file that both descriptors share, so it is released only
  // here, with the last one.
  if (lock >= 0) ::close(lock);
  // After a failure or KeptExisting the name stays set, and the destructor then deletes the
  // temporary file.
  if (placed && *placed == Placed::Done) temporaryName_.clear();
  return placed;
}

// A link has no descriptor to set facts through, so its time is set by name, with
// AT_SYMLINK_NOFOLLOW to leave the target's time alone.
Result<Placed> PlaceSymbolicLink(const DirectoryHandle& directory, const std::string& name,
                                 const std::string& target, std::time_t mtime, bool replace) {
  std::string temporary;
  for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
    std::string candidate = TemporaryName();
    if (::symlinkat(target.c_str(), directory.fd(), candidate.c_str()) == 0) {
      temporary = candidate;
    } else if (errno != EEXIST) {
      return Status::Fail("Can't make the link: " + ErrorText(errno));
    }
  }
  if (temporary.empty()) return Status::Fail("Can't make the link: no free temporary name");
  const timespec times[2] = {TimeOf(mtime), TimeOf(mtime)};
  (void)::utimensat(directory.fd(), temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
  Result<Placed> placed = RenameIntoPlace(directory.fd(), temporary, name, replace);
  // No NewFile stands behind a link, so its temporary name is removed here.
  if (!placed || *placed != Placed::Done) (void)::unlinkat(directory.fd(), temporary.c_str(), 0);
  return placed;
}

// Call this once everything inside the directory is in place: each name added there changes its
// time, and restored permissions may forbid writing. Empty `components` mean `top` itself.
Status SetDirectoryFacts(const DirectoryHandle& top, std::span<const std::string> components,
                         std::optional<std::uint32_t> permissions, std::time_t mtime) {
  OpenedDirectory opened = OpenDirectoryBelow(top, components, false);
  if (!opened.directory) return Status::Fail(opened.problem);
  int fd = opened.directory->fd();
  const timespec times[2] = {TimeOf(mtime), TimeOf(mtime)};
  if (permissions && ::fchmod(fd, *permissions) != 0) return Status::Fail(ErrorText(errno));
  if (::futimens(fd, times) != 0) return Status::Fail(ErrorText(errno));
  return Status::Ok();
}

// The umask can be read only by setting it, so it is put back at once and the answer kept for
// later calls. A umask of 022 gives 0666 & ~022 = 0644.
std::uint32_t DefaultFilePermissions() {
  static const std::uint32_t permissions = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<std::uint32_t>(0666 & ~mask);
  }();
  return permissions;
}

}  // namespace bakrun::pkzip
