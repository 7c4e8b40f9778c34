#pragma once
// The one way tests run a program: an argument vector (no shell unless argv names one),
// a working directory, extra environment variables, and with or without a display.
// Standard input is /dev/null; standard output and error are kept apart.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bakrun::testing {

struct ProgramCommand {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no slash
  std::filesystem::path workingDirectory = {};          // empty: the test's own
  std::map<std::string, std::string> environment = {};  // set on top of the test's own
  // false: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are taken away, as under cron.
  bool display = true;
};

struct ProgramRun {
  int status = -1;  // exit status; 128 + n when killed by signal n; -1 when not started
  std::string out;
  std::string err;
};

// Runs the program to its end.
ProgramRun RunProgram(const ProgramCommand& command);

// A shell command line (sh -c) run in a directory, for the outside tools whose
// arguments are easiest written as one line.
ProgramRun RunShell(const std::string& commandLine, const std::filesystem::path& directory = {});
// Runs `python3 -c program args...` in a directory (Python's zipfile makes the archives
// that Info-ZIP cannot).
ProgramRun RunPython(const std::string& program, const std::vector<std::string>& args = {},
                     const std::filesystem::path& directory = {});
// A shell word that stands for the text exactly.
std::string ShellQuote(const std::string& text);

// A program that is started now and waited for later.
class StartedProgram {
 public:
  explicit StartedProgram(const ProgramCommand& command);
  ~StartedProgram();  // waits for a program nobody waited for
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  void Signal(int signal) const;
  ProgramRun Wait();

 private:
  struct Outputs;
  std::unique_ptr<Outputs> outputs_;
  int pid_ = -1;
};

}  // namespace bakrun::testing
