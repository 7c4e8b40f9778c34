#pragma once
// Writing below a target directory without ever leaving it. Every directory on the way to
// an entry is opened by handle, one component at a time, and a symbolic link is never
// followed: a link in the way (one that was there, or one restored from the same archive)
// makes the path refused, so no name can reach outside through it. A file is written under
// a temporary name in its own directory and renamed to its name once it is whole and has
// its mode and time; a failure or an interrupt takes the temporary file away again. Without
// replacing, the rename itself refuses an existing name, so a file that appears meanwhile
// is kept as well. Everything POSIX of a restore lives here.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/status.h"

namespace bakrun::pkzip {

struct OpenedDirectory;

class DirectoryHandle {
 public:
  // The target directory itself, made (with its parents) when missing. It is the user's
  // choice, so a link naming it is followed.
  static platform::Result<DirectoryHandle> OpenTarget(const std::filesystem::path& path);
  DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  ~DirectoryHandle();
  int fd() const { return fd_; }

 private:
  explicit DirectoryHandle(int fd) : fd_(fd) {}
  friend OpenedDirectory OpenDirectoryBelow(const DirectoryHandle&, std::span<const std::string>,
                                            bool);
  int fd_ = -1;
};

struct OpenedDirectory {
  std::optional<DirectoryHandle> directory;
  // Set when the path is refused: a component is a symbolic link or no directory.
  bool refused = false;
  std::string problem;  // why there is no directory; empty when there is
};

// The directory that the components name below `top`; with makeMissing, missing ones are
// made (mode 0777 less the umask).
OpenedDirectory OpenDirectoryBelow(const DirectoryHandle& top,
                                   std::span<const std::string> components, bool makeMissing);

struct FileOnDisk {
  bool directory = false;
  bool symlink = false;
  std::time_t mtime = 0;
};

// What lies under `name` in the directory, without following a link; nullopt for nothing.
std::optional<FileOnDisk> ExamineBelow(const DirectoryHandle& directory, const std::string& name);

enum class Placed { Done, KeptExisting };

// A new file under a temporary name in a directory, that becomes its name on Commit.
class NewFile {
 public:
  static platform::Result<NewFile> Create(const DirectoryHandle& directory);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&&) = delete;
  ~NewFile();  // takes the temporary file away unless it was committed

  platform::Status Write(const char* bytes, std::size_t length);
  // True when a write failed because the disk (or the user's quota) is full.
  bool NoSpace() const { return noSpace_; }
  // Gives the file its permission bits and time and renames it to `name`. Without
  // `replace`, an existing name is kept (KeptExisting) and the new file taken away.
  platform::Result<Placed> Commit(const std::string& name, std::uint32_t permissions,
                                  std::time_t mtime, bool replace);

 private:
  NewFile(int directoryFd, int fd, std::string temporaryName)
      : directoryFd_(directoryFd), fd_(fd), temporaryName_(std::move(temporaryName)) {}
  int directoryFd_ = -1;
  int fd_ = -1;
  std::string temporaryName_;  // empty once committed or taken away
  bool noSpace_ = false;
};

// A symbolic link `name` -> `target` with the time, made under a temporary name and
// renamed into place as a file is.
platform::Result<Placed> PlaceSymbolicLink(const DirectoryHandle& directory,
                                           const std::string& name, const std::string& target,
                                           std::time_t mtime, bool replace);

// A directory's permission bits (when given) and time; the directory is opened below
// `top` as OpenDirectoryBelow opens it, never through a link.
platform::Status SetDirectoryFacts(const DirectoryHandle& top,
                                   std::span<const std::string> components,
                                   std::optional<std::uint32_t> permissions, std::time_t mtime);

// The permission bits that a new file gets when the archive names none: 0666 less the umask.
std::uint32_t DefaultFilePermissions();

}  // namespace bakrun::pkzip
