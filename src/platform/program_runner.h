#pragma once
// Starting host programs from a DOS-style command line and watching them, without a
// shell: the first word names the program, the rest of the line is its one argument,
// as the window system hands it over. A program information file (.pif) runs in the
// DOS session runner that ships beside the program.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/status.h"

namespace bakrun::platform {

struct ProgramLaunch {
  std::filesystem::path program;  // host path of the executable
  std::vector<std::string> arguments;
  std::filesystem::path workingDirectory;
  // A descriptor the program inherits (and hands on to what it starts); -1 for none.
  // Every other descriptor of ours is closed on exec.
  int inheritedDescriptor = -1;
};

// The file name of the session runner in the program directory.
inline constexpr const char* kSessionRunnerName = "dossession";

// Works out what to run for a command line. The program is looked up as a DOS path in
// the current directory, then (for a bare name) in the program directory; a name without
// an extension gets ".EXE". The working directory is the current DOS directory.
Result<ProgramLaunch> ResolveCommandLine(const std::string& commandLine, int style,
                                         const DosDrives& drives,
                                         const std::string& programDirectory);

// A DOS session of a run that nobody watches (a schedule named on the command line):
// its output is kept and shown only when it failed, and a PAUSE in it goes on by itself
// when no key is pressed in a minute, as a message box nobody answers closes, so that the
// run always ends. Nothing for a launch that is no session.
inline constexpr int kUnattendedPauseSeconds = 60;
void MakeSessionUnattended(ProgramLaunch& launch);

// Starts the program; returns its process id.
Result<pid_t> Spawn(const ProgramLaunch& launch);

// The started programs and whether each still runs.
class TaskTable {
 public:
  void Add(pid_t pid) { running_[pid] = true; }
  // 1 while the process lives, 0 once it has ended (it is reaped on the way).
  int ModuleUsage(pid_t pid);
  // How an ended process ended: its exit status, or 128 + the signal that ended it.
  std::optional<int> ExitStatus(pid_t pid) const;
  // Reaps every started process that has ended, so none lingers as a zombie.
  void ReapEnded();
  // Sends SIGTERM and waits up to `graceMs` for the process to end, then kills it.
  void Stop(pid_t pid, int graceMs);

 private:
  std::map<pid_t, bool> running_;
  std::map<pid_t, int> exitStatus_;
};

}  // namespace bakrun::platform
