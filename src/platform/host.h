#pragma once
// Everything the program takes from the operating system and the desktop (message boxes,
// dialogs, timers, the screen), behind one interface: a Qt implementation runs the real
// program, a scriptable fake runs the tests. Forms and operations call only this and the
// window system of forms/window_system.h, never Qt or POSIX directly.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::platform {

// A started task; 0 is no task.
using TaskHandle = std::int64_t;
using TimerId = int;

// Window styles of a started program.
inline constexpr int kStyleNormal = 1;     // normal window with the focus
inline constexpr int kStyleMinimised = 2;  // minimised

// Places and sizes are in twips; the screen shows 15 of them to a logical pixel.
inline constexpr int kTwipsPerPixel = 15;

// What a program started by StartHostProgram wrote.
struct ProgramOutput {
  std::string out;  // standard output
  std::string err;  // standard error
};

struct ScreenSize {
  int width = 0;   // twips
  int height = 0;  // twips
};

class Host {
 public:
  virtual ~Host() = default;

  // The title that message boxes carry.
  const std::string& ProgramTitle() const { return programTitle_; }
  void SetProgramTitle(std::string title) { programTitle_ = std::move(title); }

  // A message box with an OK button and the program title; returns when it is closed.
  virtual void MessageBox(const std::string& text) = 0;
  // A text-entry dialog; nullopt when cancelled.
  virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& defaultText) = 0;
  virtual void Beep() = 0;
  // A line for whoever watches the program's standard error (cron mails it); not a
  // message box. Used for failures that the window reports no other way.
  virtual void Diagnostic(const std::string& text) = 0;
  // Tells the desktop, through its notification server, of something that happened where
  // nobody looked (a timer's run that failed). Fails, naming why, when the desktop cannot
  // be told: no session bus, no server, or no answer within a few seconds, which is the
  // longest it waits.
  virtual Status NotifyDesktop(const std::string& summary, const std::string& body) = 0;

  // Closes the innermost open modal window (a message box, a text-entry dialog, a modal
  // form) as its frame's close button would, that is as cancelled; nothing when none is
  // open. For a run that nobody watches, whose questions must not wait for ever.
  virtual void CloseModalWindow() = 0;
  // False when no window can be shown (no display): message boxes then go to standard
  // error and return at once, and modal forms end as cancelled.
  virtual bool Interactive() const = 0;
  // The screen's size; the window system (forms/window_system.h) shows the windows.
  virtual ScreenSize Screen() = 0;

  // Lets pending input and timer events run. Sleeps until something happens or a short
  // tick passes: it never spins.
  virtual void Yield() = 0;
  virtual TimerId StartTimer(int intervalMs, std::function<void()> tick) = 0;
  virtual void StopTimer(TimerId timer) = 0;

  // Starts a program from a command line: the first word names the program (a DOS path,
  // looked up in the current directory, then the program directory; a .pif runs in a
  // DOS session), the rest is handed over unchanged as its argument. No shell is involved.
  // Returns 0 when the program cannot be started.
  virtual TaskHandle StartProgram(const std::string& commandLine, int style) = 0;
  // 1 while the task runs, 0 once it has ended.
  virtual int ModuleUsage(TaskHandle task) = 0;
  // The exit status of a task that has ended; nullopt while it runs or when unknown.
  virtual std::optional<int> TaskExitStatus(TaskHandle task) = 0;
  // Asks a running task to end, as a shutdown does, and waits a bounded time for it; a
  // task that does not end by then is killed. A DOS session passes the request on to the
  // program it runs; a program that ignores it may outlive a killed session.
  virtual void StopTask(TaskHandle task) = 0;
  // Starts a program with a list of arguments, each handed over exactly as it is (no
  // shell, no splitting of words): `program` is a DOS path when it holds a backslash,
  // otherwise a bare name looked up on the host's search path (PATH). Its standard input
  // is empty, so that it never waits for an answer; what it writes is kept for
  // TaskOutput; the files it makes are its user's alone (umask 077), as the archives
  // are. It runs in the current directory. 0 when it cannot be started.
  virtual TaskHandle StartHostProgram(const std::string& program,
                                      const std::vector<std::string>& arguments) = 0;
  // True when the host's search path holds a program of that bare name.
  virtual bool HostProgramInstalled(const std::string& program) = 0;
  // What a task started by StartHostProgram wrote, once it has ended: handed over once,
  // and then forgotten (its memory files closed); empty for other tasks.
  virtual ProgramOutput TaskOutput(TaskHandle task) = 0;

  virtual DosFiles& Files() = 0;
  // The directory of the program file as a DOS path, without a trailing backslash except
  // at a drive root.
  virtual std::string ProgramDirectory() = 0;
  virtual std::string CommandLine() = 0;
  virtual bool AnotherInstanceRunning() = 0;
  virtual std::tm LocalTime() = 0;

  // Ends the program with the status: the event loop stops, loops waiting on the host see
  // Ending() and return. Nothing else is written.
  virtual void EndProgram(int status) = 0;
  virtual bool Ending() const = 0;

 private:
  std::string programTitle_;
};

}  // namespace bakrun::platform
