#pragma once
// A run that compared every file it covers with the archive, and met no problem, leaves a
// mark on the archive file it wrote (an extended attribute, never a byte of the ZIP data):
// the time its scan began and what the scan covered. Until the archive file changes, the
// mark says: each of those files that has not changed since that time (its change time,
// which the system keeps and no program can set back) holds what its entry holds. The next
// run over the same tree then keeps such a file's entry without reading the file.
//
// The mark is bound to the archive file it lies on (its device, inode, size and
// modification time): a file that another program wrote or changed has none that counts.
// Where the file system keeps no extended attributes, no mark is left and every file is
// read.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace bakrun::pkzip {

struct CheckedMark {
  std::int64_t scanStartNs = 0;  // the realtime clock, in nanoseconds since 1970
  std::uint64_t coverage = 0;    // ScanResult::coverage of that run
  bool operator==(const CheckedMark&) const = default;
};

// What tells one state of a file from another: what a mark is bound to.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(int fd);  // nullopt unless a regular file

// The realtime clock now, in nanoseconds since 1970.
std::int64_t NowNs();

// How much earlier than a mark's time a file must have changed last to count as settled:
// file times come from a clock that may lag the one the mark was taken from by a tick,
// and some file systems keep whole seconds only.
inline constexpr std::int64_t kSettleMarginNs = 2'000'000'000;

// The mark on the open file, when it has one that is bound to the file as it is now and
// does not lie in the future.
std::optional<CheckedMark> ReadCheckedMark(int fd);

// Leaves the mark on the open file, bound to it as it is now; false when the file system
// or the file's owner does not allow it (nothing is lost: the next run reads every file).
bool LeaveCheckedMark(int fd, const CheckedMark& mark);

// The mark of a run that wrote nothing goes on the file it read, if another program has not
// put another file in its place or changed it meanwhile.
void RenewCheckedMark(const std::filesystem::path& path, const FileStamp& read,
                      const CheckedMark& mark);

}  // namespace bakrun::pkzip
