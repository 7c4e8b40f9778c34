// The start-up sequence of the main window and the start-up checks.

#include "app/main_window.h"
#include "forms/center_form.h"
#include "platform/dos_text.h"
#include "schedules/list_files.h"

namespace bakrun {

using platform::JoinDos;
using platform::TrimSpaces;

void pk::Load() {
  platform::DosFiles& files = Host().Files();
  programDirectory_ = Host().ProgramDirectory();
  // Relative names ("BAKRUN.bat", "bakrun.pif", a bare name typed for "save as") must
  // resolve in the program directory, so its drive becomes the current one too: a
  // program on D: started from C: would otherwise write its script elsewhere.
  if (auto status = files.Drives().SetCurrentDirectory(programDirectory_); !status) {
    Host().Diagnostic(status.error());
  } else if (auto drive = files.Drives().SetCurrentDrive(programDirectory_[0]); !drive) {
    Host().Diagnostic(drive.error());
  }

  StartupChecks();
  if (Host().Ending()) return;

  if (TrimSpaces(shared_.Settings[kSlotArchiverDirectory]).empty()) {
    LocateArchiver();
    if (Host().Ending()) return;
    TakeProgramDirectoryAsArchiver();
  }

  forms::CenterForm(*this);
  SetCaption(AppTitle);
  ApplyStoredOptions();
  LoadDefaultSchedule();
  LoadCatalogue();

  if (Unattended()) {
    unattended_.start = Host().LocalTime();
    bool loaded = false;
    LoadCommandLineSchedule();
    loaded = !schedule.Caption().empty();
    // Every DOS session of this run starts minimised; the stored option stays.
    menuview.SetChecked(false);
    Panel1.SetVisible(false);
    Panel2.SetVisible(true);
    Show();
    if (loaded) RunSchedule();
    if (Host().Ending()) return;
    Timer1.SetEnabled(true);
  }
  ListArchives();
  if (!Unattended()) ShowPendingUnattendedFailures();
}

void pk::StartupChecks() {
  if (!startupDone_) {
    if (Host().AnotherInstanceRunning()) {
      ShowMessage("You may only run one copy of " + AppTitle);
      // EX_TEMPFAIL: a timer or cron job can tell "try again later" from a failed run.
      constexpr int kExitTryAgainLater = 75;
      if (Unattended()) {
        Host().Diagnostic(
            "Another copy of Bakrun runs, so the schedule did not run; try "
            "again later (exit status 75).");
      }
      Host().EndProgram(Unattended() ? kExitTryAgainLater : 1);
      return;
    }
    LoadSettings();
    if (Host().Ending()) return;
    startupDone_ = true;
  }
  Host().SetProgramTitle(AppTitle);
}

void pk::LoadSettings() {
  platform::DosFiles& files = Host().Files();
  std::string directory = programDirectory_;
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
  const std::string path = directory + "\\" + BaseName + ".fil";
  const std::string setup = directory + "\\setup.exe";

  // A first start creates the file and reads it again, once: a file that can be neither
  // read nor created ends the start-up with a report instead of an endless retry.
  std::string whyNot;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto opened = schedules::SettingsFile::Open(files, path);
    if (!opened) whyNot = opened.error();
    if (opened) {
      settingsFile_ = std::move(*opened);
      schedules::ReadSection(*settingsFile_, "main", shared_.Settings);
      return;
    }
    if (FileExists(files, setup)) {
      ShowMessage(
          "The setup program must be executed first, and you may not setup into the same "
          "directory!");
      // Quoted: the program directory may hold spaces.
      if (Host().StartProgram("\"" + setup + "\"", platform::kStyleNormal) == 0) {
        ShowMessage("Cannot start " + setup);
      }
      Host().EndProgram(1);
      return;
    }
    if (attempt == 1) break;
    if (auto created = schedules::WriteSection(files, path, "main", shared_.Settings); !created) {
      ShowMessage("Cannot create the settings file " + path + ": " + created.error());
      Host().EndProgram(1);
      return;
    }
  }
  ShowMessage(whyNot);
  Host().EndProgram(1);
}

void pk::ApplyStoredOptions() {
  const SettingsArray& slots = shared_.Settings;
  ZipSwitches = SlotIsOn(slots[kSlotBackupSubdirs]) ? "-pr" : " ";
  menuview.SetChecked(SlotIsOn(slots[kSlotViewZipActivity]));
  if (SlotIsOn(slots[kSlotBackupSubdirs])) menuback.SetChecked(true);
  if (SlotIsOn(slots[kSlotIncludeOldArchive])) menuinclude.SetChecked(true);
  if (SlotIsOn(slots[kSlotPauseBetweenBackups])) menupause.SetChecked(true);
}

namespace {

// Fills a list control from a list file read at start-up; a file that cannot be created
// is noted on standard error, one that cannot be read fails.
platform::Status FillFromListFile(platform::Host& host, const std::string& path,
                                  forms::ListControl& list) {
  auto read = schedules::ReadStartupList(host.Files(), path);
  if (!read) return read.status();
  if (!read->creationProblem.empty()) host.Diagnostic(read->creationProblem);
  for (std::string& entry : read->entries) list.AddItem(std::move(entry));
  return platform::Status::Ok();
}

}  // namespace

void pk::LoadDefaultSchedule() {
  std::string path = JoinDos(programDirectory_, "sch.cfg");
  schedule.SetCaption(path);
  if (auto read = FillFromListFile(Host(), path, Combo2); !read) {
    ShowMessage(read.error());  // counts against an unattended run
    schedule.SetCaption("");
  }
}

void pk::LoadCatalogue() {
  CatalogueFile = ProgramFile(BaseName + ".cat");
  if (auto read = FillFromListFile(Host(), CatalogueFile, Combo1); !read) {
    ShowMessage(read.error());
    CatalogueFile.clear();
  }
}

void pk::LoadCommandLineSchedule() {
  std::string path = Host().CommandLine();
  // A host path given by a shell or cron ("/home/ann/weekly.cfg", "backups/weekly.cfg")
  // is taken as its DOS path; a bare name stays a name in the program directory.
  if (path.find('/') != std::string::npos && path.find('\\') == std::string::npos) {
    if (auto dos = Host().Files().Drives().ToDos(path)) path = *dos;
  }
  schedule.SetCaption(path);
  auto lines = Host().Files().ReadLines(path);
  if (!lines) {
    ShowMessage(lines.error());
    // Nothing runs, and the exit writes no file under that name.
    schedule.SetCaption("");
    return;
  }
  Combo2.Clear();
  for (std::string& line : *lines) Combo2.AddItem(std::move(line));
}

void pk::ListArchives() {
  List1.Clear();
  auto names = Host().Files().Search(ProgramFile("*.zip"), platform::EntryKind::Files);
  if (!names) return;  // errors are ignored: the list keeps what was found
  for (std::string& name : *names) List1.AddItem(std::move(name));
}

}  // namespace bakrun
