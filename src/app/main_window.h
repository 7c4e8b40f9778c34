#pragma once
// The main window `pk`: the program's start window. It holds the state of a run of the
// program in its controls (the current schedule, the backup list, the archive list, the
// current directory in its caption) and carries the commands of its buttons and menus.
// Its member functions are split by what they do: startup.cpp, exit_sequence.cpp,
// options.cpp, schedule_commands.cpp, backup_runs.cpp, archive_commands.cpp. The logic
// they call lives in the libraries below (schedules/, backup/, archives/), which know
// nothing of this window.

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_job.h"
#include "backup/offsite_copy.h"
#include "backup/session_outcome.h"
#include "backup/unattended_report.h"
#include "common/shared_values.h"
#include "forms/form.h"
#include "schedules/settings_file.h"

namespace bakrun {

namespace picker {
class modlg;
}
using picker::modlg;
class ZSample;
class hlp;
class about;

class pk : public forms::Form {
 public:
  pk(forms::WindowSystem& windows, SharedValues& shared);
  ~pk() override;

  // --- Controls. Label2 lies on the window itself, covered by Panel1. ---
  forms::Label& Label2;  // the current directory
  forms::Panel& Panel1;
  forms::Label& Label3;     // "Backup Schedule For"
  forms::Label& schedule;   // full path of the current schedule file
  forms::ComboBox& Combo2;  // the directories of the current schedule
  forms::Button& push2;     // "a&dd"
  forms::Button& push13;    // "run one"
  forms::Button& push3;     // "remove"
  forms::Button& push6;     // "&load"
  forms::Button& push5;     // "save"
  forms::Button& push8;     // "save as"
  forms::Button& push4;     // "&run schedule"
  forms::Button& Command5;  // "&exit"
  forms::Label& Label1;     // "Current backups"
  forms::ListBox& List1;    // the archives in the program directory
  forms::Button& push10;    // "copy"
  forms::Button& push11;    // "delete"
  forms::Button& push12;    // "move"
  forms::CheckBox& Check2;  // "Terminate after backup"
  forms::Button& push9;     // "cancel"
  forms::Label& Label5;     // "Label5"
  forms::ComboBox& Combo1;  // the backup list (hidden)
  forms::ListBox& List2;    // lines of the current track file (hidden)
  forms::CheckBox& Check1;  // "Allow multiple instances" (hidden, never checked)
  forms::Panel& command1;   // clickable picture box: the zip command (hidden)
  forms::Panel& Panel2;     // covers the window during an unattended run
  forms::Label& Label4;     // "Bakrun is running scheduled backups."
  forms::Timer& Timer1;

  forms::MenuItem& menufile;        // "&File"
  forms::MenuItem& menuconfig;      // "&Config"
  forms::MenuItem& menurestore;     // "&Restore...": restores the archive selected in List1
  forms::MenuItem& menuoldversion;  // "Open old &version...": an old version in the viewer
  forms::MenuItem& menuexit;        // "&Exit"
  forms::MenuItem& menuopt;         // "O&ptions"
  forms::MenuItem& menuinclude;     // "&Include old archive"
  forms::MenuItem& menuback;        // "&Backup Subdirs"
  forms::MenuItem& menuview;        // "&View Zip Activity"
  forms::MenuItem& menupause;       // "&Pause between backups"
  forms::MenuItem& menuoffsite;     // "Off-site &copy...": where every new archive is copied
  forms::MenuItem& menukeep;        // "Keep old ve&rsions...": old versions kept of each archive
  forms::MenuItem& menuhelp;        // "&Help"
  forms::MenuItem& manuabout;       // "&About"
  forms::MenuItem& manuindex;       // "&Index"
  forms::MenuItem& manulog;         // "Backup &log": the run log in the help program

  // --- State that is not in a control. ---
  std::string CatalogueFile;
  std::string ZipSwitches = " ";
  bool CancelRequested = false;

  SharedValues& Shared() { return shared_; }
  const std::string& ProgramDirectory() const { return programDirectory_; }

  // --- Start-up and exit ---
  // The start-up sequence. With a command line it runs the schedule unattended before
  // it returns. The program may have ended on the way (Host().Ending()).
  void Load();
  void StartupChecks();
  void LoadSettings();
  void LoadDefaultSchedule();
  void LoadCatalogue();
  void LoadCommandLineSchedule();
  void ListArchives();
  void SaveLists();
  // A signal or the session manager ends the program: the exit sequence runs (if it has
  // not yet) and a job's session still running is stopped. An exit by the window's own
  // commands instead lets that session finish first.
  void Terminate();
  // Why an unattended run failed, for its exit status: a job that showed a message or
  // was abandoned by an error.
  int UnattendedProblems() const { return problems_; }

  // --- Options ---
  void ToggleIncludeOldArchive();
  void ToggleBackupSubdirs();
  void ToggleViewZipActivity();
  void TogglePauseBetweenBackups();
  void PopUpOptions(int button);
  // Options > "Off-site &copy..." and "Keep old ve&rsions...": the settings of bakrun.ini.
  void ChooseOffsiteDestination();
  void ChooseKeptVersions();

  // --- Schedule editing ---
  void AddToSchedule();
  void RemoveFromSchedule();
  void LoadSchedule();
  void SaveSchedule();
  void SaveScheduleAs();
  void LoadTrackFile();
  void SelectScheduleEntry();  // Combo2's selection
  void SelectBackupEntry();    // Combo1's selection

  // --- Backups ---
  void BuildAndRunScript();
  void RunSchedule();
  void RunOne();
  void RequestCancel() { CancelRequested = true; }
  void ZipCommand();  // the hidden picture box command1
  void LocateArchiver();
  bool BackupRunning() const { return waitingForSession_; }

  // --- Archives ---
  void CopyArchive(const std::string& archive);
  void DeleteArchive(const std::string& archive);
  void CopySelectedArchive();
  void DeleteSelectedArchive();
  void OpenSelectedArchive();  // "move" and the double click on List1
  // File > "&Restore...": restores the selected archive into a directory that the user
  // picks, through a DOS session as a backup runs, never overwriting a file.
  void RestoreSelectedArchive();
  // File > "Open old &version...": one of the selected archive's old versions, chosen
  // newest first, in the viewer.
  void OpenOldVersion();

  // --- Other windows ---
  // Shows the picker modally with the request values already set.
  void ShowPicker();
  void ShowAbout();
  void ShowHelpIndex();
  void ShowRunLog();  // Help > "Backup &log"

  modlg* Picker() const { return picker_.get(); }
  ZSample* Viewer() const { return viewer_.get(); }

 protected:
  void OnUnload() override;

 private:
  void WireControls();
  // Writes the schedule list to the file and empties it, selecting each entry as it
  // goes; on failure a message names the file and the list stays.
  bool WriteScheduleList(const std::string& path);
  void ApplyStoredOptions();
  // A problem that abandons a job: counted for the exit status of an unattended run and
  // shown on standard error when nobody watches.
  void NoteProblem(const std::string& what);
  void ShowMessage(const std::string& text);
  // Runs a modal showing (a message box, the picker); in an unattended run it closes by
  // itself, as if cancelled, when nobody has answered it in kUnansweredMs. True when it
  // did so.
  static constexpr int kUnansweredMs = 60000;
  bool ShowUnanswerable(const std::function<void()>& show);
  // The start-up's archiver question that nobody could answer: the program directory is
  // taken when it holds the archiver, as "&Ok" on the picker would.
  void TakeProgramDirectoryAsArchiver();
  // The end of a job: its log line, and for a failed one the run's list of failures and
  // (unless a message already said it) a line on standard error that counts against an
  // unattended run.
  // `note` follows the archive's facts on the log line (", ..." or empty).
  void JobSucceeded(const std::tm& start, const std::string& directory, const std::string& archive,
                    const std::string& note = {});
  void JobFailed(const std::tm& start, const std::string& directory, const std::string& reason,
                 bool alreadyShown = false);
  void WriteRunLog(const std::tm& start, bool ok, const std::string& directory,
                   const std::string& detail);
  // The copies that outlive the disk (offsite_commands.cpp). Before the archiver runs,
  // the archive's present state is kept as its newest version when versions are kept;
  // false when it cannot be, and the job has failed. After a good job the versions are
  // pruned and the archive goes off-site, with a log line of its own; a failed copy is
  // one of the run's failures. After a failed job the version is dropped when the archive
  // was not replaced.
  bool KeepVersionBeforeJob(const std::tm& start, const std::string& directory,
                            const std::string& archive);
  void AfterGoodJob(const std::string& directory, const std::string& archive);
  void AfterFailedJob();
  void CopiesFailed(const std::tm& start, const std::string& directory, const std::string& reason);
  // The off-site copy to the destination as typed, through rclone and its configuration
  // (rclone.conf beside the program when there is one); why not, when it cannot be made.
  platform::Result<backup::OffsiteCopy> OffsiteCopyTo(const std::string& typed);
  // Runs a host program (rclone, PKUNZIP's test) to its end, the window handling input
  // meanwhile and refusing a second job.
  backup::RcloneRun RunHostProgram(const std::string& program,
                                   const std::vector<std::string>& arguments);
  // File > "&Restore...": which archive to restore. The selected one, or when there is a
  // choice (old versions, an off-site copy for an archive that is missing or fails its
  // test) the one the user picks, fetched from off-site first when need be; none when
  // there is nothing to restore or the user cancelled (restore_choice.cpp).
  std::optional<std::string> ChooseArchiveToRestore();
  bool OffsiteCopySet() const;
  // After the beep of a run: one message naming each failed directory and why.
  void ReportFailedJobs();
  // The directories of the schedule run after the one that runs now: a log line each that
  // says why it is not backed up; how many. They are no longer the run's to make. When
  // they `count` as failures (the program ends), the run's report names them too.
  int LogEntriesNotRun(const std::string& reason, bool count);
  // An exit during a job ends the program once that job is over.
  void FinishExitAfterJob();
  // Before an unattended run ends the program (unattended_report.cpp): its record in
  // bakrun.ini, and for a failed run the desktop's notification. Once per run.
  void ReportUnattendedRun();
  // At an interactive start: the failures of unattended runs that nobody has seen yet,
  // said once, over the shown window.
  void ShowPendingUnattendedFailures();
  int ExitStatus() const { return Unattended() && problems_ > 0 ? 1 : 0; }
  bool Unattended() const { return !Host().CommandLine().empty(); }
  std::string ProgramFile(const std::string& name) const;
  // Starts the DOS session on the script just written, minimised or in a window as
  // "&View Zip Activity" says; 0 when it cannot be started. A report that an earlier
  // session left beside the script is removed first, so that it never passes for this
  // session's.
  platform::TaskHandle StartScriptSession();
  // Waits for the session's end, the window handling input meanwhile (and refusing a
  // second job: BackupRunning), and reads its report. A program that ends meanwhile
  // stops the session.
  backup::SessionEnd WaitForScriptSession(platform::TaskHandle session);
  std::string ScriptReportPath() const;

  SharedValues& shared_;
  std::string programDirectory_;
  bool startupDone_ = false;
  std::optional<schedules::SettingsFile> settingsFile_;
  bool waitingForSession_ = false;
  bool staleScriptReport_ = false;  // an old report beside the script could not be removed
  bool runningSchedule_ = false;    // from the first job of "&run schedule" to its end
  int problems_ = 0;
  bool exitStarted_ = false;
  bool terminating_ = false;       // a signal or the session manager ends the program
  bool exitAfterJob_ = false;      // the window has closed; the job's session runs on
  bool pickerUnanswered_ = false;  // the last picker closed by itself, unanswered
  // The schedule as it stood when "&run schedule" started, and the entry of it that runs
  // now: every directory of it runs or gets a log line that says why not, whatever the
  // list becomes meanwhile.
  std::vector<std::string> runEntries_;
  std::size_t runPosition_ = 0;
  std::vector<backup::FailedJob> failedJobs_;  // of the run in progress
  backup::UnattendedRun unattended_;           // what the unattended run did so far
  std::string firstProblem_;                   // the first problem noted or shown unattended
  bool unattendedReported_ = false;
  std::unique_ptr<forms::Timer> pendingFailuresTimer_;  // shows them once the window is up
  std::string keptVersion_;    // the version the job in progress kept, if any
  std::string keptVersionOf_;  // and the archive it is a version of

  std::unique_ptr<modlg> picker_;
  std::unique_ptr<ZSample> viewer_;
  std::unique_ptr<hlp> helpLauncher_;
  std::unique_ptr<about> aboutBox_;
};

}  // namespace bakrun
