#include "pkzip/base/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bakrun::pkzip {
namespace {

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) {
  gInterrupted.store(true);
}

}  // namespace

namespace {

// How a file of the tree is opened: never through a link in its last component, and
// without waiting on a FIFO put in its place (the identity check then refuses it).
constexpr int kOpenToRead = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// File systems whose change time the kernel keeps itself on every change of a file: the
// local POSIX ones. Others (FAT, exFAT, NTFS drivers, network and FUSE file systems) may
// derive it from the modification time, which any program can set.
bool TracksChanges(const struct statfs& info) {
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case 0x2FC12FC1ul:  // ZFS
    case 0xCA451A4Eul:  // bcachefs
      return true;
    default:
      return false;
  }
}

HostFileFacts FactsOf(const struct stat& info) {
  HostFileFacts facts;
  facts.regular = S_ISREG(info.st_mode);
  facts.directory = S_ISDIR(info.st_mode);
  facts.symlink = S_ISLNK(info.st_mode);
  facts.size = static_cast<std::uint64_t>(info.st_size);
  facts.mtime = info.st_mtime;
  facts.changedNs = NanosecondsOf(info.st_ctim);
  facts.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
  facts.identity = IdentityOf(info);
  return facts;
}

// A name relative to a directory descriptor (AT_FDCWD: the working directory, so that a
// whole path works too), examined without following a link.
std::optional<HostFileFacts> ExamineAt(int directoryFd, const char* name) {
  struct stat info {};
  if (::fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FactsOf(info);
}

platform::Result<std::string> ReadLinkAt(int directoryFd, const char* name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlinkat(directoryFd, name, target.data(), target.size());
    if (n < 0) return platform::Status::Fail(LastErrorText());
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);  // it may have been cut: try again with more room
  }
}

}  // namespace

std::optional<HostFileFacts> ExamineFile(const std::filesystem::path& path) {
  struct stat linkInfo {};
  if (::lstat(path.c_str(), &linkInfo) != 0) return std::nullopt;
  if (!S_ISLNK(linkInfo.st_mode)) return FactsOf(linkInfo);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    HostFileFacts dangling;
    dangling.symlink = true;
    return dangling;
  }
  HostFileFacts facts = FactsOf(info);
  facts.symlink = true;
  return facts;
}

std::optional<HostFileFacts> ExamineName(const std::filesystem::path& path) {
  return ExamineAt(AT_FDCWD, path.c_str());
}

platform::Result<std::string> ReadLinkTarget(const std::filesystem::path& path) {
  return ReadLinkAt(AT_FDCWD, path.c_str());
}

platform::Result<ReadOnlyFile> ReadOnlyFile::Check(int fd, const FileIdentity& expected) {
  if (fd < 0) {
    if (errno == ELOOP) return platform::Status::Fail("it became a symbolic link while PKZIP ran");
    return platform::Status::Fail(LastErrorText());
  }
  ReadOnlyFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return platform::Status::Fail(LastErrorText());
  if (IdentityOf(info) != expected || !S_ISREG(info.st_mode)) {
    return platform::Status::Fail("another file took its place while PKZIP ran");
  }
  return file;
}

platform::Result<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path,
                                                  const FileIdentity& expected) {
  return Check(::openat(AT_FDCWD, path.c_str(), kOpenToRead), expected);
}

namespace {

// A directory by its host path, however long. The system takes a path of at most PATH_MAX
// bytes; a deeper directory (PKUNZIP restores trees of any depth) is reached from the last
// ancestor whose path it takes, one component at a time by handle, and a symbolic link on
// that way is refused (ELOOP), as a tree's links are never followed. `flags` are those of
// the directory itself (O_RDONLY to list it, O_PATH to open files in it).
int OpenDirectoryByPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  const std::size_t cut = path.rfind('/', PATH_MAX - 1);
  if (cut == std::string::npos || cut == 0) return -1;
  int current = ::open(path.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t start = cut + 1; current >= 0 && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const bool last = start >= path.size();
    const int next = ::openat(current, component.c_str(),
                              (last ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(current);
    current = next;
    errno = error;
  }
  return current;
}

}  // namespace

platform::Result<HostDirectory> HostDirectory::Open(const std::string& path) {
  int fd = OpenDirectoryByPath(path, O_RDONLY);
  if (fd < 0) return platform::Status::Fail(LastErrorText());
  return HostDirectory(fd);
}

HostDirectory::~HostDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

platform::Status HostDirectory::ForEachName(
    const std::function<void(std::string_view)>& take) const {
  // Read from this descriptor itself: the lookups relative to it do not use its position.
  // A second reading starts again from the first name.
  if (namesRead_ && ::lseek(fd_, 0, SEEK_SET) != 0) return platform::Status::Fail(LastErrorText());
  namesRead_ = true;
  alignas(dirent64) char buffer[32768];
  for (;;) {
    const ssize_t length = ::getdents64(fd_, buffer, sizeof buffer);
    if (length < 0) return platform::Status::Fail(LastErrorText());
    if (length == 0) return platform::Status::Ok();
    for (ssize_t offset = 0; offset < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") take(name);
    }
  }
}

std::optional<HostFileFacts> HostDirectory::Examine(const char* name) const {
  return ExamineAt(fd_, name);
}

platform::Result<std::string> HostDirectory::ReadLinkTarget(const char* name) const {
  return ReadLinkAt(fd_, name);
}

DirectoryFacts HostDirectory::Facts(const DirectoryFacts* parent) const {
  DirectoryFacts facts;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return facts;
  facts.identity = IdentityOf(info);
  facts.changedNs = NanosecondsOf(info.st_ctim);
  if (parent && parent->identity.device == facts.identity.device) {
    facts.changesTracked = parent->changesTracked;
    facts.fileSystemId = parent->fileSystemId;
    return facts;
  }
  struct statfs system {};
  if (::fstatfs(fd_, &system) == 0) {
    facts.changesTracked = TracksChanges(system);
    std::uint64_t id = 0;
    static_assert(sizeof(system.f_fsid) == sizeof(id));
    std::memcpy(&id, &system.f_fsid, sizeof(id));
    facts.fileSystemId = id;
  }
  return facts;
}

DirectoryCache::~DirectoryCache() {
  if (fd_ >= 0) ::close(fd_);
}

platform::Status DirectoryCache::Enter(const std::string& directory,
                                       const FileIdentity& directoryId) {
  if (directory_ == &directory && fd_ >= 0) return platform::Status::Ok();
  if (fd_ >= 0) ::close(fd_);
  directory_ = nullptr;
  fd_ = OpenDirectoryByPath(directory, O_PATH);
  if (fd_ < 0) return platform::Status::Fail(LastErrorText());
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return platform::Status::Fail(LastErrorText());
  if (IdentityOf(info) != directoryId) {
    ::close(fd_);
    fd_ = -1;
    return platform::Status::Fail("another directory took its place while PKZIP ran");
  }
  directory_ = &directory;
  return platform::Status::Ok();
}

platform::Result<ReadOnlyFile> DirectoryCache::Open(const std::string& directory,
                                                    const FileIdentity& directoryId,
                                                    const char* name,
                                                    const FileIdentity& expected) {
  if (auto entered = Enter(directory, directoryId); !entered) return entered;
  return ReadOnlyFile::Check(::openat(fd_, name, kOpenToRead), expected);
}

platform::Status DirectoryCache::CheckReadable(const std::string& directory,
                                               const FileIdentity& directoryId, const char* name) {
  if (auto entered = Enter(directory, directoryId); !entered) return entered;
  // With the effective IDs, as open checks them.
  if (::faccessat(fd_, name, R_OK, AT_EACCESS) != 0) return platform::Status::Fail(LastErrorText());
  return platform::Status::Ok();
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

platform::Result<std::size_t> ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer,
                                                   std::size_t length) const {
  std::size_t done = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (done < length) {
    ssize_t n = ::pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return platform::Status::Fail(LastErrorText());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::string LastErrorText() {
  return std::strerror(errno);
}

platform::Status CheckDirectoryWritable(const std::filesystem::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return platform::Status::Fail(LastErrorText());
  if (!S_ISDIR(info.st_mode)) return platform::Status::Fail(std::strerror(ENOTDIR));
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return platform::Status::Fail(LastErrorText());
  return platform::Status::Ok();
}

unsigned UsableProcessors() {
  unsigned count = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  // Under taskset or a container's CPU set fewer processors are ours than are online.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    unsigned allowed = static_cast<unsigned>(CPU_COUNT(&set));
    if (allowed > 0 && (count == 0 || allowed < count)) count = allowed;
  }
  return count == 0 ? 1 : count;
}

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() {
  return gInterrupted.load(std::memory_order_relaxed);
}

void ReturnLargeBuffersToSystem() {
#if defined(__GLIBC__)
  // A fixed threshold also stops glibc from raising it after each large free.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

std::vector<std::string> RegularFilesIn(int directoryFd,
                                        const std::function<bool(std::string_view)>& wanted) {
  std::vector<std::string> names;
  int listing = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(entries)) {
    std::string_view name = entry->d_name;
    if (!wanted(name)) continue;
    struct stat info {};
    if (::fstatat(directoryFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    names.emplace_back(name);
  }
  ::closedir(entries);
  return names;
}

}  // namespace bakrun::pkzip
