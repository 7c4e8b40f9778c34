#include "session/batch_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace bakrun::session {
namespace {

using platform::Result;
using platform::Status;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A descriptor that becomes readable when the process ends. Without it (kernels before
// 5.3) we read until end of file, which a background process that keeps the pipe open
// would delay.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Passes on whatever the pipe holds now, without waiting for more.
void DrainPipe(int fd, char* buffer, std::size_t size,
               const std::function<void(std::string_view)>& output) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n > 0) {
      output(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// Reads the program's output until the program has ended and its output is drained.
void PumpOutput(int pipeFd, int processFd, const std::function<void(std::string_view)>& output) {
  char buffer[16384];
  for (;;) {
    pollfd watched[2] = {{pipeFd, POLLIN, 0}, {processFd, POLLIN, 0}};
    int count = processFd >= 0 ? 2 : 1;
    if (::poll(watched, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (count == 2 && (watched[1].revents & POLLIN)) {
      DrainPipe(pipeFd, buffer, sizeof buffer, output);
      return;
    }
    if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(pipeFd, buffer, sizeof buffer);
      if (n > 0) {
        output(std::string_view(buffer, static_cast<std::size_t>(n)));
      } else if (n == 0 || errno != EINTR) {
        return;
      }
    }
  }
}

}  // namespace

void ChildControl::Signal(int signal) const {
  pid_t group = group_.load();
  if (group > 0) ::kill(-group, signal);
}

Result<int> RunHostProgram(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::function<void(std::string_view)>& output,
                           ChildControl& control) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    return Status::Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  Fd readEnd(pipeFds[0]);
  Fd writeEnd(pipeFds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  // The session ignores SIGPIPE (a closed stdout must not end a backup half-way) and
  // SIGXFSZ; an ignored signal would stay ignored across exec, so the program gets the
  // defaults. PKZIP.EXE sets its own.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGXFSZ})
    sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigmask(&attributes, &noMask);

  std::string path = program.string();
  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> words = arguments;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  writeEnd.Close();  // the child holds its own copy; end of file comes when it is done
  if (spawned != 0) return Status::Fail(std::strerror(spawned));

  control.group_.store(pid);
  Fd processFd(OpenProcessDescriptor(pid));
  PumpOutput(readEnd.get(), processFd.get(), output);

  // Wait without reaping first and forget the group before reaping: until the process is
  // reaped its id cannot be reused, so Signal() never aims at a recycled id (short of a
  // signal read just before this store and sent after the reap).
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  control.group_.store(0);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace bakrun::session
