/*
 * Runs the notifier as a child process with its standard error on a pipe, and turns what it wrote
 * and its exit status into a Status. One deadline, fixed before the start, covers both the reading
 * and the wait for the child's end. The pipe is read first, so a child with much to say does not
 * stall on a full pipe while the program waits for it to exit.
 */
#include "platform/desktop_notification.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/program_runner.h"

namespace bakrun::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Not below 0, because poll() takes a negative timeout as a wait without end.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The notifier's words on standard error, up to the deadline or their end.
std::string ReadUntil(int descriptor, Clock::time_point deadline) {
  std::string text;
  constexpr std::size_t kLongestReason = 4096;
  for (;;) {
    pollfd watched{descriptor, POLLIN, 0};
    const int ready = ::poll(&watched, 1, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return text;
    char buffer[512];
    const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    // Beyond the limit the bytes are still read but dropped, so the child can go on writing. The
    // last piece is kept whole: 4095 bytes may grow to 4607.
    if (text.size() < kLongestReason) text.append(buffer, static_cast<std::size_t>(n));
  }
}

// The notifier's exit status once it has ended; nullopt when it has not by the deadline.
std::optional<int> WaitUntil(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A child ended by a signal gets a status as in a shell: SIGKILL, number 9, gives 137.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return -1;
    // Tested after waitpid(), so a child that has already ended is noticed even when reading used
    // up the time.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

Status RunDesktopNotifier(const std::filesystem::path& program,
                          const DesktopNotification& notification, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int reasons[2] = {-1, -1};
  if (::pipe2(reasons, O_CLOEXEC) != 0) {
    return Status::Fail(std::string("cannot start the notifier: ") + std::strerror(errno));
  }
  ProgramLaunch launch;
  launch.program = program;
  launch.arguments = {notification.appName, notification.icon, notification.summary,
                      notification.body};
  launch.workingDirectory = "/";
  launch.emptyInput = true;
  launch.errorDescriptor = reasons[1];
  // Its standard output says nothing we read; the reasons come on standard error.
  const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  launch.outputDescriptor = nothing;
  Result<pid_t> started = Spawn(launch);
  // Both ends handed to the child are closed here. While the program itself held the pipe's write
  // end, ReadUntil() would see no end of input and would last until the deadline.
  if (nothing >= 0) ::close(nothing);
  ::close(reasons[1]);
  if (!started) {
    ::close(reasons[0]);
    // The reason continues the caller's sentence ("The desktop was not told of the failed run:
    // ...").
    std::string reason = started.error();
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    return Status::Fail(std::move(reason));
  }
  const pid_t pid = *started;

  const std::string said = Trimmed(ReadUntil(reasons[0], deadline));
  ::close(reasons[0]);
  std::optional<int> status = WaitUntil(pid, deadline);
  if (!status) {
    ::kill(pid, SIGKILL);
    int ignored = 0;
    // The killed child is still waited for, so that no zombie remains; a signal that interrupts
    // the wait only repeats it.
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return Status::Fail("no answer from the session bus within " +
                        std::to_string(timeoutMs / 1000) + " s");
  }
  if (*status == 0) return Status::Ok();
  // The notifier's own words are preferred; its path and status stand in when it wrote nothing.
  if (!said.empty()) return Status::Fail(said);
  return Status::Fail(program.string() + " ended with status " + std::to_string(*status));
}

}  // namespace bakrun::platform
