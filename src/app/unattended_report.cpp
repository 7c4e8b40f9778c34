// What a run nobody watched leaves for the user. An unattended run (a timer's, cron's)
// that failed tells the desktop at its end, when a notification server is reachable, and
// its failed directories wait in bakrun.ini for the next start of the window, which says
// them once. A later unattended run that backs one of them up takes it off again.

#include "app/main_window.h"
#include "schedules/program_ini.h"
#include "schedules/unattended_record.h"

namespace bakrun {

namespace {

// As the viewer waits to list its archive: the message comes over the window, once shown.
constexpr int kPendingFailuresAfterMs = 500;

}  // namespace

void pk::ReportUnattendedRun() {
  if (!Unattended() || unattendedReported_) return;
  unattendedReported_ = true;
  backup::UnattendedRun run = std::move(unattended_);
  // A run that the program's end cut short has failures that no end-of-run message named.
  run.failed.insert(run.failed.end(), failedJobs_.begin(), failedJobs_.end());
  if (ExitStatus() != 0 && run.failed.empty()) {
    run.failed.push_back({Host().CommandLine(), firstProblem_});
  }

  platform::DosFiles& files = Host().Files();
  if (auto ini = schedules::ProgramIni::Load(files, schedules::ProgramIniPath(programDirectory_));
      !ini) {
    Host().Diagnostic(ini.error());
  } else {
    schedules::RecordUnattendedRun(*ini, backup::RunStart(run), run.backedUp,
                                   backup::FailedDirectories(run));
    if (auto saved = ini->Save(files); !saved) Host().Diagnostic(saved.error());
  }

  if (run.failed.empty()) return;
  if (auto told = Host().NotifyDesktop(backup::FailedRunSummary(run), backup::FailedRunBody(run));
      !told) {
    Host().Diagnostic("The desktop was not told of the failed run: " + told.error());
  }
}

void pk::ShowPendingUnattendedFailures() {
  const std::string path = schedules::ProgramIniPath(programDirectory_);
  auto ini = schedules::ProgramIni::Load(Host().Files(), path);
  if (!ini) {
    Host().Diagnostic(ini.error());
    return;
  }
  if (schedules::PendingFailures(*ini).empty()) return;
  pendingFailuresTimer_ =
      std::make_unique<forms::Timer>(Host(), "pendingFailures", kPendingFailuresAfterMs);
  pendingFailuresTimer_->onTimer = [this, path] {
    pendingFailuresTimer_->SetEnabled(false);
    platform::DosFiles& files = Host().Files();
    auto shown = schedules::ProgramIni::Load(files, path);
    if (!shown) return;
    const std::string message =
        schedules::PendingFailuresMessage(schedules::PendingFailures(*shown));
    if (message.empty()) return;
    ShowMessage(message);
    // Read again: other settings in the file may have changed while the message was open.
    auto after = schedules::ProgramIni::Load(files, path);
    if (!after) return;
    schedules::ClearPendingFailures(*after);
    if (auto saved = after->Save(files); !saved) Host().Diagnostic(saved.error());
  };
  pendingFailuresTimer_->SetEnabled(true);
}

}  // namespace bakrun
