#include "pkzip/unzip/restore_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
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
  static std::atomic<unsigned> counter{0};
  return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "." +
         std::to_string(++counter);
}

// Each temporary file bears a mark that only this program sets: an extended attribute
// whose value is the file's own device and inode, so that a copy of it elsewhere is no
// such file. The mark is set before any data and taken off before the rename.
constexpr const char* kTemporaryMark = "user.pkunzip.temporary";

std::string MarkOf(const struct stat& file) {
  return std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
}

void MarkTemporary(int fd) {
  struct stat self {};
  if (::fstat(fd, &self) != 0) return;
  const std::string mark = MarkOf(self);
  // A file system without extended attributes takes no mark: a file left there by a
  // killed run stays (hidden, never taken for a user's file).
  (void)::fsetxattr(fd, kTemporaryMark, mark.data(), mark.size(), 0);
}

bool BearsTemporaryMark(int fd) {
  struct stat self {};
  if (::fstat(fd, &self) != 0) return false;
  const std::string expected = MarkOf(self);
  std::string mark(expected.size() + 1, '\0');
  const ssize_t length = ::fgetxattr(fd, kTemporaryMark, mark.data(), mark.size());
  return length == static_cast<ssize_t>(expected.size()) &&
         mark.compare(0, expected.size(), expected) == 0;
}

// A run killed while it wrote a file leaves its temporary file behind. Each run holds a
// lock on the temporary files it writes, so a marked one that nobody holds is such a
// leftover, and the first file a run writes into a directory takes the directory's
// leftovers away. A file that merely has such a name (a user's own, or one a restore
// brought back) bears no mark and stays.
// Files are written on several threads: the directories they know are shared.
std::mutex cleanedMutex;
std::set<std::pair<dev_t, ino_t>>& Cleaned() {
  static std::set<std::pair<dev_t, ino_t>> cleaned;
  return cleaned;
}

// Whether the directory is new to the run's clean-up: true once for each.
bool FirstVisit(int directoryFd) {
  struct stat self {};
  if (::fstat(directoryFd, &self) != 0) return false;
  std::lock_guard lock(cleanedMutex);
  return Cleaned().insert({self.st_dev, self.st_ino}).second;
}

void RemoveLeftoversOnce(int directoryFd) {
  if (!FirstVisit(directoryFd)) return;
  auto leftovers = RegularFilesIn(directoryFd, [](std::string_view name) {
    return name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
  });
  for (const std::string& name : leftovers) {
    int fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (BearsTemporaryMark(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      (void)::unlinkat(directoryFd, name.c_str(), 0);
    ::close(fd);
  }
}

// Renames the temporary name to `name` in the directory; without `replace`, an existing
// name is never replaced, not even one that appeared a moment ago.
Result<Placed> RenameIntoPlace(int directoryFd, const std::string& temporaryName,
                               const std::string& name, bool replace) {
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
  if (errno != EINVAL && errno != ENOSYS) return Status::Fail(ErrorText(errno));
  // A file system without RENAME_NOREPLACE: a hard link fails on an existing name as well.
  if (::linkat(directoryFd, temporaryName.c_str(), directoryFd, name.c_str(), 0) != 0) {
    if (errno == EEXIST) return Placed::KeptExisting;
    return Status::Fail(ErrorText(errno));
  }
  (void)::unlinkat(directoryFd, temporaryName.c_str(), 0);
  return Placed::Done;
}

timespec TimeOf(std::time_t when) {
  timespec t{};
  t.tv_sec = when;
  return t;
}

}  // namespace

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
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
      openCount_.fetch_sub(1, std::memory_order_relaxed);
    }
    fd_ = other.fd_;
    other.fd_ = -1;
    leftoversChecked_ = other.leftoversChecked_.load();
  }
  return *this;
}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) {
    ::close(fd_);
    openCount_.fetch_sub(1, std::memory_order_relaxed);
  }
}

namespace {

// Opens `component` below the directory `parent` as OpenDirectoryBelow does, `walked` the
// path so far (with the component) for messages: the descriptor, or -1 with `failure`
// told why. `made` tells whether the directory was made here.
int OpenComponent(int parent, const std::string& component, const std::string& walked,
                  bool makeMissing, OpenedDirectory& failure, bool& made) {
  made = false;
  int next = ::openat(parent, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0 && errno == ENOENT && makeMissing) {
    if (::mkdirat(parent, component.c_str(), 0777) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      failure.problem = "Can't make the directory " + walked + ": " + ErrorText(errno);
      return -1;
    }
    next = ::openat(parent, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (next >= 0) return next;
  int error = errno;
  struct stat info {};
  bool isLink = ::fstatat(parent, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode);
  if (isLink) {
    failure.refused = true;
    failure.problem = "the path passes through the symbolic link " + walked;
  } else if (error == ENOTDIR) {
    failure.refused = true;
    failure.problem = walked + " is no directory";
  } else {
    failure.problem = "Can't open the directory " + walked + ": " + ErrorText(error);
  }
  return -1;
}

std::string Joined(std::span<const std::string> components) {
  std::string joined;
  for (const std::string& component : components) joined += (joined.empty() ? "" : "/") + component;
  return joined;
}

}  // namespace

OpenedDirectory OpenDirectoryBelow(const DirectoryHandle& top,
                                   std::span<const std::string> components, bool makeMissing) {
  OpenedDirectory result;
  int current = ::dup(top.fd());
  if (current < 0) {
    result.problem = ErrorText(errno);
    return result;
  }
  result.directory = DirectoryHandle(current);
  std::string walked;
  for (const std::string& component : components) {
    walked += (walked.empty() ? "" : "/") + component;
    bool made = false;
    OpenedDirectory failure;
    int next = OpenComponent(result.directory->fd(), component, walked, makeMissing, failure, made);
    if (next < 0) return failure;
    result.directory = DirectoryHandle(next);
  }
  return result;
}

RestoreDirectories::RestoreDirectories(const DirectoryHandle& target) : target_(target) {}

bool RestoreDirectories::IsOpen(std::span<const std::string> components) const {
  return components.empty() || open_.contains(Joined(components));
}

RestoreDirectories::Opened RestoreDirectories::Open(std::span<const std::string> components) {
  Opened result;
  if (components.empty()) {
    if (!targetShared_) {
      int fd = ::dup(target_.fd());
      if (fd < 0) {
        result.problem = ErrorText(errno);
        return result;
      }
      targetShared_ = std::shared_ptr<const DirectoryHandle>(new DirectoryHandle(fd));
    }
    result.directory = targetShared_;
    return result;
  }
  const std::string key = Joined(components);
  if (auto found = open_.find(key); found != open_.end()) {
    found->second.lastUse = ++uses_;
    result.directory = found->second.handle;
    return result;
  }
  // The deepest directory of the path that is open already; the rest is walked from there.
  std::size_t depth = components.size() - 1;
  std::shared_ptr<const DirectoryHandle> parent;
  for (; depth > 0; --depth) {
    auto found = open_.find(Joined(components.first(depth)));
    if (found != open_.end()) {
      parent = found->second.handle;
      break;
    }
  }
  if (!parent) {
    Opened top = Open({});
    if (!top.directory) return top;
    parent = top.directory;
  }
  std::string walked = Joined(components.first(depth));
  for (std::size_t i = depth; i < components.size(); ++i) {
    walked += (walked.empty() ? "" : "/") + components[i];
    bool made = false;
    OpenedDirectory failure;
    int next = OpenComponent(parent->fd(), components[i], walked, true, failure, made);
    if (next < 0) {
      result.refused = failure.refused;
      result.problem = std::move(failure.problem);
      return result;
    }
    // A directory made here holds no files of a killed run to take away.
    if (made) (void)FirstVisit(next);
    parent = std::shared_ptr<const DirectoryHandle>(new DirectoryHandle(next));
    Keep(walked, parent);
  }
  result.directory = std::move(parent);
  return result;
}

void RestoreDirectories::Keep(const std::string& key,
                              std::shared_ptr<const DirectoryHandle> directory) {
  if (open_.size() >= kKeptOpen) {
    auto oldest = std::min_element(open_.begin(), open_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    open_.erase(oldest);
  }
  open_[key] = {std::move(directory), ++uses_};
}

std::optional<FileOnDisk> ExamineBelow(const DirectoryHandle& directory, const std::string& name) {
  struct stat info {};
  if (::fstatat(directory.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileOnDisk{S_ISDIR(info.st_mode), S_ISLNK(info.st_mode), info.st_mtime};
}

Result<NewFile> NewFile::Create(const DirectoryHandle& directory) {
  if (!directory.leftoversChecked_.exchange(true)) RemoveLeftoversOnce(directory.fd());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName();
    int fd = ::openat(directory.fd(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)::flock(fd, LOCK_EX | LOCK_NB);  // a live run's, until renamed
      MarkTemporary(fd);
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
  other.fd_ = -1;
  other.temporaryName_.clear();
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporaryName_.empty()) (void)::unlinkat(directoryFd_, temporaryName_.c_str(), 0);
}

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

Result<Placed> NewFile::Commit(const std::string& name, std::uint32_t permissions,
                               std::time_t mtime, bool replace) {
  const timespec times[2] = {TimeOf(mtime), TimeOf(mtime)};
  // The restored file bears no mark: under any name it is the user's from now on.
  (void)::fremovexattr(fd_, kTemporaryMark);
  if (::fchmod(fd_, permissions) != 0 || ::futimens(fd_, times) != 0)
    return Status::Fail(ErrorText(errno));
  // The lock stays with a copy of the descriptor until the rename: another run must not
  // take the file for a leftover between the close and the rename.
  int lock = ::dup(fd_);
  // A full disk may show only now, when the file system writes back what it held.
  if (::close(fd_) != 0) {
    fd_ = -1;
    noSpace_ = errno == ENOSPC || errno == EDQUOT;
    if (lock >= 0) ::close(lock);
    return Status::Fail(ErrorText(errno));
  }
  fd_ = -1;
  Result<Placed> placed = RenameIntoPlace(directoryFd_, temporaryName_, name, replace);
  if (lock >= 0) ::close(lock);
  if (placed && *placed == Placed::Done) temporaryName_.clear();
  return placed;
}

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
  if (!placed || *placed != Placed::Done) (void)::unlinkat(directory.fd(), temporary.c_str(), 0);
  return placed;
}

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

std::uint32_t DefaultFilePermissions() {
  static const std::uint32_t permissions = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<std::uint32_t>(0666 & ~mask);
  }();
  return permissions;
}

}  // namespace bakrun::pkzip
