#pragma once
// Writing below a target directory without ever leaving it. Every directory on the way to
// an entry is opened by handle, one component at a time, and a symbolic link is never
// followed: a link in the way (one that was there, or one restored from the same archive)
// makes the path refused, so no name can reach outside through it. A file is written under
// a temporary name in its own directory and renamed to its name once it is whole and has
// its mode and time; a failure or an interrupt takes the temporary file away again, and the
// temporary file of a killed run, known by a mark that only this program sets, is taken
// away by the next run that writes into its directory. Without
// replacing, the rename itself refuses an existing name, so a file that appears meanwhile
// is kept as well. Everything POSIX of a restore lives here.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/status.h"

namespace bakrun::pkzip {

struct OpenedDirectory;

class DirectoryHandle {
 public:
  // The target directory itself, made (with its parents) when missing. It is the user's
  // choice, so a link naming it is followed.
  static platform::Result<DirectoryHandle> OpenTarget(const std::filesystem::path& path);
  DirectoryHandle(DirectoryHandle&& other) noexcept
      : fd_(other.fd_), leftoversChecked_(other.leftoversChecked_.load()) {
    other.fd_ = -1;
  }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  ~DirectoryHandle();
  int fd() const { return fd_; }
  // How many handles are open in the process: jobs on their way hold theirs.
  static int OpenCount() { return openCount_.load(std::memory_order_relaxed); }

 private:
  explicit DirectoryHandle(int fd) : fd_(fd) {
    if (fd_ >= 0) openCount_.fetch_add(1, std::memory_order_relaxed);
  }
  static inline std::atomic<int> openCount_{0};
  friend OpenedDirectory OpenDirectoryBelow(const DirectoryHandle&, std::span<const std::string>,
                                            bool);
  friend class RestoreDirectories;
  friend class NewFile;
  int fd_ = -1;
  // The first new file in it looked for the leftovers of killed runs (files are written
  // on several threads).
  mutable std::atomic<bool> leftoversChecked_{false};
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

// The directories of a restore below its target, opened (and made) as OpenDirectoryBelow
// opens them, the recently used ones kept open: the entries of a directory follow one
// another, and the handle opened for the first serves the rest, each file opened relative
// to it. A handle is shared with the writers of the files in it, on any thread; a
// directory is walked to from the deepest one of its path that is open, never through a
// link.
class RestoreDirectories {
 public:
  explicit RestoreDirectories(const DirectoryHandle& target);
  struct Opened {
    std::shared_ptr<const DirectoryHandle> directory;
    bool refused = false;  // as OpenedDirectory's
    std::string problem;
  };
  // The directory of the components below the target (the target itself for none),
  // missing ones made.
  Opened Open(std::span<const std::string> components);
  // Whether that directory is open here already.
  bool IsOpen(std::span<const std::string> components) const;

 private:
  struct Kept {
    std::shared_ptr<const DirectoryHandle> handle;
    std::uint64_t lastUse = 0;
  };
  void Keep(const std::string& key, std::shared_ptr<const DirectoryHandle> directory);
  static constexpr std::size_t kKeptOpen = 64;
  const DirectoryHandle& target_;
  std::shared_ptr<const DirectoryHandle> targetShared_;
  std::unordered_map<std::string, Kept> open_;  // by the components joined with '/'
  std::uint64_t uses_ = 0;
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
