#pragma once
// A scriptable Host and window system for tests: records what the program asks of them
// and answers from a script. Files are real: a directory (a TempDir) mapped as drive C:.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forms/form.h"
#include "platform/host.h"
#include "platform/program_runner.h"
#include "support/temp_dir.h"  // drive C: of a fake host is a TempDir in every test

namespace bakrun::testing {

class FakeHost : public platform::Host, public forms::WindowSystem {
 public:
  // Drive C: is the given host directory; the program directory is C:\ unless set.
  explicit FakeHost(const std::filesystem::path& driveC);
  ~FakeHost() override;  // stops the real programs still running

  platform::DosDrives drives;

  // --- scripted answers and records ---
  std::vector<std::string> messages;  // every message box text, in order
  std::vector<std::string> messageTitles;
  std::deque<std::optional<std::string>>
      inputAnswers;  // nullopt: cancelled; empty deque: cancelled
  std::vector<std::string> inputPrompts;
  std::vector<std::string> inputTitles;    // one per InputBox, as inputPrompts
  std::vector<std::string> inputDefaults;  // the default text each InputBox offered
  int beeps = 0;
  // Each modal showing takes the next script, which acts on the shown form; with none
  // left the form's CancelModal() runs, as without a display.
  std::deque<std::function<void(forms::Form&)>> modalScripts;
  std::vector<std::string> shownModal;  // form names
  std::vector<std::string> shownForms;  // modeless showings, by form name
  std::vector<std::string> unloadedForms;
  std::vector<std::string> topmostForms;
  std::vector<std::string> centredForms;  // forms to centre again once framed, by name
  std::vector<std::string> popupMenus;

  struct Task {
    platform::TaskHandle handle = 0;
    std::string commandLine;
    int style = 0;
    int yieldsLeft = 0;  // the task ends after this many yields
    int exitStatus = 0;  // how it ends
  };
  std::vector<Task> tasks;  // every started task, in order
  int taskYields = 3;       // yields each new task runs for
  int taskExitStatus = 0;   // how each new task ends
  // Decides whether a start succeeds (default: always).
  std::function<bool(const std::string& commandLine, int style)> canStart;
  // Plays the archiver's part when a task ends well, before onTaskEnd.
  std::function<void(const Task&)> archiver;
  // Runs when a task ends, e.g. to play the archiver's part.
  std::function<void(const Task&)> onTaskEnd;
  // Runs at every yield, before tasks advance: a user's clicks during a wait.
  std::function<void(int yieldNumber)> onYield;
  int yields = 0;

  std::string programDirectory = "C:\\";
  std::string commandLine;
  bool anotherInstance = false;
  std::tm now{};  // LocalTime() answer; set in the constructor to 2026-12-30 04:05:06
  platform::ScreenSize screen{1024 * 15, 768 * 15};
  std::optional<int> endStatus;

  // Advances the fake clock, firing every timer that falls due, in time order.
  void AdvanceTime(int ms);
  bool TimerRunning(platform::TimerId id) const { return timers_.count(id) != 0; }
  int RunningTimers() const { return static_cast<int>(timers_.size()); }

  // --- Host ---
  void MessageBox(const std::string& text) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) override;
  void Beep() override { ++beeps; }
  std::vector<std::string> diagnostics;
  void Diagnostic(const std::string& text) override { diagnostics.push_back(text); }
  struct Notification {
    std::string summary;
    std::string body;
  };
  std::vector<Notification> notifications;  // every desktop notification asked for
  std::string notifyFailure;                // when not empty, NotifyDesktop fails with it
  platform::Status NotifyDesktop(const std::string& summary, const std::string& body) override {
    notifications.push_back({summary, body});
    return notifyFailure.empty() ? platform::Status::Ok() : platform::Status::Fail(notifyFailure);
  }
  // The modal window now open closes as cancelled: a modal form by CancelModal(), a
  // message box that waits for an answer (boxesWaitForAnswer) by ending its wait.
  void CloseModalWindow() override;
  int closedModalWindows = 0;
  bool interactive = true;
  bool Interactive() const override { return interactive; }
  // Message boxes that nobody answers: each waits, the fake clock running on in steps of
  // a second, until CloseModalWindow() closes it (at most an hour). How long each waited:
  bool boxesWaitForAnswer = false;
  std::vector<int> boxWaitsMs;
  platform::ScreenSize Screen() override { return screen; }
  void Yield() override;
  platform::TimerId StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(platform::TimerId timer) override { timers_.erase(timer); }
  platform::TaskHandle StartProgram(const std::string& commandLine, int style) override;
  int ModuleUsage(platform::TaskHandle task) override;
  std::optional<int> TaskExitStatus(platform::TaskHandle task) override;
  void StopTask(platform::TaskHandle task) override;
  std::vector<platform::TaskHandle> stoppedTasks;  // in the order StopTask was called
  // Host programs run for real (rclone against a test server), each recorded; a name in
  // missingPrograms is not installed.
  struct HostProgram {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::vector<HostProgram> hostPrograms;
  std::set<std::string> missingPrograms;
  platform::TaskHandle StartHostProgram(const std::string& program,
                                        const std::vector<std::string>& arguments) override;
  bool HostProgramInstalled(const std::string& program) override;
  platform::ProgramOutput TaskOutput(platform::TaskHandle task) override;
  platform::DosFiles& Files() override { return files_; }
  std::string ProgramDirectory() override { return programDirectory; }
  std::string CommandLine() override { return commandLine; }
  bool AnotherInstanceRunning() override { return anotherInstance; }
  std::tm LocalTime() override { return now; }
  void EndProgram(int status) override { endStatus = status; }
  bool Ending() const override { return endStatus.has_value(); }

  // --- WindowSystem ---
  void ShowForm(forms::Form& form) override { shownForms.push_back(form.Name()); }
  void HideForm(forms::Form&) override {}
  void ShowModal(forms::Form& form) override;
  void UnloadForm(forms::Form& form) override { unloadedForms.push_back(form.Name()); }
  void SetTopmost(forms::Form& form) override { topmostForms.push_back(form.Name()); }
  void PopupMenu(forms::Form&, forms::MenuItem& menu) override {
    popupMenus.push_back(menu.Name());
  }
  platform::ScreenSize OuterSize(forms::Form& form) override {
    return {form.Geometry().width, form.Geometry().height};
  }
  void CenterAgainWhenFramed(forms::Form& form) override { centredForms.push_back(form.Name()); }

 private:
  struct PendingTimer {
    int interval;
    long long due;
    std::function<void()> tick;
  };
  void EndTask(const Task& task);
  struct RealTask {
    pid_t pid;
    std::unique_ptr<platform::CapturedOutput> output;
  };
  RealTask* FindReal(platform::TaskHandle handle);
  std::map<platform::TaskHandle, RealTask> realTasks_;
  platform::TaskTable realTable_;
  platform::DosFiles files_;
  std::vector<forms::Form*> modalForms_;  // innermost last
  bool boxWaiting_ = false;
  bool boxClosed_ = false;
  std::map<platform::TimerId, PendingTimer> timers_;
  platform::TimerId nextTimer_ = 1;
  long long clockMs_ = 0;
};

}  // namespace bakrun::testing
