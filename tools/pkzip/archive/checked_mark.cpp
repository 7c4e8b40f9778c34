#include "pkzip/archive/checked_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include "pkzip/base/host_files.h"

namespace bakrun::pkzip {
namespace {

constexpr const char* kAttributeName = "user.bakrun.checked";
constexpr std::array<char, 8> kMagic = {'B', 'K', 'R', 'N', 'C', 'H', 'K', '1'};

// The attribute's value: the magic, the mark, and the stamp of the file it was left on, in
// the host's byte order (the mark only means something on the machine whose inodes it
// names).
struct Stored {
  std::array<char, 8> magic = kMagic;
  std::int64_t scanStartNs = 0;
  std::uint64_t coverage = 0;
  FileStamp stamp;
};
static_assert(sizeof(Stored) == 56);

}  // namespace

std::optional<FileStamp> StampOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size), NanosecondsOf(info.st_mtim)};
}

std::int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return NanosecondsOf(now);
}

std::optional<CheckedMark> ReadCheckedMark(int fd) {
  Stored stored;
  if (::fgetxattr(fd, kAttributeName, &stored, sizeof(stored)) != sizeof(stored))
    return std::nullopt;
  if (stored.magic != kMagic || StampOf(fd) != stored.stamp) return std::nullopt;
  if (stored.scanStartNs > NowNs()) return std::nullopt;  // a clock set back since, or made up
  return CheckedMark{stored.scanStartNs, stored.coverage};
}

bool LeaveCheckedMark(int fd, const CheckedMark& mark) {
  auto stamp = StampOf(fd);
  if (!stamp) return false;
  const Stored stored{kMagic, mark.scanStartNs, mark.coverage, *stamp};
  return ::fsetxattr(fd, kAttributeName, &stored, sizeof(stored), 0) == 0;
}

void RenewCheckedMark(const std::filesystem::path& path, const FileStamp& read,
                      const CheckedMark& mark) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  if (StampOf(fd) == read) (void)LeaveCheckedMark(fd, mark);
  ::close(fd);
}

}  // namespace bakrun::pkzip
