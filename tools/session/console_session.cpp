#include "session/console_session.h"

#include <QMetaObject>
#include <csignal>
#include <cstdio>
#include <string>

namespace bakrun::session {

// Hands the interpreter's output from the worker thread to the window's thread.
class ConsoleSession::PostingConsole : public BatchConsole {
 public:
  explicit PostingConsole(ConsoleWindow& window) : window_(window) {}
  void Write(std::string_view bytes) override {
    QMetaObject::invokeMethod(
        &window_, [window = &window_, text = std::string(bytes)] { window->Append(text); },
        Qt::QueuedConnection);
  }

 private:
  ConsoleWindow& window_;
};

ConsoleSession::ConsoleSession(platform::DosFiles& files, SessionPlan plan, int style,
                               std::optional<std::chrono::milliseconds> pausePatience)
    : files_(files),
      plan_(std::move(plan)),
      style_(style),
      window_(
          QString::fromUtf8(plan_.pif.title.data(), static_cast<qsizetype>(plan_.pif.title.size())),
          80, 25),
      keys_(pausePatience),
      console_(std::make_unique<PostingConsole>(window_)),
      interpreter_(std::make_unique<BatchInterpreter>(files_, *console_, &keys_)) {
  window_.onKey = [this] { keys_.Press(); };
  window_.onCloseRequest = [this] { return CloseRequested(); };
}

ConsoleSession::~ConsoleSession() {
  if (worker_.joinable()) {
    interpreter_->RequestStop(SIGKILL);
    keys_.Close();
    worker_.join();
  }
}

void ConsoleSession::Start() {
  if (style_ == 2) {
    window_.showMinimized();
  } else {
    window_.show();
    window_.raise();
    window_.activateWindow();
  }
  running_ = true;
  worker_ = std::thread([this] {
    platform::Status result = RunSessionPlan(*interpreter_, plan_, files_);
    QMetaObject::invokeMethod(
        &window_, [this, result] { ScriptEnded(result); }, Qt::QueuedConnection);
  });
}

void ConsoleSession::Stop() {
  if (!running_) return End(status_);
  interpreter_->RequestStop(stopping_ ? SIGKILL : SIGTERM);
  stopping_ = true;
  keys_.Close();
}

void ConsoleSession::ScriptEnded(const platform::Status& result) {
  worker_.join();
  running_ = false;
  if (!result) {
    std::fprintf(stderr, "dossession: %s\n", result.error().c_str());
    window_.Append(result.error() + "\n");
    status_ = 1;
  }
  if (stopping_) {
    std::fputs("dossession: stopped\n", stderr);
    status_ = 1;
  }
  if (status_ == 0 && interpreter_->ProgramFailed()) status_ = kProgramFailedStatus;
  window_.Refresh();
  if (stopping_ || closeAtEnd_ || plan_.pif.closeOnExit) return End(status_);
  // As Windows marks a finished DOS program whose window stays open.
  window_.setWindowTitle(QStringLiteral("Inactive ") + window_.windowTitle());
}

bool ConsoleSession::CloseRequested() {
  if (running_ && keys_.Waiting() && !stopping_) {
    // A close at "Press any key to continue . . ." is the key it waits for: the script
    // goes on to its end (later pauses too) and the window closes then. Stopping it
    // here would fail a backup that had already finished.
    closeAtEnd_ = true;
    keys_.Close();
    return false;
  }
  if (running_) {
    Stop();
    return false;  // the window closes once the script has stopped
  }
  if (!ended_) {
    ended_ = true;
    if (onEnd) onEnd(status_);
  }
  return true;
}

void ConsoleSession::End(int status) {
  status_ = status;
  window_.close();  // reaches CloseRequested, which reports the end once
  if (!ended_) {
    ended_ = true;
    if (onEnd) onEnd(status_);
  }
}

}  // namespace bakrun::session
