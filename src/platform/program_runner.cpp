/*
 * Turns a DOS-style command line, or a program with an argument list, into a running Linux process
 * and follows it to its end. The two resolvers map DOS paths through the drive table and fill a
 * ProgramLaunch; MakeSessionUnattended may then add options to it, and Spawn starts the process
 * from it. The caller hands the returned process id to TaskTable, which reaps the process and
 * keeps its exit status. CapturedOutput supplies memory files whose descriptors can be set in the
 * launch before Spawn and read back later.
 */
#include "platform/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos_text.h"

extern char** environ;

namespace bakrun::platform {
namespace {

// Splits off the program word: up to the first space, or a double-quoted word.
std::pair<std::string, std::string> SplitCommandLine(const std::string& line) {
  std::size_t start = line.find_first_not_of(' ');
  // A blank line gives an empty program word, which ResolveCommandLine turns into a failure.
  if (start == std::string::npos) return {};
  std::size_t end;
  std::string program;
  if (line[start] == '"') {
    end = line.find('"', start + 1);
    // Quotes let the program path hold spaces: "C:\MY DIR\A.EXE" /x gives the word C:\MY DIR\A.EXE
    // and the argument /x. Without a closing quote the whole rest of the line is the word.
    program = line.substr(start + 1, (end == std::string::npos ? line.size() : end) - start - 1);
    end = (end == std::string::npos) ? line.size() : end + 1;
  } else {
    end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    program = line.substr(start, end - start);
  }
  // Spaces between the word and the argument are dropped; those inside or after the argument stay
  // as typed.
  std::size_t rest = line.find_first_not_of(' ', end);
  return {program, rest == std::string::npos ? std::string() : line.substr(rest)};
}

bool HasExtension(const std::string& name) {
  // Only the last component counts, so a dot in a directory name is no extension: C:\BAK.DIR\PACK
  // has none and becomes C:\BAK.DIR\PACK.EXE.
  std::string last = LastComponent(name);
  return last.find('.') != std::string::npos;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

Result<ProgramLaunch> ResolveCommandLine(const std::string& commandLine, int style,
                                         const DosDrives& drives,
                                         const std::string& programDirectory) {
  auto [word, argument] = SplitCommandLine(commandLine);
  if (word.empty())
    return Status::Fail("No program named in the command line \"" + commandLine + "\"");
  if (!HasExtension(word)) word += ".EXE";

  std::vector<std::string> candidates{drives.Absolute(word)};
  // A word with a backslash or a colon already says where to look, so the program directory is
  // tried for bare names only, and after the current directory.
  if (word.find('\\') == std::string::npos && word.find(':') == std::string::npos) {
    candidates.push_back(JoinDos(programDirectory, word));
  }
  std::error_code ec;
  std::optional<std::filesystem::path> found;
  for (const std::string& candidate : candidates) {
    auto host = drives.ToHost(candidate);
    // The overload with an error code returns false where the file cannot be examined, so the
    // search moves on to the next candidate instead of throwing.
    if (host && std::filesystem::is_regular_file(*host, ec)) {
      found = *host;
      break;
    }
  }
  if (!found) return Status::Fail("Cannot find " + word);

  auto workingDirectory = drives.ToHost(drives.CurrentDirectory());
  if (!workingDirectory) return workingDirectory.status();

  ProgramLaunch launch;
  launch.workingDirectory = *workingDirectory;
  if (EndsWithIgnoringCase(word, ".pif")) {
    auto runner = drives.ToHost(JoinDos(programDirectory, kSessionRunnerName));
    if (!runner) return runner.status();
    launch.program = *runner;
    launch.arguments = {"--style=" + std::to_string(style), found->string()};
  } else {
    launch.program = *found;
    // The rest of the line stays one argument: for A.EXE /x /y the program receives the single
    // argument "/x /y".
    if (!argument.empty()) launch.arguments.push_back(argument);
  }
  return launch;
}

Result<ProgramLaunch> ResolveHostProgram(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const DosDrives& drives) {
  ProgramLaunch launch;
  if (program.find('\\') != std::string::npos) {
    auto host = drives.ToHost(program);
    if (!host) return host.status();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*host, ec)) return Status::Fail("Cannot find " + program);
    launch.program = *host;
  } else {
    auto found = FindOnPath(program);
    if (!found) return Status::Fail(program + " is not installed");
    launch.program = *found;
  }
  auto workingDirectory = drives.ToHost(drives.CurrentDirectory());
  if (!workingDirectory) return workingDirectory.status();
  launch.workingDirectory = *workingDirectory;
  launch.arguments = arguments;
  return launch;
}

void MakeSessionUnattended(ProgramLaunch& launch) {
  if (launch.program.filename() != kSessionRunnerName) return;
  // The options go in front, because the launch already holds the style option and then the path
  // of the .pif file.
  launch.arguments.insert(
      launch.arguments.begin(),
      {"--quiet", "--pause-timeout=" + std::to_string(kUnattendedPauseSeconds)});
}

Result<pid_t> Spawn(const ProgramLaunch& launch) {
  std::vector<std::string> words{launch.program.string()};
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // argv points into the strings of words, so words must not change or go away until posix_spawn
  // has returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The directory changes in the child only; our own working directory stays as it is.
  posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory.c_str());
  if (launch.emptyInput) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (launch.outputDescriptor >= 0)
    posix_spawn_file_actions_adddup2(&actions, launch.outputDescriptor, 1);
  if (launch.errorDescriptor >= 0)
    posix_spawn_file_actions_adddup2(&actions, launch.errorDescriptor, 2);
  // Bakrun ignores SIGXFSZ and SIGPIPE for itself (see ResetInheritedSignals); an ignored
  // signal would stay ignored across exec, so a started program gets the default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A copy without close-on-exec is what the program inherits; ours keeps the flag, so
  // that no other program started later inherits it.
  int inherited = -1;
  if (launch.inheritedDescriptor >= 0) {
    // The copy gets the lowest free number from 3 up, so it can never land on 0, 1 or 2, which the
    // file actions above may replace in the child.
    inherited = ::fcntl(launch.inheritedDescriptor, F_DUPFD, 3);
    if (inherited < 0) {
      posix_spawnattr_destroy(&attributes);
      posix_spawn_file_actions_destroy(&actions);
      return Status::Fail("Cannot start " + launch.program.string() + ": " + std::strerror(errno));
    }
  }
  pid_t pid = 0;
  // The child takes the umask it is spawned with; ours is back at once after.
  const mode_t umaskBefore = launch.privateFiles ? ::umask(077) : 0;
  // posix_spawn returns the error number itself, which is why the message below uses the result
  // and not errno.
  int error =
      posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), environ);
  if (launch.privateFiles) ::umask(umaskBefore);
  if (inherited >= 0) ::close(inherited);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return Status::Fail("Cannot start " + launch.program.string() + ": " + std::strerror(error));
  return pid;
}

std::optional<std::filesystem::path> FindOnPath(const std::string& name,
                                                const std::string& searchPath) {
  // A name with a slash would lead out of the listed directories, so it is refused like an empty
  // one.
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = searchPath.find(':', start);
    std::string directory = searchPath.substr(start, end == std::string::npos ? end : end - start);
    // An empty entry is the current directory in PATH's rules; a program of ours never
    // runs whatever lies in the directory it happens to be started from.
    if (!directory.empty() && directory.front() == '/') {
      std::filesystem::path candidate = std::filesystem::path(directory) / name;
      struct stat st {};
      // stat follows links, so a link to an executable file counts; a directory of that name is
      // passed over and the search goes on.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

std::optional<std::filesystem::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  return FindOnPath(name, path ? path : "/usr/local/bin:/usr/bin:/bin");
}

CapturedOutput::CapturedOutput()
    : out_(::memfd_create("bakrun-output", MFD_CLOEXEC)),
      err_(::memfd_create("bakrun-errors", MFD_CLOEXEC)) {}

CapturedOutput::~CapturedOutput() {
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

std::string CapturedOutput::Read(int fd) {
  if (fd < 0) return {};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return {};
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t length = size < kLimit ? size : kLimit;
  std::string bytes(length, '\0');
  std::size_t got = 0;
  // Keeps the tail, where a failing program's last messages stand. With 20 MiB written and a limit
  // of 16 MiB, reading starts at 4 MiB.
  const off_t from = static_cast<off_t>(size - length);
  while (got < length) {
    // pread leaves the file offset alone. The started program shares that offset through its
    // duplicated descriptor, so moving it would misplace what it writes next.
    ssize_t n = ::pread(fd, bytes.data() + got, length - got, from + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

int TaskTable::ModuleUsage(pid_t pid) {
  auto it = running_.find(pid);
  // An unknown process, or one already seen to end, answers 0 without another waitpid: once
  // reaped, its number may belong to a different process.
  if (it == running_.end() || !it->second) return 0;
  int status = 0;
  pid_t done = ::waitpid(pid, &status, WNOHANG);
  if (done == 0) return 1;
  // An interrupted call says nothing about the process, so it counts as running and the next poll
  // asks again.
  if (done < 0 && errno == EINTR) return 1;
  it->second = false;
  // If waitpid fails, no status is stored and ExitStatus stays empty. A process ended by SIGKILL
  // (9) is stored as 137.
  if (done == pid)
    exitStatus_[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return 0;
}

std::optional<int> TaskTable::ExitStatus(pid_t pid) const {
  auto it = exitStatus_.find(pid);
  if (it == exitStatus_.end()) return std::nullopt;
  return it->second;
}

void TaskTable::Stop(pid_t pid, int graceMs) {
  // While this returns 1 the process has not been reaped, so its number cannot have been reused
  // and the signals below reach the right one.
  if (ModuleUsage(pid) == 0) return;
  ::kill(pid, SIGTERM);
  constexpr int kPollMs = 20;
  // The wait is counted in sleeps of 20 ms, so it rounds up: a grace of 50 polls at 0, 20 and 40
  // and lasts about 60 ms.
  for (int waited = 0; waited < graceMs; waited += kPollMs) {
    if (ModuleUsage(pid) == 0) return;
    ::usleep(kPollMs * 1000);
  }
  ::kill(pid, SIGKILL);
  while (ModuleUsage(pid) != 0) ::usleep(kPollMs * 1000);
}

void TaskTable::ReapEnded() {
  for (auto& [pid, running] : running_) {
    // ModuleUsage changes the entry's value but adds or removes none in running_, so calling it
    // inside this loop is allowed.
    if (running) ModuleUsage(pid);
  }
}

}  // namespace bakrun::platform
