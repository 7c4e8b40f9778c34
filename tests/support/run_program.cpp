/*
 * Starts a child process with its output sent to files in a temporary directory, waits for it and
 * reads the files back. The shell and Python helpers only build an argument vector and go through
 * RunProgram, which starts the program and waits at once. The shared state is pid_: positive while
 * a started child has not been waited for, -1 otherwise, which turns Signal and a second Wait into
 * no-ops.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "support/temp_dir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace bakrun::testing {
namespace {

// The environment of the child: the test's own without the display (when asked), with
// the command's variables on top.
std::vector<std::string> ChildEnvironment(const ProgramCommand& command) {
  // Names to leave out of the inherited variables. The command's own are among them, so that a
  // name set on both sides does not appear twice.
  std::set<std::string> dropped;
  for (const auto& [name, value] : command.environment) dropped.insert(name);
  // This removes only inherited values: a command that sets one of these itself still gets it from
  // the second loop.
  if (!command.display) dropped.insert({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (!dropped.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
  }
  for (const auto& [name, value] : command.environment) {
    std::string entry = name;
    entry += '=';
    entry += value;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The pointers lead into the strings of `words`, which must stay alive and unchanged while they
// are used. The closing null is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// Output goes to files rather than pipes: a program that leaves a child holding its
// output open cannot stall the test, and nothing needs draining while it runs.
struct StartedProgram::Outputs {
  // Must stay the first member: the initialisers of the two paths use it.
  TempDir directory;
  fs::path out = directory.path() / "out";
  fs::path err = directory.path() / "err";
};

StartedProgram::StartedProgram(const ProgramCommand& command)
    : outputs_(std::make_unique<Outputs>()) {
  // Nothing to start: pid_ stays -1, so Wait() reports status -1.
  if (command.argv.empty()) return;
  // A copy, because the spawn call takes pointers to non-const characters.
  std::vector<std::string> words = command.argv;
  std::vector<std::string> environment = ChildEnvironment(command);
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputs_->out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, outputs_->err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The actions run in the order they were added, so the output files are opened before the
  // directory changes.
  if (!command.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, command.workingDirectory.c_str());
  pid_t pid = -1;
  // The error comes back as the return value, not in errno; pid_ is set only when it is 0.
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) pid_ = pid;
}

// Blocks until the child ends, so that it is reaped and its output directory is not removed while
// it still runs. To end it sooner, call Signal first.
StartedProgram::~StartedProgram() {
  if (pid_ > 0) Wait();
}

void StartedProgram::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

ProgramRun StartedProgram::Wait() {
  ProgramRun run;
  if (pid_ <= 0) return run;
  int status = 0;
  // A signal caught by the test itself can interrupt the wait; it is then simply taken up again.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the number may be given to another process, which Signal must not hit.
  pid_ = -1;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // The shell's convention: a child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
  run.out = outputs_->directory.Read("out");
  run.err = outputs_->directory.Read("err");
  return run;
}

ProgramRun RunProgram(const ProgramCommand& command) {
  return StartedProgram(command).Wait();
}

ProgramRun RunShell(const std::string& commandLine, const fs::path& directory) {
  return RunProgram({.argv = {"/bin/sh", "-c", commandLine}, .workingDirectory = directory});
}

// The arguments reach the program as sys.argv[1] onwards and need no quoting, since no shell is
// involved.
ProgramRun RunPython(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& directory) {
  std::vector<std::string> argv{"python3", "-c", program};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram({.argv = argv, .workingDirectory = directory});
}

// Within single quotes only the quote itself is special: it closes the word, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace bakrun::testing
