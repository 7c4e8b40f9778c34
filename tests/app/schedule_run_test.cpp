#include <gtest/gtest.h>

#include "main_window_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

class ScheduleRunTest : public MainWindowTest {
 protected:
  void StartWith(const std::vector<std::string>& directories,
                 const std::map<int, std::string>& slots = {}) {
    WriteSettings(slots);
    std::string schedule;
    for (const auto& d : directories) {
      schedule += d + "\r\n";
      if (d.rfind("C:\\", 0) == 0 && d.size() > 3) {
        std::string relative = d.substr(3);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        fs::create_directories(temp.path() / relative);
      }
    }
    temp.Write("prog/sch.cfg", schedule);
    Start();
    // Each job's script as the session saw it, and the caption during the job.
    host.onTaskEnd = [this](const FakeHost::Task&) {
      scripts.push_back(Read("prog/BAKRUN.bat"));
      captions.push_back(window->Caption());
    };
  }
  pk& w() { return *window; }
  std::vector<std::string> scripts;
  std::vector<std::string> captions;
};

TEST_F(ScheduleRunTest, RunsEveryEntryInOrderAndWaitsForEachSession) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"});
  w().push4.Click();
  ASSERT_EQ(host.tasks.size(), 2u);
  EXPECT_EQ(captions, (std::vector<std::string>{"C:\\DATA\\A", "C:\\DATA\\B"}));
  EXPECT_EQ(scripts[0], "C:\\prog\\PKZIP   C:\\prog\\A.zip C:\\DATA\\A\\*.* \r\n");
  EXPECT_EQ(host.tasks[0].commandLine, "bakrun.pif");
  EXPECT_EQ(host.tasks[0].style, 2);
  EXPECT_EQ(Read("DATA/A/bakrun.trk"), "2026-12-30 04:05:06\r\n");
  EXPECT_EQ(host.beeps, 1);
  EXPECT_TRUE(w().push4.Enabled());
  EXPECT_GE(host.yields, 6);  // every job was waited for
}

// "Include old archive" copies the old archive into the directory and deletes it there
// afterwards; a file of the directory's own under that name must survive both.
TEST_F(ScheduleRunTest, IncludeOldArchiveKeepsAFileOfTheDirectoryNamedLikeTheArchive) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"}, {{19, "1"}});
  temp.Write("DATA/A/A.zip", "my own zip");
  // A copy of the old archive left by a job stopped between its copy and del lines is
  // no file of the directory's own: the job runs with both lines.
  temp.Write("prog/B.zip", "old archive");
  temp.Write("DATA/B/B.zip", "old archive");
  w().push4.Click();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], "C:\\prog\\PKZIP   C:\\prog\\A.zip C:\\DATA\\A\\*.* \r\n");
  EXPECT_EQ(scripts[1],
            "copy C:\\prog\\B.zip C:\\DATA\\B\r\n"
            "C:\\prog\\PKZIP   C:\\prog\\B.zip C:\\DATA\\B\\*.* \r\n"
            "del C:\\DATA\\B\\B.zip\r\n");
  ASSERT_EQ(host.diagnostics.size(), 1u);
  EXPECT_NE(host.diagnostics[0].find("C:\\DATA\\A\\A.zip"), std::string::npos);
  EXPECT_EQ(Read("DATA/A/A.zip"), "my own zip");
  EXPECT_EQ(w().UnattendedProblems(), 0);  // the backup itself is made
}

// A symbolic link under the archive's name is kept and never read through: the copy line
// would refuse it anyway, and a root backup must not open the file or device it names.
TEST_F(ScheduleRunTest, IncludeOldArchiveKeepsASymbolicLinkNamedLikeTheArchive) {
  struct Case {
    const char* what;
    const char* target;  // relative to the temporary root
  };
  const Case cases[] = {
      {.what = "dangling", .target = "nowhere.zip"},
      {.what = "to the old archive itself", .target = "prog/B.zip"},
      {.what = "to a copy of the old archive outside", .target = "outside/B.zip"},
  };
  StartWith({"C:\\DATA\\B"}, {{19, "1"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripts.clear();
    host.diagnostics.clear();
    temp.Write("prog/B.zip", "old archive");
    temp.Write("outside/B.zip", "old archive");
    fs::remove(temp.path() / "DATA/B/B.zip");
    fs::create_symlink(temp.path() / c.target, temp.path() / "DATA/B/B.zip");
    w().push4.Click();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "C:\\prog\\PKZIP   C:\\prog\\B.zip C:\\DATA\\B\\*.* \r\n");
    ASSERT_EQ(host.diagnostics.size(), 1u);
    EXPECT_NE(host.diagnostics[0].find("C:\\DATA\\B\\B.zip"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(temp.path() / "DATA/B/B.zip"));
  }
}

// The program directory in the schedule under another spelling still holds the new
// archive: its del line would delete the backup just made.
TEST_F(ScheduleRunTest, IncludeOldArchiveLeavesOutTheProgramDirectoryHoweverItIsSpelt) {
  fs::create_directories(temp.path() / "DATA");
  fs::create_directory_symlink(temp.path() / "prog", temp.path() / "link");
  StartWith({"C:\\link", "C:\\DATA\\..\\prog"}, {{19, "1"}});
  w().push4.Click();
  EXPECT_EQ(scripts, (std::vector<std::string>{
                         "C:\\prog\\PKZIP   C:\\prog\\link.zip C:\\link\\*.* \r\n",
                         "C:\\prog\\PKZIP   C:\\prog\\prog.zip C:\\DATA\\..\\prog\\*.* \r\n"}));
  EXPECT_TRUE(host.diagnostics.empty());
}

TEST_F(ScheduleRunTest, Push4IsDisabledWhileTheRunWaits) {
  StartWith({"C:\\DATA\\A"});
  std::vector<bool> enabled;
  host.onYield = [&](int) { enabled.push_back(w().push4.Enabled()); };
  w().push4.Click();
  ASSERT_FALSE(enabled.empty());
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), true), 0);
  EXPECT_TRUE(w().push4.Enabled());
}

TEST_F(ScheduleRunTest, CancelDuringTheFirstOfThreeJobsStopsAfterIt) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B", "C:\\DATA\\C"});
  temp.Write("prog/OLD.zip", "PK");
  host.onYield = [&](int n) {
    if (n == 1) w().push9.Click();
  };
  w().push4.Click();
  EXPECT_EQ(host.tasks.size(), 1u);
  // Refreshed at the end: the first job's archive is there.
  EXPECT_EQ(w().List1.Texts(), (std::vector<std::string>{"A.zip", "OLD.zip"}));
  EXPECT_EQ(host.beeps, 1);
  // "run one" after a cancel runs normally.
  w().Combo2.SetListIndex(1);
  w().push13.Click();
  EXPECT_EQ(host.tasks.size(), 2u);
  EXPECT_EQ(captions.back(), "C:\\DATA\\B");
}

// The list changes while the first job waits: every directory of the schedule as it stood
// at the start runs where the list now holds it, or gets a log line that says why not. The
// list's own change stands; no directory is skipped because another one went before it.
TEST_F(ScheduleRunTest, EveryDirectoryOfTheRunRunsOrIsLoggedWhateverTheListBecomes) {
  const std::string left =
      "it was taken out of the schedule list during the run (\"remove\", \"save\" or "
      "\"&load\"), so it was not backed up";
  struct Case {
    const char* name;
    std::function<void(pk&)> duringTheFirstJob;
    std::vector<std::string> ran;
    std::vector<std::string> notRun;  // their log lines, in order, with the reason
    std::string reason;
    bool named;  // in the end-of-run message
  };
  const Case cases[] = {
      {.name = "the running entry removed",
       .duringTheFirstJob = [](pk& w) { w.push3.Click(); },  // A is selected: it runs
       .ran = {"C:\\DATA\\A", "C:\\DATA\\B", "C:\\DATA\\C"},
       .notRun = {},
       .reason = "",
       .named = false},
      {.name = "a later entry removed",
       .duringTheFirstJob =
           [](pk& w) {
             w.Combo2.SetListIndex(4);  // C
             w.push3.Click();
           },
       .ran = {"C:\\DATA\\A", "C:\\DATA\\B"},
       .notRun = {"C:\\DATA\\C"},
       .reason = left,
       .named = true},
      {.name = "save, which empties the list",
       .duringTheFirstJob = [](pk& w) { w.push5.Click(); },
       .ran = {"C:\\DATA\\A"},
       .notRun = {"C:\\DATA\\B", "C:\\DATA\\C"},
       .reason = left,
       .named = true},
      {.name = "cancel",
       .duringTheFirstJob = [](pk& w) { w.push9.Click(); },
       .ran = {"C:\\DATA\\A"},
       .notRun = {"C:\\DATA\\B", "C:\\DATA\\C"},
       .reason = "the run was cancelled before its turn",
       .named = false},  // the user asked for just that
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(temp.path() / "prog" / "bakrun.log");
    host.messages.clear();
    host.onYield = nullptr;
    host.yields = 0;
    window.reset();
    // An empty line and a drive root give no job, and get no line when they go.
    StartWith({"C:\\DATA\\A", "", "C:\\", "C:\\DATA\\B", "C:\\DATA\\C"});
    host.onYield = [&](int n) {
      if (n == 1) c.duringTheFirstJob(w());
    };
    w().push4.Click();
    EXPECT_EQ(captions, c.ran);
    captions.clear();
    auto log = host.Files().ReadLines("C:\\prog\\bakrun.log");
    ASSERT_TRUE(log);
    std::vector<std::string> notRun;
    for (const std::string& line : *log) {
      if (line.find(" | ok | ") != std::string::npos) continue;
      notRun.push_back(line);
    }
    std::vector<std::string> expected;
    for (const std::string& d : c.notRun)
      expected.push_back("2026-12-30 04:05:06 | failed | " + d + " | " + c.reason);
    EXPECT_EQ(notRun, expected);
    EXPECT_EQ(log->size(), c.ran.size() + c.notRun.size());
    if (c.named) {
      ASSERT_EQ(host.messages.size(), 1u);
      for (const std::string& d : c.notRun)
        EXPECT_NE(host.messages[0].find(d + ": " + c.reason), std::string::npos) << d;
    } else {
      EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
    }
  }
}

// "&load" during the run: a directory of the run that the new schedule holds too runs
// where it stands there; the others are logged.
TEST_F(ScheduleRunTest, ADirectoryOfTheRunInTheScheduleLoadedMeanwhileStillRuns) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B", "C:\\DATA\\C"});
  temp.Write("other.cfg", "C:\\DATA\\X\r\nC:\\DATA\\C\r\n");
  host.onYield = [&](int n) {
    if (n != 1) return;
    AnswerPicker("C:\\other.cfg");
    w().push6.Click();
  };
  w().push4.Click();
  EXPECT_EQ(captions, (std::vector<std::string>{"C:\\DATA\\A", "C:\\DATA\\C"}));
  auto log = host.Files().ReadLines("C:\\prog\\bakrun.log");
  ASSERT_TRUE(log);
  ASSERT_EQ(log->size(), 3u);
  EXPECT_NE((*log)[1].find("| failed | C:\\DATA\\B | it was taken out of the schedule list"),
            std::string::npos)
      << (*log)[1];
}

TEST_F(ScheduleRunTest, TerminateAfterBackupEndsTheProgramWithoutTheBeep) {
  StartWith({"C:\\DATA\\A"});
  w().Check2.Click();
  temp.Write("prog/NEW.zip", "PK");
  w().push4.Click();
  EXPECT_EQ(host.endStatus, 0);
  EXPECT_EQ(host.beeps, 0);
  EXPECT_TRUE(w().List1.Texts().empty());  // not refreshed
  EXPECT_EQ(Read("prog/sch.cfg"), "C:\\DATA\\A\r\n");
}

TEST_F(ScheduleRunTest, AnEmptyScheduleMakesNoJob) {
  StartWith({});
  temp.Write("prog/X.zip", "PK");
  w().push4.Click();
  EXPECT_TRUE(host.tasks.empty());
  EXPECT_EQ(w().List1.Texts(), (std::vector<std::string>{"X.zip"}));
  EXPECT_EQ(host.beeps, 1);
  EXPECT_TRUE(w().push4.Enabled());
}

TEST_F(ScheduleRunTest, EntriesWithoutAnArchiveNameOrDirectoryAreSkipped) {
  StartWith({"", "C:\\", "NOPATH", "C:\\GONE", "C:\\DATA\\OK"});
  fs::remove(temp.path() / "GONE");
  w().push4.Click();
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(captions, (std::vector<std::string>{"C:\\DATA\\OK"}));
  // After the beep one message names the directory that failed, and only that one.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0],
            "This backup failed:\n\nC:\\GONE: the directory does not exist\n\n"
            "Help > Backup log keeps every job's result.");
  EXPECT_EQ(host.messageTitles[0], "Bakrun 2.30");
  // The vanished directory's job was abandoned after its script was written.
  ASSERT_EQ(host.diagnostics.size(), 1u);
  EXPECT_NE(host.diagnostics[0].find("C:\\GONE is not backed up: the directory does not exist"),
            std::string::npos)
      << host.diagnostics[0];
  EXPECT_EQ(w().UnattendedProblems(), 1);
}

// A line written as a Linux path (or with "/" for "\\") names no archive, but it is no
// line to skip: the job fails, with the DOS form to write instead, in the log, on
// standard error and in the run's message, and the unattended run ends non-zero. Lines
// that give no archive name at all are still skipped in silence.
TEST_F(ScheduleRunTest, ALineThatIsNoDosPathFailsAndShowsItsDosForm) {
  const std::string hostPath = (temp.path() / "home/ann/Documents").string();
  struct Case {
    std::string line;
    std::string reason;
  };
  const Case cases[] = {
      {hostPath, "the line is a Linux path, not a DOS path: write it as C:\\home\\ann\\Documents"},
      {hostPath + "/",
       "the line is a Linux path, not a DOS path: write it as C:\\home\\ann\\Documents"},
      {"/nowhere/x",
       "the line is a Linux path, not a DOS path, and it lies on no drive (drives.cfg "
       "maps them)"},
      {"C:/home/ann/Documents",
       "the line is not a DOS path: write it with backslashes, as C:\\home\\ann\\Documents"},
      {"docs/letters",
       "the line is not a full DOS path: write it as one, such as C:\\home\\ann\\docs"},
  };
  fs::create_directories(temp.path() / "home/ann/Documents");
  std::string schedule = "\r\nC:\\\r\n";
  for (const Case& c : cases) schedule += c.line + "\r\n";
  temp.Write("weekly.cfg", schedule + "C:\\DATA\\OK\r\n");
  fs::create_directories(temp.path() / "DATA" / "OK");
  WriteSettings();
  host.commandLine = "C:\\weekly.cfg";
  Start();
  ASSERT_EQ(host.tasks.size(), 1u);  // only C:\DATA\OK
  auto log = host.Files().ReadLines("C:\\prog\\bakrun.log");
  ASSERT_TRUE(log);
  ASSERT_EQ(log->size(), std::size(cases) + 1);
  ASSERT_EQ(host.messages.size(), 1u);
  ASSERT_EQ(host.diagnostics.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ((*log)[i], "2026-12-30 04:05:06 | failed | " + c.line + " | " + c.reason);
    EXPECT_NE(host.messages[0].find(c.line + ": " + c.reason), std::string::npos) << c.line;
    EXPECT_EQ(host.diagnostics[i], c.line + " is not backed up: " + c.reason);
  }
  EXPECT_NE(log->back().find("| ok | C:\\DATA\\OK |"), std::string::npos) << log->back();
  host.AdvanceTime(5000);
  EXPECT_EQ(host.endStatus, 1);
}

TEST_F(ScheduleRunTest, RunOneNeedsASelectionAndRefusesWhileAJobWaits) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"});
  w().push13.Click();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"You must select a backup first!"}));
  EXPECT_TRUE(w().push4.Enabled());

  w().Combo2.SetListIndex(0);
  host.onYield = [&](int n) {
    if (n == 1) {
      w().Combo2.SetListIndex(1);
      w().push13.Click();  // a second job while the first waits
      w().ZipCommand();    // and the hidden zip command
      w().RunSchedule();   // and a schedule run started from code
    }
  };
  w().push13.Click();
  EXPECT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.messages.size(), 4u);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(host.messages[i], "A backup is running.");
  EXPECT_EQ(captions, (std::vector<std::string>{"C:\\DATA\\A"}));
  EXPECT_TRUE(w().push4.Enabled());
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(ScheduleRunTest, TheJobsOwnChecks) {
  StartWith({"C:\\DATA\\A"}, {{kSlotArchiverDirectory, ""}});
  w().ZipCommand();  // caption is the title: nothing selected
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Zip What ?"}));
  w().SetCaption("C:\\DATA\\A");
  w().ZipCommand();
  ASSERT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(host.messages[1], "Error no path to PKZIP.EXE");
  EXPECT_NE(host.messages[2].find("C:\\DATA\\A: no path to PKZIP.EXE"), std::string::npos);
  EXPECT_FALSE(temp.Exists("prog/BAKRUN.bat"));
  EXPECT_FALSE(temp.Exists("DATA/A/bakrun.trk"));
}

TEST_F(ScheduleRunTest, ViewingAndOptionsShapeTheSession) {
  StartWith({"C:\\DATA\\A"}, {{17, "1"}, {19, "1"}, {20, "1"}});
  // Pause is stored on and view off: the script pauses in a minimised session.
  EXPECT_TRUE(w().menupause.Checked());
  EXPECT_FALSE(w().menuview.Checked());
  w().push4.Click();
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.tasks[0].commandLine, "bakrun.pif");
  EXPECT_EQ(host.tasks[0].style, 2);
  EXPECT_EQ(scripts[0],
            "copy C:\\prog\\A.zip C:\\DATA\\A\r\n"
            "C:\\prog\\PKZIP -pr C:\\prog\\A.zip C:\\DATA\\A\\*.* \r\n"
            "del C:\\DATA\\A\\A.zip\r\n"
            "Pause\r\n");
  w().menuview.Click();
  w().push4.Click();
  EXPECT_EQ(host.tasks[1].commandLine, "BAKRUN.pif");
  EXPECT_EQ(host.tasks[1].style, 1);
}

TEST_F(ScheduleRunTest, AllowMultipleInstancesStartsJobsWithoutWaiting) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"});
  w().Check1.SetValue(1);  // hidden, never set by the window itself
  w().push4.Click();
  EXPECT_EQ(host.tasks.size(), 2u);
  EXPECT_EQ(host.yields, 0);
  EXPECT_EQ(host.ModuleUsage(host.tasks[0].handle), 1);  // the first session still runs
}

TEST_F(ScheduleRunTest, ASessionWhoseArchiverFailedCountsAgainstTheRun) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"});
  host.taskExitStatus = 3;
  host.onTaskEnd = [this](const FakeHost::Task&) {
    temp.Write("prog/BAKRUN.sts", "session ended\r\nprogram exit 3\r\n");
  };
  w().push4.Click();
  EXPECT_EQ(host.tasks.size(), 2u);  // the run goes on
  ASSERT_EQ(host.diagnostics.size(), 2u);
  const std::string kStatus3 =
      "PKZIP.EXE ended with status 3: the archive is no ZIP file, is broken, or could not be "
      "written";
  EXPECT_EQ(host.diagnostics[0], "C:\\DATA\\A is not backed up: " + kStatus3);
  EXPECT_EQ(w().UnattendedProblems(), 2);
  // A failed backup never looks like a good one: the run's end says which and why.
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"2 backups failed:\n\nC:\\DATA\\A: " + kStatus3 +
                                      "\nC:\\DATA\\B: " + kStatus3 +
                                      "\n\nHelp > Backup log keeps every job's result."}));
}

TEST_F(ScheduleRunTest, ASessionThatCannotStartAbandonsTheJob) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"});
  host.canStart = [](const std::string&, int) { return false; };
  w().push4.Click();
  EXPECT_EQ(host.diagnostics.size(), 2u);
  EXPECT_EQ(Read("DATA/B/bakrun.trk"), "2026-12-30 04:05:06\r\n");
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(ScheduleRunTest, UnattendedRunShowsPanel2AndClosesFiveSecondsLater) {
  temp.Write("weekly.cfg", "C:\\DATA\\A\r\n");
  fs::create_directories(temp.path() / "DATA" / "A");
  WriteSettings({{18, "1"}});
  host.commandLine = "C:\\weekly.cfg";
  host.onTaskEnd = [this](const FakeHost::Task&) { captions.push_back(window->Caption()); };
  pk& w = Start();
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.tasks[0].style, 2);  // minimised though the option is on
  EXPECT_EQ(shared.Settings[kSlotViewZipActivity], "1");
  EXPECT_FALSE(w.Panel1.Visible());
  EXPECT_TRUE(w.Panel2.Visible());
  EXPECT_EQ(host.shownForms, (std::vector<std::string>{"pk"}));
  EXPECT_TRUE(w.Timer1.Enabled());
  host.AdvanceTime(4999);
  EXPECT_FALSE(host.Ending());
  host.AdvanceTime(1);
  EXPECT_EQ(host.endStatus, 0);
  EXPECT_EQ(Read("weekly.cfg"), "C:\\DATA\\A\r\n");
  EXPECT_NE(Read("prog/bakrun.fil").find("\r\n1\r\n"), std::string::npos);
}

// A good run whose files the user may read but not write (a shared schedule, a settings
// file made read-only) ends 0 in silence: nothing that did not change is written back.
// A change that cannot be written is still reported.
TEST_F(ScheduleRunTest, AGoodRunWithReadOnlyUnchangedFilesEndsZeroInSilence) {
  temp.Write("weekly.cfg", "C:\\DATA\\A\r\n");
  fs::create_directories(temp.path() / "DATA" / "A");
  WriteSettings({{kSlotBackupSubdirs, "1"}});
  temp.Write("prog/sch.cfg", "C:\\DATA\\A\r\n");
  temp.Write("prog/bakrun.cat", "C:\\DATA\\A\r\n");
  for (const char* file : {"weekly.cfg", "prog/sch.cfg", "prog/bakrun.cat", "prog/bakrun.fil"})
    fs::permissions(temp.path() / file, fs::perms::owner_read | fs::perms::group_read);
  host.commandLine = "C:\\weekly.cfg";
  Start();
  ASSERT_EQ(host.tasks.size(), 1u);
  host.AdvanceTime(5000);
  EXPECT_EQ(host.endStatus, 0);
  EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
  EXPECT_TRUE(host.diagnostics.empty()) << ::testing::PrintToString(host.diagnostics);

  // By hand, a directory added to the read-only default schedule cannot be written back:
  // the exit says so.
  host.endStatus.reset();
  host.commandLine.clear();
  window.reset();
  Start();
  fs::create_directories(temp.path() / "DATA" / "B");
  AnswerPicker("C:\\DATA\\B\\");
  w().push2.Click();
  w().menuexit.Click();
  ASSERT_EQ(host.messages.size(), 2u) << ::testing::PrintToString(host.messages);
  EXPECT_NE(host.messages[0].find("bakrun.cat"), std::string::npos) << host.messages[0];
  EXPECT_NE(host.messages[1].find("sch.cfg"), std::string::npos) << host.messages[1];
  EXPECT_EQ(Read("prog/sch.cfg"), "C:\\DATA\\A\r\n");
}

// A signal (or the session manager) ends the program while the first of two jobs waits:
// the lists are still written, but the unfinished run must not end with status 0.
TEST_F(ScheduleRunTest, AnUnattendedRunEndedWhileAJobWaitsFails) {
  temp.Write("weekly.cfg", "C:\\DATA\\A\r\nC:\\DATA\\B\r\n");
  fs::create_directories(temp.path() / "DATA" / "A");
  fs::create_directories(temp.path() / "DATA" / "B");
  WriteSettings({{19, "1"}});  // include old archive
  host.commandLine = "C:\\weekly.cfg";
  temp.Write("prog/A.zip", "old archive");
  host.onYield = [this](int yield) {
    if (yield != 1) return;
    temp.Write("DATA/A/A.zip", "old archive");  // the session's copy line has run
    window->Terminate();                        // as the signal handler does
  };
  Start();
  EXPECT_EQ(host.tasks.size(), 1u);  // the second job never started
  // The waiting session is stopped before the program ends, so that no archiver works
  // on once the instance lock is gone.
  EXPECT_EQ(host.stoppedTasks, (std::vector<platform::TaskHandle>{host.tasks[0].handle}));
  EXPECT_EQ(host.endStatus, 1);
  ASSERT_EQ(host.diagnostics.size(), 2u);
  EXPECT_NE(host.diagnostics[0].find("C:\\DATA\\A"), std::string::npos) << host.diagnostics[0];
  EXPECT_NE(host.diagnostics[1].find("was stopped"), std::string::npos) << host.diagnostics[1];
  EXPECT_FALSE(temp.Exists("DATA/A/A.zip"));  // the stopped job's copy is taken away
  EXPECT_EQ(Read("prog/A.zip"), "old archive");
  EXPECT_EQ(Read("weekly.cfg"), "C:\\DATA\\A\r\nC:\\DATA\\B\r\n");

  // Ending after the run, while Timer1 counts down, is a normal end.
  host.onYield = nullptr;
  host.endStatus.reset();
  host.diagnostics.clear();
  window.reset();
  Start();
  EXPECT_EQ(host.tasks.size(), 3u);
  window->Unload();
  EXPECT_EQ(host.endStatus, 0);
  EXPECT_EQ(host.stoppedTasks.size(), 1u);  // nothing more to stop
  EXPECT_TRUE(host.diagnostics.empty());
}

// A catalogue that is there but cannot be read is reported, kept as it is at exit, and
// counts against an unattended run like any other message.
TEST_F(ScheduleRunTest, AnUnreadableCatalogueFailsAnUnattendedRunAndIsKept) {
  temp.Write("weekly.cfg", "C:\\DATA\\A\r\n");
  fs::create_directories(temp.path() / "DATA" / "A");
  WriteSettings();
  temp.Write("prog/bakrun.cat", "");
  const auto tooLarge = platform::DosFiles::kMaxTextFileBytes + 1;  // sparse: costs nothing
  fs::resize_file(temp.path() / "prog" / "bakrun.cat", tooLarge);
  host.commandLine = "C:\\weekly.cfg";
  Start();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("bakrun.cat"), std::string::npos) << host.messages[0];
  EXPECT_EQ(host.tasks.size(), 1u);  // the schedule still runs
  host.AdvanceTime(5000);
  EXPECT_EQ(host.endStatus, 1);
  EXPECT_EQ(fs::file_size(temp.path() / "prog" / "bakrun.cat"), tooLarge);
}

TEST_F(ScheduleRunTest, UnattendedRunTakesTheWholeCommandLineAndHostPaths) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {" spaced name.cfg ", "prog/ spaced name.cfg "},
      {(temp.path() / "host.cfg").string(), "host.cfg"},
  };
  for (const auto& [commandLine, file] : lines) {
    fs::create_directories(temp.path() / "DATA" / "A");
    temp.Write(file, "C:\\DATA\\A\r\n");
    WriteSettings();
    host.tasks.clear();
    host.messages.clear();
    host.commandLine = commandLine;
    window.reset();
    Start();
    EXPECT_EQ(host.tasks.size(), 1u) << commandLine;
    EXPECT_TRUE(host.messages.empty()) << commandLine;
  }
}

TEST_F(ScheduleRunTest, AnUnreadableCommandLineScheduleRunsNothingAndFails) {
  WriteSettings();
  host.commandLine = "C:\\missing.cfg";
  pk& w = Start();
  EXPECT_TRUE(host.tasks.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("C:\\missing.cfg"), std::string::npos);
  EXPECT_EQ(w.schedule.Caption(), "");
  host.AdvanceTime(5000);
  EXPECT_EQ(host.endStatus, 1);
  EXPECT_FALSE(temp.Exists("missing.cfg"));
}

}  // namespace
}  // namespace bakrun::testing
