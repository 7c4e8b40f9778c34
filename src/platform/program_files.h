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

// The host path of the running program file, as its program directory sees it. That is
// the file itself, except in a program directory made of links (the one an installed
// Bakrun gives each user): a program started through a link that lies beside a link or
// file named bakrun.pif runs as the program of the link's directory, so that it keeps
// its state there while its code stays where it is installed. A link elsewhere (a
// ~/bin/bakrun pointing into a program directory) still runs in the directory it points
// into.
std::filesystem::path ExecutablePath();

// The rule above, for a program started by the name `started` (as the system saw it,
// relative to the working directory at start) whose running file is `running`.
std::filesystem::path ProgramFileStartedAs(const std::filesystem::path& started,
                                           const std::filesystem::path& running);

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

// Holds an advisory lock for the program directory while it lives: one copy of Bakrun
// runs per program directory. The lock is on the program file; in a program directory
// of links, whose program file others share, it is on a file of the directory's own,
// ".bakrun.lock" (not on the directory itself: PKZIP.EXE locks the directory of the
// archives it writes, and the session that inherits this lock runs it there). The
// system drops the lock when the last process holding its descriptor dies, so a crash
// never blocks the next start; a DOS session that inherits the descriptor keeps the
// lock until it has ended, also when the program itself was killed, so that no second
// run starts on the archive that the orphaned session still writes.
class InstanceLock {
 public:
  // Takes the lock; AlreadyHeld() is true when another process holds it.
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
