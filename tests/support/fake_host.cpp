#include "support/fake_host.h"

#include "support/local_time.h"

namespace fs = std::filesystem;

namespace bakrun::testing {

FakeHost::FakeHost(const fs::path& driveC)
    : forms::WindowSystem(static_cast<platform::Host&>(*this)), files_(drives) {
  drives.MapDrive('C', driveC);
  now = ToTm({2026, 12, 30, 4, 5, 6});
}

void FakeHost::MessageBox(const std::string& text) {
  messages.push_back(text);
  messageTitles.push_back(ProgramTitle());
  if (!boxesWaitForAnswer) return;
  constexpr int kStepMs = 1000;
  constexpr int kLongestWaitMs = 3600 * 1000;
  boxWaiting_ = true;
  boxClosed_ = false;
  int waited = 0;
  while (!boxClosed_ && waited < kLongestWaitMs) {
    AdvanceTime(kStepMs);
    waited += kStepMs;
  }
  boxWaiting_ = false;
  boxWaitsMs.push_back(waited);
}

void FakeHost::EndTask(const Task& task) {
  if (archiver && task.exitStatus == 0) archiver(task);
  if (onTaskEnd) onTaskEnd(task);
}

void FakeHost::CloseModalWindow() {
  ++closedModalWindows;
  if (boxWaiting_) {
    boxClosed_ = true;
  } else if (!modalForms_.empty()) {
    modalForms_.back()->CancelModal();
  }
}

std::optional<std::string> FakeHost::InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& defaultText) {
  inputPrompts.push_back(prompt);
  inputTitles.push_back(title);
  inputDefaults.push_back(defaultText);
  if (inputAnswers.empty()) return std::nullopt;
  auto answer = inputAnswers.front();
  inputAnswers.pop_front();
  return answer;
}

void FakeHost::ShowModal(forms::Form& form) {
  shownModal.push_back(form.Name());
  if (modalScripts.empty()) {
    form.CancelModal();
    return;
  }
  auto script = std::move(modalScripts.front());
  modalScripts.pop_front();
  modalForms_.push_back(&form);
  script(form);
  modalForms_.pop_back();
}

void FakeHost::Yield() {
  ++yields;
  if (onYield) onYield(yields);
  for (Task& task : tasks) {
    if (task.yieldsLeft > 0 && --task.yieldsLeft == 0) EndTask(task);
  }
}

platform::TimerId FakeHost::StartTimer(int intervalMs, std::function<void()> tick) {
  platform::TimerId id = nextTimer_++;
  timers_[id] = PendingTimer{intervalMs, clockMs_ + intervalMs, std::move(tick)};
  return id;
}

void FakeHost::AdvanceTime(int ms) {
  long long target = clockMs_ + ms;
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due))
        next = it;
    }
    if (next == timers_.end()) break;
    clockMs_ = next->second.due;
    next->second.due += next->second.interval;
    auto tick = next->second.tick;  // the tick may stop or restart its own timer
    tick();
  }
  clockMs_ = target;
}

platform::TaskHandle FakeHost::StartProgram(const std::string& line, int style) {
  if (canStart && !canStart(line, style)) return 0;
  Task task{static_cast<platform::TaskHandle>(tasks.size() + 1000), line, style, taskYields,
            taskExitStatus};
  tasks.push_back(task);
  if (task.yieldsLeft == 0) EndTask(task);
  return task.handle;
}

std::optional<int> FakeHost::TaskExitStatus(platform::TaskHandle handle) {
  for (const Task& task : tasks) {
    if (task.handle == handle && task.yieldsLeft == 0) return task.exitStatus;
  }
  return std::nullopt;
}

void FakeHost::StopTask(platform::TaskHandle handle) {
  stoppedTasks.push_back(handle);
  for (Task& task : tasks) {
    if (task.handle == handle && task.yieldsLeft > 0) {
      task.yieldsLeft = 0;
      task.exitStatus = 128 + 15;  // ended by SIGTERM
    }
  }
}

int FakeHost::ModuleUsage(platform::TaskHandle handle) {
  for (const Task& task : tasks) {
    if (task.handle == handle) return task.yieldsLeft > 0 ? 1 : 0;
  }
  return 0;
}

}  // namespace bakrun::testing
