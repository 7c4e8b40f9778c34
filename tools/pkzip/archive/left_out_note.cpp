/*
 * Opens the archive and sets or removes one extended attribute on it, ignoring failures, so that a
 * missing note never fails the run.
 */
#include "pkzip/archive/left_out_note.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "components/archive_note.h"

namespace bakrun::pkzip {

void LeaveLeftOutNote(const std::filesystem::path& archive, std::uint64_t specialFiles) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; the type is then checked on the descriptor
  // that gets changed.
  int fd = ::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat facts {};
  if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) {
    if (specialFiles == 0) {
      (void)::fremovexattr(fd, components::kLeftOutNoteName);
    } else {
      const std::string note = components::LeftOutNote(specialFiles);
      (void)::fsetxattr(fd, components::kLeftOutNoteName, note.data(), note.size(), 0);
    }
  }
  ::close(fd);
}

}  // namespace bakrun::pkzip
