#include "help/help_launcher.h"

namespace bakrun {
namespace {

constexpr int kCloseDelayMs = 250;

}  // namespace

hlp::hlp(forms::WindowSystem& windows, std::string programDirectory)
    : forms::Form(windows, "hlp", forms::Rect{0, 0, 1560, 345}),
      daemon(AddTimer("daemon", kCloseDelayMs)),
      programDirectory_(std::move(programDirectory)) {
  SetFrameBorder(forms::Border::None);
  daemon.onTimer = [this] { CloseAfterStart(); };
}

std::string hlp::HelpCommandLine() const {
  return "winhelp.exe " + programDirectory_ + "\\bakrun.hlp";
}

void hlp::Load() {
  Move(0, 0);
  std::string commandLine = HelpCommandLine();
  // The task is not watched: the help program runs on after the launcher has gone.
  if (Host().StartProgram(commandLine, platform::kStyleNormal) == 0) {
    failedCommandLine_ = commandLine;
  }
  daemon.SetEnabled(true);
}

void hlp::CloseAfterStart() {
  // The failure is told only once the launcher is gone, so the message box never holds
  // the launcher open; nothing of this window is touched after the message.
  platform::Host& host = Host();
  std::string failed = std::move(failedCommandLine_);
  Unload();
  if (!failed.empty()) host.MessageBox("The help program could not be started: " + failed);
}

void OpenHelpLauncher(std::unique_ptr<hlp>& launcher, forms::WindowSystem& windows,
                      const std::string& programDirectory) {
  if (!launcher || launcher->Unloaded()) {
    launcher = std::make_unique<hlp>(windows, programDirectory);
    launcher->Load();
  }
  launcher->Show();
}

}  // namespace bakrun
