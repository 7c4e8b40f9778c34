/*
 * Plays the host for tests: dialogs take scripted answers, time is a counter, and programs are
 * either scripted tasks or real processes. Scripted tasks advance only through Yield, and timers
 * fire only inside AdvanceTime, so a test decides when anything happens. A waiting message box
 * advances the clock itself, which lets a timer close it through CloseModalWindow. Real processes
 * run on their own and are looked up first wherever a handle comes in.
 */
#include "support/fake_host.h"

#include <unistd.h>

#include "support/local_time.h"

namespace fs = std::filesystem;

namespace bakrun::testing {

FakeHost::FakeHost(const fs::path& driveC)
    : forms::WindowSystem(static_cast<platform::Host&>(*this)), files_(drives) {
  drives.MapDrive('C', driveC);
  now = ToTm({2026, 12, 30, 4, 5, 6});
}

// Real processes outlive the test unless they are stopped here.
FakeHost::~FakeHost() {
  for (auto& [handle, real] : realTasks_) realTable_.Stop(real.pid, 1000);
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
  // The box waits in simulated seconds, so waits are rounded up: if a timer closes it after 2500
  // ms, 3000 is recorded. Without a close it gives up after an hour of simulated time.
  while (!boxClosed_ && waited < kLongestWaitMs) {
    AdvanceTime(kStepMs);
    waited += kStepMs;
  }
  boxWaiting_ = false;
  boxWaitsMs.push_back(waited);
}

void FakeHost::EndTask(const Task& task) {
  // Only a task with status 0 gets its archive made; onTaskEnd hears of failed ones too.
  if (archiver && task.exitStatus == 0) archiver(task);
  if (onTaskEnd) onTaskEnd(task);
}

void FakeHost::CloseModalWindow() {
  ++closedModalWindows;
  // An open message box takes the close before any form, and of nested forms the innermost is
  // cancelled.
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
  // A form without a script is cancelled at once, so an unexpected dialog cannot hang a test.
  if (modalScripts.empty()) {
    form.CancelModal();
    return;
  }
  auto script = std::move(modalScripts.front());
  // The script leaves the queue before it runs, so a form it opens takes the next one.
  modalScripts.pop_front();
  modalForms_.push_back(&form);
  script(form);
  modalForms_.pop_back();
}

void FakeHost::Yield() {
  ++yields;
  if (onYield) onYield(yields);
  // A real program runs on its own: the wait gives it a moment instead of spinning.
  for (auto& [handle, real] : realTasks_) {
    if (realTable_.ModuleUsage(real.pid) > 0) {
      ::usleep(2000);
      break;
    }
  }
  for (Task& task : tasks) {
    // A task with two yields left ends on the second call. The first test keeps ended tasks at 0,
    // so EndTask runs once for each.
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
    // The clock stands at the due time during the tick, and the earliest timer goes first. With
    // intervals of 300 and 500, advancing 1000 ms from zero ticks at 300, 500, 600, 900 and 1000.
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
  // A task with no yields ends before the caller has its handle.
  if (task.yieldsLeft == 0) EndTask(task);
  return task.handle;
}

// Real programs have handles of their own, apart from the scripted tasks' numbers.
constexpr platform::TaskHandle kFirstRealHandle = 1'000'000;

platform::TaskHandle FakeHost::StartHostProgram(const std::string& program,
                                                const std::vector<std::string>& arguments) {
  // The request is recorded even when the start fails and 0 is returned.
  hostPrograms.push_back({program, arguments});
  if (missingPrograms.count(program) != 0) return 0;
  auto launch = platform::ResolveHostProgram(program, arguments, drives);
  if (!launch) return 0;
  auto output = std::make_unique<platform::CapturedOutput>();
  launch->outputDescriptor = output->OutputDescriptor();
  launch->errorDescriptor = output->ErrorDescriptor();
  launch->emptyInput = true;
  launch->privateFiles = true;
  auto pid = platform::Spawn(*launch);
  if (!pid) return 0;
  realTable_.Add(*pid);
  // The size is taken before the insertion, so the first real task gets 1,000,000 itself.
  platform::TaskHandle handle =
      kFirstRealHandle + static_cast<platform::TaskHandle>(realTasks_.size());
  realTasks_[handle] = RealTask{*pid, std::move(output)};
  return handle;
}

bool FakeHost::HostProgramInstalled(const std::string& program) {
  return missingPrograms.count(program) == 0 && platform::FindOnPath(program).has_value();
}

platform::ProgramOutput FakeHost::TaskOutput(platform::TaskHandle handle) {
  RealTask* real = FindReal(handle);
  if (!real || !real->output) return {};
  platform::ProgramOutput output{real->output->Output(), real->output->Error()};
  real->output.reset();  // handed over once, as the real host does
  return output;
}

FakeHost::RealTask* FakeHost::FindReal(platform::TaskHandle handle) {
  auto it = realTasks_.find(handle);
  return it == realTasks_.end() ? nullptr : &it->second;
}

std::optional<int> FakeHost::TaskExitStatus(platform::TaskHandle handle) {
  if (RealTask* real = FindReal(handle)) return realTable_.ExitStatus(real->pid);
  // A scripted task has no status while yields are left, and an unknown handle never has one.
  for (const Task& task : tasks) {
    if (task.handle == handle && task.yieldsLeft == 0) return task.exitStatus;
  }
  return std::nullopt;
}

void FakeHost::StopTask(platform::TaskHandle handle) {
  stoppedTasks.push_back(handle);
  if (RealTask* real = FindReal(handle)) {
    constexpr int kGraceMs = 5000;
    realTable_.Stop(real->pid, kGraceMs);
    return;
  }
  for (Task& task : tasks) {
    // A task that has already ended keeps its status. One stopped here gets 143 and does not pass
    // through EndTask, so no archive appears for it.
    if (task.handle == handle && task.yieldsLeft > 0) {
      task.yieldsLeft = 0;
      task.exitStatus = 128 + 15;  // ended by SIGTERM
    }
  }
}

int FakeHost::ModuleUsage(platform::TaskHandle handle) {
  if (RealTask* real = FindReal(handle)) return realTable_.ModuleUsage(real->pid);
  for (const Task& task : tasks) {
    if (task.handle == handle) return task.yieldsLeft > 0 ? 1 : 0;
  }
  return 0;
}

}  // namespace bakrun::testing
