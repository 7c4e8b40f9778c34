#include "pkzip/archive/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pkzip/archive/archive_file.h"
#include "pkzip/base/host_files.h"

namespace bakrun::pkzip {

platform::Result<ArchiveLock> ArchiveLock::Take(const std::filesystem::path& directory,
                                                const std::function<void()>& waiting) {
  ArchiveLock lock;
  lock.directory_ = directory;
  lock.fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.fd_ < 0) return lock;  // unreadable: work on without a lock
  if (::flock(lock.fd_, LOCK_EX | LOCK_NB) == 0) return lock;
  if (errno != EWOULDBLOCK) {
    ::close(lock.fd_);  // no locks on this file system
    lock.fd_ = -1;
    return lock;
  }
  if (waiting) waiting();
  // A signal handler is installed without SA_RESTART, so a signal ends the wait.
  while (::flock(lock.fd_, LOCK_EX) != 0) {
    if (errno != EINTR || Interrupted()) {
      return platform::Status::Fail(Interrupted() ? "Interrupted" : LastErrorText());
    }
  }
  return lock;
}

ArchiveLock::~ArchiveLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

void ArchiveLock::RemoveLeftovers() const {
  if (fd_ < 0) return;
  auto leftovers =
      RegularFilesIn(fd_, [](std::string_view name) { return IsTemporaryName(std::string(name)); });
  for (const std::string& name : leftovers) {
    const int file = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    if (BearsTemporaryMark(file)) (void)::unlinkat(fd_, name.c_str(), 0);
    ::close(file);
  }
}

}  // namespace bakrun::pkzip
