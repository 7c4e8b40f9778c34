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
  // Where its standard output and error go (-1: ours); its standard input is empty when
  // `emptyInput`, so that a program that would ask a question gets none to wait on.
  int outputDescriptor = -1;
  int errorDescriptor = -1;
  bool emptyInput = false;
  // Files and directories the program makes are its user's alone (umask 077): copies of
  // private archives stay private wherever the program puts them.
  bool privateFiles = false;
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

// Works out what to run for a program and its argument list: a DOS path (it holds a
// backslash) through the drive table, or a bare name on the search path. The working
// directory is the current DOS directory.
Result<ProgramLaunch> ResolveHostProgram(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const DosDrives& drives);

// Starts the program; returns its process id.
Result<pid_t> Spawn(const ProgramLaunch& launch);

// The executable that a bare program name stands for in the directories of `searchPath`
// (PATH's form, directories split by ':'); none when no directory holds it.
std::optional<std::filesystem::path> FindOnPath(const std::string& name,
                                                const std::string& searchPath);
// The same with the environment's PATH.
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

// What a started program writes, kept in memory files (one for its standard output, one
// for its standard error) that close with this object.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  bool ok() const { return out_ >= 0 && err_ >= 0; }
  int OutputDescriptor() const { return out_; }
  int ErrorDescriptor() const { return err_; }
  // What was written so far; more than `limit` bytes are cut to their last `limit`.
  static constexpr std::size_t kLimit = 16u << 20;
  std::string Output() const { return Read(out_); }
  std::string Error() const { return Read(err_); }

 private:
  static std::string Read(int fd);
  int out_ = -1;
  int err_ = -1;
};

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
