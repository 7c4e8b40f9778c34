#pragma once
// The batch interpreter of the DOS session. It knows COPY, DEL/ERASE, PAUSE, REM, ECHO,
// CALL, a leading '@', blank lines, and running a program by its DOS path (.COM, .EXE
// and .BAT are tried when no extension is given; a .BAT runs nested and the script goes
// on after it). It expands no variables and knows no redirection or pipes. A failing
// command prints a DOS-style message and the script goes on, as in DOS.

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/session_report.h"
#include "platform/status.h"
#include "session/batch_console.h"
#include "session/batch_program.h"
#include "session/batch_words.h"

namespace bakrun::session {

// The session's exit status when its script ran to the end but one of its programs
// failed; the program that started the session sees the backup did not go well.
inline constexpr int kProgramFailedStatus = 3;

class BatchInterpreter {
 public:
  // `keys` is the console's keyboard; nullptr when it has none, and PAUSE goes on at once.
  BatchInterpreter(platform::DosFiles& files, BatchConsole& console, KeySource* keys);

  // Runs a batch file to its end (or a stop). Fails only when the file cannot be read.
  platform::Status RunFile(std::string_view dosPath);
  // Runs one line as if it stood in a batch file.
  void RunLine(std::string_view line);

  // From any thread or a signal handler: the script ends after the current command, and
  // the program now running gets the signal.
  void RequestStop(int signal);
  bool StopRequested() const { return stop_.load(); }
  // True once a program of the script could not run or ended with a status other than 0,
  // or a COPY could not copy a file it found.
  // The script goes on, as in DOS; the session reports it in its own exit status.
  bool ProgramFailed() const { return programFailed_.load(); }
  // What the session's report says of the script so far: what the last command that
  // named a program came to, and whether a COPY failed. Its end is the caller's to say.
  // Safe from any thread.
  platform::SessionReport Report() const;
  // Runs on the interpreter's thread each time Report() has changed; set before a run.
  std::function<void()> onReportChange;

  bool EchoOn() const { return echo_; }

  // Batch files calling batch files nest this deep at most, so a script that runs itself
  // ends with a message instead of exhausting the stack.
  static constexpr int kMaxNesting = 16;

 private:
  struct Program {
    std::string dosPath;
    std::filesystem::path hostPath;
    bool batch = false;
  };

  platform::Status RunBatch(std::string_view dosPath, int depth);
  void Execute(std::string_view line, int depth);
  void Echo(const CommandLine& line);
  void Pause();
  void RunProgram(std::string_view name, std::string_view arguments, int depth);
  std::optional<Program> FindProgram(std::string_view name) const;
  void Say(std::string_view text) { console_.Write(text); }
  void NoteProgram(platform::SessionReport::Program program, int status = 0);
  void NoteCopyFailed();

  platform::DosFiles& files_;
  BatchConsole& console_;
  KeySource* keys_;
  ChildControl child_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> programFailed_{false};
  mutable std::mutex reportMutex_;
  platform::SessionReport report_;
  bool echo_ = true;
};

}  // namespace bakrun::session
