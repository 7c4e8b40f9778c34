#pragma once
// A DOS session with a window. The batch interpreter runs on a worker thread and posts
// its output to the window; the GUI thread only paints and takes keys. A worker thread
// rather than a socket notifier on the program's pipe, because COPY of a large archive
// and DEL block as long as a program does, and the interpreter stays a plain blocking
// library that the tests run without Qt.
//
// The session is over when the script has ended and the PIF says "close on exit" (the
// window closes), or, without that flag, when the user closes the window. Closing the
// window while the script runs stops it: the running program gets SIGTERM (SIGKILL on a
// second try) and the rest of the script is skipped. Closing it while PAUSE waits is the
// key PAUSE waits for: the script runs to its end and the window closes.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/dos_files.h"
#include "session/batch_interpreter.h"
#include "session/console_window.h"
#include "session/key_latch.h"
#include "session/session_setup.h"

namespace bakrun::session {

class ConsoleSession {
 public:
  // style 1: a normal window with the focus; 2: minimised. `pausePatience`: how long a
  // PAUSE waits for a key before it goes on by itself (none: as long as it takes).
  ConsoleSession(platform::DosFiles& files, SessionPlan plan, int style,
                 std::optional<std::chrono::milliseconds> pausePatience = std::nullopt);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // Shows the window and starts the script.
  void Start();
  // Stops the script as closing the window does (a signal to the session comes here).
  void Stop();

  // Called on the GUI thread, once, when the session is over: 0 when the script ran to
  // its end, 1 when it could not be read or was stopped.
  std::function<void(int status)> onEnd;

  ConsoleWindow& Window() { return window_; }
  KeyLatch& Keys() { return keys_; }
  bool ScriptRunning() const { return running_; }

 private:
  class PostingConsole;
  void ScriptEnded(const platform::Status& result);
  bool CloseRequested();
  void End(int status);

  platform::DosFiles& files_;
  SessionPlan plan_;
  int style_;
  ConsoleWindow window_;
  KeyLatch keys_;
  std::unique_ptr<PostingConsole> console_;
  std::unique_ptr<BatchInterpreter> interpreter_;
  std::thread worker_;
  bool running_ = false;
  bool stopping_ = false;
  bool ended_ = false;
  bool closeAtEnd_ = false;  // the user closed the window at a PAUSE
  int status_ = 0;
};

}  // namespace bakrun::session
