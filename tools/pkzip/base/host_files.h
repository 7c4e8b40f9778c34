#pragma once
// What PKZIP.EXE asks of the host beyond the DOS path layer: file facts from one stat,
// positioned reads that threads can share, whether a directory takes new files, the
// processors this process may use, signals that stop a run, and the allocator's caching.
// Everything POSIX lives here.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bakrun::pkzip {

// Identity of a file on the host: two paths name the same file when these are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// 48 bytes: a listing keeps one for every name of a tree.
struct HostFileFacts {
  std::uint64_t size = 0;  // of a link: the length of its target
  std::time_t mtime = 0;
  // When the file last changed in any way (its status change time), in nanoseconds since
  // 1970: the system sets it on every write, rename and change of mode, and no program
  // can set it back.
  std::int64_t changedNs = 0;
  std::uint32_t permissions = 0;  // the host's mode bits (rwx for user, group, other)
  bool regular = false;           // a regular file
  bool directory = false;         // a directory
  bool symlink = false;  // a symbolic link (ExamineName), or a name that was one (ExamineFile)
  FileIdentity identity;
};
static_assert(sizeof(HostFileFacts) <= 48);

// A directory as the system describes it.
struct DirectoryFacts {
  FileIdentity identity;
  std::int64_t changedNs = 0;  // as HostFileFacts::changedNs
  // Whether its file system keeps a change time that every write moves (ext4, XFS,
  // Btrfs, tmpfs and their kind); FAT and network file systems may not.
  bool changesTracked = false;
  std::uint64_t fileSystemId = 0;  // the file system's own id (statfs), 0 when it has none
};

// A file time in nanoseconds since 1970.
inline std::int64_t NanosecondsOf(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Facts of the file a path names, past a symbolic link: for the archive, which may be
// reached through one. nullopt when it does not exist or cannot be examined (errno says why).
std::optional<HostFileFacts> ExamineFile(const std::filesystem::path& path);

// Facts of the name itself: a symbolic link is described as the link, never followed, so
// that nothing of the tree's is read through one.
std::optional<HostFileFacts> ExamineName(const std::filesystem::path& path);

// The target path that a symbolic link holds, byte for byte.
platform::Result<std::string> ReadLinkTarget(const std::filesystem::path& path);

// A file opened for reading; reads at explicit offsets, so several threads may share it.
class ReadOnlyFile {
 public:
  // Opens the file the scan saw at `path`, and only that one: a symbolic link is refused
  // and so is another file put in its place since (another identity), so that a name
  // swapped for a link while PKZIP runs cannot make it read a file outside the tree.
  static platform::Result<ReadOnlyFile> Open(const std::string& path, const FileIdentity& expected);
  ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ~ReadOnlyFile();
  // Reads up to `length` bytes at `offset`, fewer only at the end of the file.
  platform::Result<std::size_t> ReadAt(std::uint64_t offset, void* buffer,
                                       std::size_t length) const;

 private:
  friend class DirectoryCache;
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
  // Takes an open descriptor and checks that it is the file the scan saw.
  static platform::Result<ReadOnlyFile> Check(int fd, const FileIdentity& expected);
  int fd_ = -1;
};

// A directory opened once for a scan: its names are listed and examined by name relative
// to it, so that the system walks one component a name instead of the whole path.
class HostDirectory {
 public:
  static platform::Result<HostDirectory> Open(const std::string& path);
  HostDirectory(HostDirectory&& other) noexcept : fd_(other.fd_), namesRead_(other.namesRead_) {
    other.fd_ = -1;
  }
  HostDirectory& operator=(HostDirectory&&) = delete;
  ~HostDirectory();
  // Hands each name it holds to `take`, "." and ".." left out, in no particular order.
  platform::Status ForEachName(const std::function<void(std::string_view)>& take) const;
  // As ExamineName, of a name in this directory; nullopt with errno set on failure.
  std::optional<HostFileFacts> Examine(const char* name) const;
  platform::Result<std::string> ReadLinkTarget(const char* name) const;
  // On the device of `parent` (the facts of the directory it is in, if known) it is on the
  // same file system, which is then not asked again.
  DirectoryFacts Facts(const DirectoryFacts* parent = nullptr) const;

 private:
  explicit HostDirectory(int fd) : fd_(fd) {}
  int fd_ = -1;
  mutable bool namesRead_ = false;  // the descriptor's position is past its first name
};

// One thread's way into the files of a run: it keeps the directory of the last file opened
// open, and opens a file by its name there. The directory must still be the one the scan
// saw (its identity), as the file must (ReadOnlyFile::Open), so that a directory swapped
// for a link while PKZIP runs cannot make it read files outside the tree.
class DirectoryCache {
 public:
  DirectoryCache() = default;
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;
  ~DirectoryCache();
  platform::Result<ReadOnlyFile> Open(const std::string& directory, const FileIdentity& directoryId,
                                      const char* name, const FileIdentity& expected);
  // Fails with the system's reason when the calling process may not read the file: the
  // same answer an open would give, for the price of one lookup.
  platform::Status CheckReadable(const std::string& directory, const FileIdentity& directoryId,
                                 const char* name);

 private:
  platform::Status Enter(const std::string& directory, const FileIdentity& directoryId);
  const std::string* directory_ = nullptr;
  int fd_ = -1;
};

// The system's text for the last error of the calling thread (errno).
std::string LastErrorText();

// Fails with a message when new files cannot be created in the directory.
platform::Status CheckDirectoryWritable(const std::filesystem::path& directory);

// Worker threads to run: the processors this process may run on, at least one.
unsigned UsableProcessors();

// SIGINT, SIGTERM and SIGHUP set a flag that the run checks; SIGPIPE is ignored.
void InstallInterruptHandlers();
bool Interrupted();

// Large buffers go straight back to the system when freed, so the resident size follows
// the data in flight instead of the allocator's high-water mark.
void ReturnLargeBuffersToSystem();

// The names of the regular files (never links, directories or devices) of an open
// directory that `wanted` picks; a directory that cannot be listed gives none. The clean-ups
// of crash leftovers use it, so that they can only ever remove a plain file.
std::vector<std::string> RegularFilesIn(int directoryFd,
                                        const std::function<bool(std::string_view)>& wanted);

}  // namespace bakrun::pkzip
