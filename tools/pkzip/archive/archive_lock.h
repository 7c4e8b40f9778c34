#pragma once
// One PKZIP.EXE at a time writes the archives of a directory. Two runs on one archive
// would each write a new file from the same old one and the later rename would drop the
// other's entries, so every run that changes an archive holds an advisory lock (flock) on
// the archive's directory from before it reads the archive until its new file is in
// place. A second run waits for the first, says so, and then works on the first one's
// result: both backups are made, and a cron job that meets a manual run does not fail.
// The system drops the lock when its holder dies, so a crashed run never blocks the next.
// The lock is on the directory because a new archive has no file to lock yet and a
// replaced one changes its file; runs on other archives of the directory wait too.
//
// While the lock is held, no other run is writing in the directory, so every temporary
// file of PKZIP.EXE's there (".pkzip-XXXXXX", bearing its mark: archive_file.h) is the
// leftover of a run that was killed: RemoveLeftovers() deletes them, and never a file of
// a user's that only has such a name. Where the file system takes no locks (some network
// file systems), the run goes on without one and leaves such files alone.

#include <filesystem>
#include <functional>

#include "platform/status.h"

namespace bakrun::pkzip {

class ArchiveLock {
 public:
  ArchiveLock() = default;
  // Takes the lock, waiting while another run holds it; `waiting` is called once before
  // the wait. Fails only when a signal interrupts the wait.
  static platform::Result<ArchiveLock> Take(const std::filesystem::path& directory,
                                            const std::function<void()>& waiting);
  ArchiveLock(ArchiveLock&& other) noexcept
      : fd_(other.fd_), directory_(std::move(other.directory_)) {
    other.fd_ = -1;
  }
  ArchiveLock& operator=(ArchiveLock&&) = delete;
  ~ArchiveLock();

  bool Held() const { return fd_ >= 0; }
  // Deletes the temporary files that killed runs left in the directory; only while held.
  void RemoveLeftovers() const;

 private:
  int fd_ = -1;
  std::filesystem::path directory_;
};

}  // namespace bakrun::pkzip
