// File > "&Restore...": the archive selected in "Current backups" restored into a
// directory that the user picks. PKUNZIP runs in the DOS session as the archiver does for
// a backup (its line in BAKRUN.bat, so the console shows its progress), restoring the
// stored paths and never overwriting a file; the files it kept are listed in the program
// directory, and one message says how many. The job's line goes to the run log.

#include "app/main_window.h"
#include "backup/archiver_location.h"
#include "backup/batch_script.h"
#include "backup/restore_job.h"
#include "picker/picker_dialog.h"

namespace bakrun {

void pk::RestoreSelectedArchive() {
  // Nothing selected: nothing to restore, as "copy"; unless an off-site copy can give one.
  if (List1.ListIndex() < 0 && !OffsiteCopySet()) return;
  // The restore writes BAKRUN.bat, which a job's session may still be running.
  if (BackupRunning()) {
    ShowMessage("A backup is running.");
    return;
  }
  const std::string& archiver = shared_.Settings[kSlotArchiverDirectory];
  if (archiver.empty()) {
    ShowMessage("Error no path to PKUNZIP.EXE");
    return;
  }
  // A DOS session would only say that the program could not run.
  if (!backup::HoldsRestorer(Host().Files(), archiver)) {
    ShowMessage("No restore program found, i.e. PKUNZIP.EXE, in: " + archiver);
    return;
  }
  auto chosen = ChooseArchiveToRestore();
  if (!chosen) return;
  const std::string archive = *chosen;
  // Gone since the list was filled (deleted from a shell, or by another copy's run):
  // there is nothing to restore, and asking where to would only hide that.
  if (!Host().Files().Exists(archive)) {
    ShowMessage("Nothing was restored: the archive " + archive + " is not there any more.");
    return;
  }
  shared_.PickerRequest = kPickDirectory;
  const std::string prompt = "Restore into which directory?";
  if (picker_ && !picker_->Unloaded()) {
    // A picker made earlier shows a prompt only when it is made; where a restore puts its
    // files matters too much to ask without saying so, so it is shown on this one too
    // (the picker blanks it again when it closes), and no prompt is left over for later.
    picker_->Label3.SetCaption(prompt);
    picker_->Label3.SetVisible(true);
  } else {
    shared_.PickerPrompt = prompt;
  }
  ShowPicker();
  if (shared_.PickerCancelled) return;
  const std::string target = shared_.PickedPath;

  platform::DosFiles& files = Host().Files();
  const std::tm start = Host().LocalTime();
  auto log = [&](bool ok, const std::string& detail) { WriteRunLog(start, ok, target, detail); };
  auto fail = [&](const std::string& message) {
    ShowMessage(message);
    log(false, message);
  };
  const std::string keptList = ProgramFile(backup::kKeptListName);
  auto lines =
      backup::RestoreScriptLines({archive, target, archiver, keptList, menupause.Checked()});
  if (!lines) return fail(lines.error());
  // An old list must not pass for this restore's, should PKUNZIP not get to write one.
  if (files.Exists(keptList)) {
    if (auto removed = files.Delete(keptList); !removed) return fail(removed.error());
  }
  if (auto written = files.WriteLines("BAKRUN.bat", *lines); !written) return fail(written.error());

  platform::TaskHandle session = StartScriptSession();
  if (session == 0) return fail(backup::RestoreStartFailure(ProgramFile("bakrun.pif"), archive));
  const backup::SessionEnd end = WaitForScriptSession(session);
  auto kept = files.ReadLines(keptList);
  const std::size_t keptCount = kept ? kept->size() : 0;
  if (end.stopped) {
    // Stopped at its PAUSE, PKUNZIP had restored everything already.
    if (end.report && end.report->program == platform::SessionReport::Program::Exited &&
        end.report->status == 0) {
      log(true, backup::RestoreDetail(archive, keptCount, keptList));
      return;
    }
    Host().Diagnostic(backup::RestoreStopped(archive));
    log(false, backup::RestoreStopped(archive));
    return;
  }
  std::string message = backup::RestoreProblem(end, archive, target, archiver);
  if (!message.empty()) {
    log(false, message);
  } else {
    log(true, backup::RestoreDetail(archive, keptCount, keptList));
  }
  if (keptCount > 0) {
    message +=
        (message.empty() ? "" : ". ") + backup::KeptFilesMessage(keptCount, target, keptList);
  }
  if (exitAfterJob_) {
    // The window closed while the restore ran: nobody reads a box any more.
    if (!message.empty()) Host().Diagnostic(message);
    FinishExitAfterJob();
    return;
  }
  if (!message.empty()) ShowMessage(message);
  Host().Beep();
}

}  // namespace bakrun
