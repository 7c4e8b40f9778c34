#pragma once
// The Host of the real program, on Qt Widgets. Without a display (or in tests that ask
// for it) it is not interactive: message boxes go to standard error and return at once,
// text-entry dialogs and modal forms end as cancelled.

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

namespace bakrun::forms::qt {
class FormWindow;
}

namespace bakrun::platform {

// Chooses Qt's offscreen platform when no display is there, and keeps that platform's
// notes about what it cannot do off standard error; call before QApplication.
void PrepareQtPlatform();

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

  void ShowForm(forms::Form& form) override;
  void HideForm(forms::Form& form) override;
  void ShowModal(forms::Form& form) override;
  void UnloadForm(forms::Form& form) override;
  void SetTopmost(forms::Form& form) override;
  void CloseModalWindow() override;
  bool Interactive() const override { return options_.interactive; }
  void PopupMenu(forms::Form& form, forms::MenuItem& menu) override;
  ScreenSize Screen() override;
  ScreenSize OuterSize(forms::Form& form) override;

  void Yield() override;
  TimerId StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(TimerId timer) override;

  TaskHandle StartProgram(const std::string& commandLine, int style) override;
  int ModuleUsage(TaskHandle task) override;
  std::optional<int> TaskExitStatus(TaskHandle task) override;
  void StopTask(TaskHandle task) override;

  DosFiles& Files() override { return files_; }
  std::string ProgramDirectory() override;
  std::string CommandLine() override { return options_.commandLine; }
  bool AnotherInstanceRunning() override;
  std::tm LocalTime() override;

  void EndProgram(int status) override;
  bool Ending() const override { return ending_; }
  int ExitStatus() const { return exitStatus_; }

  // The window of a shown form, for tests and screenshots; nullptr when not realised.
  forms::qt::FormWindow* WindowOf(const forms::Form& form) const;

  // Runs when the system asks the program to end (SIGTERM, SIGHUP, SIGINT).
  void OnTerminationRequest(std::function<void()> handler);

  // How long one Yield sleeps at most when nothing happens.
  static constexpr int kYieldTickMs = 50;

 private:
  forms::qt::FormWindow& WindowFor(forms::Form& form);

  DosFiles files_;
  Options options_;
  std::map<const forms::Form*, forms::qt::FormWindow*> windows_;
  std::map<TimerId, QTimer*> timers_;
  TimerId nextTimer_ = 1;
  TaskTable tasks_;
  std::unique_ptr<InstanceLock> instanceLock_;
  std::unique_ptr<QObject> terminationWatcher_;
  bool ending_ = false;
  int exitStatus_ = 0;
};

}  // namespace bakrun::platform
