#pragma once
// What the host says about the running program file: where it lies, and whether another
// process runs the same file.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos_drives.h"
#include "platform/status.h"

namespace bakrun::platform {

// The host path of the running executable.
std::filesystem::path ExecutablePath();

// A DOS directory path without its trailing backslash, except at a drive root ("C:\").
std::string WithoutTrailingBackslash(std::string directory);

// The drive table beside the running program: every program of the program directory
// sees the same drives.
inline constexpr const char* kDriveTableName = "drives.cfg";
Status LoadProgramDriveTable(DosDrives& drives);

// Makes the host working directory the current DOS drive and directory, so that relative
// DOS names given to a tool mean what they mean in the shell that started it.
void StartInWorkingDirectory(DosDrives& drives);

// Sets the signal dispositions that keep failures from passing in silence, whatever the
// starting process (cron, a service manager, a script) handed down: SIGCHLD back to the
// default, as an ignored one makes the exit status of started programs unknowable (a
// failed archiver would pass as done); SIGXFSZ ignored, as under a file-size limit it
// would kill a writer midway and leave its temporary file behind, where the write should
// fail and be reported; SIGPIPE ignored, as a message to a standard error whose reader
// has gone (`bakrun week.cfg 2>&1 | head`) would otherwise end the run before its later
// jobs and log lines. Programs started from here get the default SIGXFSZ and SIGPIPE
// back.
void ResetInheritedSignals();

// The program directory as a DOS path, through the drive table.
std::string ProgramDirectoryOf(const std::filesystem::path& executable, const DosDrives& drives);

// Holds an advisory lock on the program file while it lives. The system drops the lock
// when the last process holding its descriptor dies, so a crash never blocks the next
// start; a DOS session that inherits the descriptor keeps the lock until it has ended,
// also when the program itself was killed, so that no second run starts on the archive
// that the orphaned session still writes.
class InstanceLock {
 public:
  // Takes the lock on the file; AlreadyHeld() is true when another process holds it.
  explicit InstanceLock(const std::filesystem::path& programFile);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  bool AlreadyHeld() const { return alreadyHeld_; }
  // The descriptor that holds the lock (close-on-exec); -1 when none is held.
  int Descriptor() const { return alreadyHeld_ ? -1 : fd_; }

 private:
  int fd_ = -1;
  bool alreadyHeld_ = false;
};

}  // namespace bakrun::platform
