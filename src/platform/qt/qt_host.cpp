#include "platform/qt/qt_host.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop_notification.h"
#include "platform/qt/qt_text.h"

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

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// Without a display, standard error is what cron mails: keep the offscreen platform's
// remarks ("This plugin does not support raise()") and the runtime-directory note out.
void QuietOffscreenMessages(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (type != QtCriticalMsg && type != QtFatalMsg &&
      (message.startsWith("This plugin does not support") ||
       message.startsWith("QStandardPaths:"))) {
    return;
  }
  if (defaultMessageHandler) defaultMessageHandler(type, context, message);
}

}  // namespace

void ReturnFreedMemoryToSystem() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void PrepareQtPlatform() {
  if (DisplayAvailable()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  defaultMessageHandler = qInstallMessageHandler(QuietOffscreenMessages);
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
  QMessageBox box(QMessageBox::NoIcon, ToQString(ProgramTitle()), ToQString(text), QMessageBox::Ok);
  // Plain text always: Qt would take a text that looks like markup for markup, so a
  // directory named "<b>x" would vanish from a message that names it.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::optional<std::string> QtHost::InputBox(const std::string& prompt, const std::string& title,
                                            const std::string& defaultText) {
  if (!options_.interactive) return std::nullopt;
  bool ok = false;
  // A box asked without a title of its own ("save as", a new directory) bears the program
  // title, as every message box does; Qt would show the executable's name. Owned by the
  // modal window that asks, which the picker keeps above other windows.
  const std::string& caption = title.empty() ? ProgramTitle() : title;
  QString answer =
      QInputDialog::getText(QApplication::activeModalWidget(), ToQString(caption),
                            ToQString(prompt), QLineEdit::Normal, ToQString(defaultText), &ok);
  if (!ok) return std::nullopt;
  return Bytes(answer);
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
    // An unattended run prints the session's output only for a job that failed.
    if (!options_.commandLine.empty())
      launch->arguments.insert(launch->arguments.begin(), "--quiet");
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
