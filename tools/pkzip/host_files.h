#pragma once
// What PKZIP.EXE asks of the host beyond the DOS path layer: file facts from one stat,
// positioned reads that threads can share, whether a directory takes new files, the
// processors this process may use, signals that stop a run, and the allocator's caching.
// Everything POSIX lives here.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/status.h"

namespace bakrun::pkzip {

// Identity of a file on the host: two paths name the same file when these are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct HostFileFacts {
  bool regular = false;    // a regular file (after following a symbolic link)
  bool directory = false;  // a directory (after following a symbolic link)
  bool symlink = false;    // the name itself is a symbolic link
  std::uint64_t size = 0;
  std::time_t mtime = 0;
  std::uint32_t permissions = 0;  // the host's mode bits (rwx for user, group, other)
  FileIdentity identity;
};

// Facts of the file a path names; nullopt when it does not exist or cannot be examined.
std::optional<HostFileFacts> ExamineFile(const std::filesystem::path& path);

// A file opened for reading; reads at explicit offsets, so several threads may share it.
class ReadOnlyFile {
 public:
  static platform::Result<ReadOnlyFile> Open(const std::filesystem::path& path);
  ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ~ReadOnlyFile();
  // Reads up to `length` bytes at `offset`, fewer only at the end of the file.
  platform::Result<std::size_t> ReadAt(std::uint64_t offset, void* buffer,
                                       std::size_t length) const;

 private:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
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

}  // namespace bakrun::pkzip
