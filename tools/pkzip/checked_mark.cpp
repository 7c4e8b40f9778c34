/*
 * Stores a scan's start time and coverage in an extended attribute of an open file, together with
 * the file's inode, size and modification time. LeaveCheckedMark writes it, and ReadCheckedMark
 * returns it only while those three still match. Both take them from StampOf through Describe.
 * Setting the attribute leaves the modification time alone, so a mark does not invalidate itself.
 */
#include "checked_mark.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <cstring>
#include <ctime>

namespace bakrun::pkzip {
namespace {

constexpr const char* kAttributeName = "user.bakrun.checked";
constexpr std::array<char, 8> kMagic = {'B', 'K', 'R', 'N', 'C', 'H', 'K', '1'};

// The attribute's value: the magic, then six 8-byte numbers in the host's byte order (the
// mark only means something on the machine whose inodes it names).
struct Stored {
  std::array<char, 8> magic = kMagic;
  std::int64_t scanStartNs = 0;
  std::uint64_t coverage = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
};
// The struct is written and read as raw bytes, so it must have no padding: 8 + 5 * 8 = 48.
static_assert(sizeof(Stored) == 48);

// Fills only the fields that tie the mark to the file; fails for anything but a regular file.
bool Describe(int fd, Stored& stored) {
  auto stamp = StampOf(fd);
  if (!stamp) return false;
  stored.inode = stamp->inode;
  stored.size = stamp->size;
  stored.modifiedNs = stamp->modifiedNs;
  return true;
}

}  // namespace

std::optional<FileStamp> StampOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{
      static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::optional<CheckedMark> ReadCheckedMark(int fd) {
  Stored stored;
  // An absent attribute gives -1, as does a longer one; a shorter one gives its own length. All
  // count as no mark.
  if (::fgetxattr(fd, kAttributeName, &stored, sizeof(stored)) != sizeof(stored))
    return std::nullopt;
  Stored now;
  if (stored.magic != kMagic || !Describe(fd, now)) return std::nullopt;
  if (stored.inode != now.inode || stored.size != now.size || stored.modifiedNs != now.modifiedNs)
    return std::nullopt;
  if (stored.scanStartNs > NowNs()) return std::nullopt;  // a clock set back since, or made up
  return CheckedMark{stored.scanStartNs, stored.coverage};
}

bool LeaveCheckedMark(int fd, const CheckedMark& mark) {
  Stored stored;
  if (!Describe(fd, stored)) return false;
  stored.scanStartNs = mark.scanStartNs;
  stored.coverage = mark.coverage;
  // Flags of 0 create the attribute or replace an earlier mark.
  return ::fsetxattr(fd, kAttributeName, &stored, sizeof(stored), 0) == 0;
}

}  // namespace bakrun::pkzip
