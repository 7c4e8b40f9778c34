#include "platform/qt/qt_host.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop_notification.h"
#include "platform/qt/message_box.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/screen_centring.h"

namespace bakrun::platform {
namespace {

std::string Bytes(const QString& text) {
  return text.toUtf8().toStdString();
}

int terminationPipe[2] = {-1, -1};

void OnSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(terminationPipe[1], &byte, 1);
}

}  // namespace

void ReturnFreedMemoryToSystem() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

QtHost::QtHost(DosDrives& drives, Options options) : files_(drives), options_(std::move(options)) {}

QtHost::~QtHost() {
  for (auto& [id, timer] : timers_) delete timer;
}

void QtHost::MessageBox(const std::string& text) {
  // An unattended run (a schedule named on the command line) also says it on standard
  // error, with a display or without: cron mails what a box in an empty session shows.
  if (!options_.interactive || !options_.commandLine.empty()) {
    std::fprintf(stderr, "%s: %s\n", ProgramTitle().c_str(), text.c_str());
    std::fflush(stderr);
  }
  if (!options_.interactive) return;
  ProgramMessageBox box(ToQString(ProgramTitle()), ToQString(text));
  // Plain text always: Qt would take a text that looks like markup for markup, so a
  // directory named "<b>x" would vanish from a message that names it.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::optional<std::string> QtHost::InputBox(const std::string& prompt, const std::string& title,
                                            const std::string& defaultText) {
  if (!options_.interactive) return std::nullopt;
  // A box asked without a title of its own ("save as", a new directory) bears the program
  // title, as every message box does; Qt would show the executable's name. Owned by the
  // modal window that asks, which the picker keeps above other windows, and centred as
  // the program's windows are (Qt would put it a guessed title bar above the middle).
  const std::string& caption = title.empty() ? ProgramTitle() : title;
  // On the heap, watched: the window that owns it may go, and take it along, while the
  // box waits for its answer.
  QPointer<QInputDialog> box = new QInputDialog(QApplication::activeModalWidget());
  box->setWindowTitle(ToQString(caption));
  box->setLabelText(ToQString(prompt));
  box->setTextValue(ToQString(defaultText));
  new ScreenCentring(*box);
  const bool ok = box->exec() == QDialog::Accepted && box;
  std::optional<std::string> answer;
  if (ok) answer = Bytes(box->textValue());
  delete box;
  return answer;
}

void QtHost::Beep() {
  QApplication::beep();
}

void QtHost::Diagnostic(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", ProgramTitle().c_str(), text.c_str());
  std::fflush(stderr);
}

Status QtHost::NotifyDesktop(const std::string& summary, const std::string& body) {
  // Beside the program, as the session runner is.
  return RunDesktopNotifier(options_.executable.parent_path() / kDesktopNotifierName,
                            {ProgramTitle(), "bakrun", summary, body});
}

void QtHost::CloseModalWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
}

ScreenSize QtHost::Screen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {800 * kTwipsPerPixel, 600 * kTwipsPerPixel};
  QRect geometry = screen->geometry();
  return {geometry.width() * kTwipsPerPixel, geometry.height() * kTwipsPerPixel};
}

void QtHost::Yield() {
  tasks_.ReapEnded();
  if (ending_) return;
  // Sleep in the event loop until input or a timer arrives, at most one tick: a job's
  // end is seen within a tick and an idle wait costs next to no processor time.
  QEventLoop loop;
  QTimer::singleShot(kYieldTickMs, &loop, &QEventLoop::quit);
  loop.exec();
}

TimerId QtHost::StartTimer(int intervalMs, std::function<void()> tick) {
  TimerId id = nextTimer_++;
  auto* timer = new QTimer();
  // A coarse timer may tick up to 5% early; a tick must never come before its interval.
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(intervalMs);
  QObject::connect(timer, &QTimer::timeout, timer, [tick = std::move(tick)] { tick(); });
  timers_[id] = timer;
  timer->start();
  return id;
}

void QtHost::StopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();  // may be stopped from inside its own tick
  timers_.erase(it);
}

TaskHandle QtHost::StartProgram(const std::string& commandLine, int style) {
  tasks_.ReapEnded();  // help programs started earlier must not linger as zombies
  auto launch = ResolveCommandLine(commandLine, style, files_.Drives(), ProgramDirectory());
  if (!launch) return 0;
  if (launch->program.filename() == kSessionRunnerName) {
    // The session holds the instance lock with us, and keeps it when we are killed, until
    // it has finished its archive.
    if (instanceLock_) launch->inheritedDescriptor = instanceLock_->Descriptor();
    if (!options_.commandLine.empty()) MakeSessionUnattended(*launch);
  }
  auto pid = Spawn(*launch);
  if (!pid) return 0;
  tasks_.Add(*pid);
  return *pid;
}

int QtHost::ModuleUsage(TaskHandle task) {
  return tasks_.ModuleUsage(static_cast<pid_t>(task));
}

std::optional<int> QtHost::TaskExitStatus(TaskHandle task) {
  return tasks_.ExitStatus(static_cast<pid_t>(task));
}

void QtHost::StopTask(TaskHandle task) {
  // A session passes the signal on to its archiver, which leaves the old archive as it
  // was; ten seconds is time enough for that.
  constexpr int kGraceMs = 10000;
  tasks_.Stop(static_cast<pid_t>(task), kGraceMs);
}

TaskHandle QtHost::StartHostProgram(const std::string& program,
                                    const std::vector<std::string>& arguments) {
  tasks_.ReapEnded();
  auto launch = ResolveHostProgram(program, arguments, files_.Drives());
  if (!launch) return 0;
  auto output = std::make_unique<CapturedOutput>();
  if (!output->ok()) return 0;
  launch->outputDescriptor = output->OutputDescriptor();
  launch->errorDescriptor = output->ErrorDescriptor();
  launch->emptyInput = true;
  launch->privateFiles = true;
  auto pid = Spawn(*launch);
  if (!pid) return 0;
  tasks_.Add(*pid);
  // A pid is used again once reaped: the output of an earlier task under it goes.
  outputs_[*pid] = std::move(output);
  return *pid;
}

bool QtHost::HostProgramInstalled(const std::string& program) {
  return FindOnPath(program).has_value();
}

ProgramOutput QtHost::TaskOutput(TaskHandle task) {
  auto it = outputs_.find(task);
  if (it == outputs_.end()) return {};
  // Every rclone run of every job would otherwise keep two descriptors open for good.
  ProgramOutput output{it->second->Output(), it->second->Error()};
  outputs_.erase(it);
  return output;
}

std::string QtHost::ProgramDirectory() {
  return ProgramDirectoryOf(options_.executable, files_.Drives());
}

bool QtHost::AnotherInstanceRunning() {
  if (!instanceLock_) instanceLock_ = std::make_unique<InstanceLock>(options_.executable);
  return instanceLock_->AlreadyHeld();
}

std::tm QtHost::LocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

void QtHost::EndProgram(int status) {
  ending_ = true;
  exitStatus_ = status;
  if (onEnding_) onEnding_();
  QCoreApplication::exit(status);
}

void QtHost::OnTerminationRequest(std::function<void()> handler) {
  // Close-on-exec: started programs must not hold the pipe; non-blocking: the signal
  // handler must never wait on a full pipe.
  if (terminationPipe[0] < 0 && ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
    char byte;
    [[maybe_unused]] ssize_t n = ::read(terminationPipe[0], &byte, 1);
    handler();
  });
  terminationWatcher_.reset(notifier);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace bakrun::platform
