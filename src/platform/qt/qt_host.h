#pragma once
// The Host of the real program, on Qt Widgets. Without a display (or in tests that ask
// for it) it is not interactive: message boxes go to standard error and return at once,
// text-entry dialogs end as cancelled. The forms' windows are the Qt binding's
// (forms/qt/qt_window_system.h).

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/program_files.h"
#include "platform/program_runner.h"

class QTimer;

namespace bakrun::platform {

// A closed window may have held many small blocks (a viewer of 100,000 lines): the
// allocator keeps freed memory for later unless asked to hand it back.
void ReturnFreedMemoryToSystem();

class QtHost : public Host {
 public:
  struct Options {
    bool interactive = true;
    std::string commandLine;
    std::filesystem::path executable;
  };

  QtHost(DosDrives& drives, Options options);
  ~QtHost() override;

  void MessageBox(const std::string& text) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) override;
  void Beep() override;
  void Diagnostic(const std::string& text) override;
  Status NotifyDesktop(const std::string& summary, const std::string& body) override;

  void CloseModalWindow() override;
  bool Interactive() const override { return options_.interactive; }
  ScreenSize Screen() override;

  void Yield() override;
  TimerId StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(TimerId timer) override;

  TaskHandle StartProgram(const std::string& commandLine, int style) override;
  int ModuleUsage(TaskHandle task) override;
  std::optional<int> TaskExitStatus(TaskHandle task) override;
  void StopTask(TaskHandle task) override;
  TaskHandle StartHostProgram(const std::string& program,
                              const std::vector<std::string>& arguments) override;
  bool HostProgramInstalled(const std::string& program) override;
  ProgramOutput TaskOutput(TaskHandle task) override;

  DosFiles& Files() override { return files_; }
  std::string ProgramDirectory() override;
  std::string CommandLine() override { return options_.commandLine; }
  bool AnotherInstanceRunning() override;
  std::tm LocalTime() override;

  void EndProgram(int status) override;
  bool Ending() const override { return ending_; }
  int ExitStatus() const { return exitStatus_; }
  // Runs when EndProgram is called, before the event loops stop (one handler; nullptr
  // removes it).
  void OnEnding(std::function<void()> handler) { onEnding_ = std::move(handler); }

  // Runs when the system asks the program to end (SIGTERM, SIGHUP, SIGINT).
  void OnTerminationRequest(std::function<void()> handler);

  // How long one Yield sleeps at most when nothing happens.
  static constexpr int kYieldTickMs = 50;

 private:
  DosFiles files_;
  Options options_;
  std::map<TimerId, QTimer*> timers_;
  TimerId nextTimer_ = 1;
  TaskTable tasks_;
  std::map<TaskHandle, std::unique_ptr<CapturedOutput>> outputs_;
  std::unique_ptr<InstanceLock> instanceLock_;
  std::unique_ptr<QObject> terminationWatcher_;
  std::function<void()> onEnding_;
  bool ending_ = false;
  int exitStatus_ = 0;
};

}  // namespace bakrun::platform
