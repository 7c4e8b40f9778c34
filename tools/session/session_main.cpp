// dossession: the DOS session of the program directory. Reads a PIF, runs the batch file
// it names from its start-up directory, and shows the output in a console window; with
// no display it writes the output to standard output and PAUSE goes on at once.
//
//   dossession [--style=1|2] [--quiet] [--pause-timeout=SECONDS] PIF
//
// Exit status: 0 when the script ran to its end and every program it ran ended well,
// 3 when it ran to its end but a program could not run or ended with another status
// (the script goes on past it, as in DOS), 1 when the PIF or the batch file cannot be
// read or the session was stopped, 2 for a wrong command line. What the last program
// came to (its own status, or that it could not be found) is in the report beside the
// batch file (platform/session_report.h), which the exit status has no room for.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/version.h"
#include "platform/display.h"
#include "platform/dos_drives.h"
#include "platform/dos_files.h"
#include "platform/program_files.h"
#include "platform/qt/qt_platform.h"
#include "session/batch_interpreter.h"
#include "session/console_session.h"
#include "session/session_setup.h"

namespace {

using bakrun::session::BatchInterpreter;
using bakrun::session::SessionPlan;

class StdoutConsole : public bakrun::session::BatchConsole {
 public:
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nobody reads the output any more; the backup goes on
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};

std::atomic<BatchInterpreter*> signalledInterpreter{nullptr};
int signalPipe[2] = {-1, -1};

extern "C" void StopOnSignal(int signal) {
  if (BatchInterpreter* interpreter = signalledInterpreter.load()) interpreter->RequestStop(signal);
  if (signalPipe[1] >= 0) {
    char byte = static_cast<char>(signal);
    [[maybe_unused]] ssize_t ignored = ::write(signalPipe[1], &byte, 1);
  }
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

// Keeps the output in an unnamed temporary file (gone with the session, however it ends)
// until the session's outcome is known; without such a file it goes out at once.
class HeldConsole : public bakrun::session::BatchConsole {
 public:
  HeldConsole() : file_(std::tmpfile()) {}
  ~HeldConsole() override {
    if (file_) std::fclose(file_);
  }
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;
  void Write(std::string_view bytes) override {
    if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      direct_.Write(bytes);
    }
  }
  // Writes what was kept to standard output.
  void Release() {
    if (!file_) return;
    std::rewind(file_);
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      direct_.Write(std::string_view(buffer, n));
    }
  }

 private:
  std::FILE* file_;
  StdoutConsole direct_;
};

int RunScript(bakrun::platform::DosFiles& files, const SessionPlan& plan,
              bakrun::session::BatchConsole& console) {
  BatchInterpreter interpreter(files, console, nullptr);
  signalledInterpreter.store(&interpreter);
  CatchStopSignals();
  bakrun::platform::Status result = RunSessionPlan(interpreter, plan, files);
  signalledInterpreter.store(nullptr);
  if (!result) {
    std::fprintf(stderr, "dossession: %s\n", result.error().c_str());
    return 1;
  }
  if (interpreter.StopRequested()) {
    std::fputs("dossession: stopped\n", stderr);
    return 1;
  }
  return interpreter.ProgramFailed() ? bakrun::session::kProgramFailedStatus : 0;
}

int RunWithoutWindow(bakrun::platform::DosFiles& files, const SessionPlan& plan, bool quiet) {
  if (!quiet) {
    StdoutConsole console;
    return RunScript(files, plan, console);
  }
  HeldConsole console;
  int status = RunScript(files, plan, console);
  if (status != 0) console.Release();
  return status;
}

int RunWithWindow(bakrun::platform::DosFiles& files, SessionPlan plan,
                  const bakrun::session::SessionOptions& options, char* programName) {
  // Qt reads options such as -style from its arguments; ours are not for Qt.
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  bakrun::platform::PrepareQtPlatform();
  QApplication app(qtArgc, qtArgv);
  app.setQuitOnLastWindowClosed(false);
  std::optional<std::chrono::milliseconds> patience;
  if (options.pauseTimeoutSeconds) patience = std::chrono::seconds(*options.pauseTimeoutSeconds);
  bakrun::session::ConsoleSession session(files, std::move(plan), options.style, patience);
  session.onEnd = [](int status) { QCoreApplication::exit(status); };

  // A stop signal reaches the GUI thread through a pipe, which wakes a waiting PAUSE.
  std::unique_ptr<QSocketNotifier> signalNotifier;
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&session] {
      char byte;
      while (::read(signalPipe[0], &byte, 1) > 0) {
      }
      session.Stop();
    });
  }
  CatchStopSignals();
  session.Start();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  auto options =
      bakrun::session::ParseSessionArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr,
                 "dossession: %s\nusage: dossession [--style=1|2] [--quiet] "
                 "[--pause-timeout=SECONDS] PIF\n",
                 options.error().c_str());
    return 2;
  }
  if (options->request == bakrun::session::SessionOptions::Request::Help) {
    std::fputs(bakrun::session::SessionUsageText().c_str(), stdout);
    return 0;
  }
  if (options->request == bakrun::session::SessionOptions::Request::Version) {
    std::fputs(bakrun::VersionText("dossession").c_str(), stdout);
    return 0;
  }
  // A reader that went away must not end a backup half-way.
  ::signal(SIGPIPE, SIG_IGN);
  bakrun::platform::ResetInheritedSignals();

  bakrun::platform::DosDrives drives;
  if (auto loaded = bakrun::platform::LoadProgramDriveTable(drives); !loaded) {
    std::fprintf(stderr, "dossession: %s\n", loaded.error().c_str());
  }
  auto plan = bakrun::session::PrepareSession(drives, options->pifFile);
  if (!plan) {
    std::fprintf(stderr, "dossession: %s\n", plan.error().c_str());
    return 1;
  }
  bakrun::platform::DosFiles files(drives);
  if (!bakrun::platform::WindowsCanBeSeen()) return RunWithoutWindow(files, *plan, options->quiet);
  return RunWithWindow(files, std::move(*plan), *options, argv[0]);
}
