// What a run nobody watched leaves for the user: the desktop notification of a failed
// unattended run, the record in bakrun.ini, and the message of the next start.

#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "schedules/program_ini.h"
#include "schedules/unattended_record.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIni = "prog/bakrun.ini";

class UnattendedReportTest : public MainWindowTest {
 protected:
  // An unattended run of C:\weekly.cfg holding `schedule`, to the program's end.
  void RunUnattended(const std::string& schedule) {
    WriteSettings();
    temp.Write("weekly.cfg", schedule);
    host.endStatus.reset();
    host.commandLine = "C:\\weekly.cfg";
    window.reset();
    Start();
    host.AdvanceTime(5000);  // Timer1 closes the program
    ASSERT_TRUE(host.endStatus.has_value());
  }
  // A start by hand, with its first half second, when it says what is pending.
  void StartByHand() {
    host.endStatus.reset();
    host.commandLine.clear();
    window.reset();
    host.messages.clear();
    Start();
    host.AdvanceTime(500);
  }
  std::vector<schedules::PendingFailure> Pending() {
    auto ini = schedules::ProgramIni::Load(host.Files(), "C:\\prog\\bakrun.ini");
    EXPECT_TRUE(ini) << ini.error();
    return ini ? schedules::PendingFailures(*ini) : std::vector<schedules::PendingFailure>{};
  }
  void MakeDirectory(const std::string& relative) {
    fs::create_directories(temp.path() / relative);
  }
};

// Which runs notify the desktop, and what the notification names: only a failed
// unattended run does, and it names exactly the directories that were not backed up.
TEST_F(UnattendedReportTest, OnlyAFailedUnattendedRunNotifiesNamingWhatWasNotBackedUp) {
  struct Case {
    const char* name;
    std::string schedule;
    int archiverStatus = 0;
    std::vector<std::string> named;  // the body's lines before "See Help > Backup log."
    int status = 1;
  };
  const Case cases[] = {
      {.name = "all good", .schedule = "C:\\DATA\\A\r\nC:\\DATA\\B\r\n", .named = {}, .status = 0},
      {.name = "a skipped entry is no failure",
       .schedule = "\r\nC:\\DATA\\A\r\n",
       .named = {},
       .status = 0},
      {.name = "one of two is gone",
       .schedule = "C:\\DATA\\A\r\nC:\\DATA\\GONE\r\nC:\\DATA\\B\r\n",
       .named = {"C:\\DATA\\GONE: the directory does not exist"}},
      {.name = "the archiver fails for each",
       .schedule = "C:\\DATA\\A\r\nC:\\DATA\\B\r\n",
       .archiverStatus = 3,
       .named = {"C:\\DATA\\A: the DOS session ended with status 3",
                 "C:\\DATA\\B: the DOS session ended with status 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDirectory("DATA/A");
    MakeDirectory("DATA/B");
    fs::remove(temp.path() / "prog" / "bakrun.ini");
    host.notifications.clear();
    host.taskExitStatus = c.archiverStatus;
    RunUnattended(c.schedule);
    EXPECT_EQ(host.endStatus, c.status);
    if (c.named.empty()) {
      EXPECT_TRUE(host.notifications.empty());
      EXPECT_FALSE(temp.Exists(kIni));  // a good run writes no record
      continue;
    }
    ASSERT_EQ(host.notifications.size(), 1u);
    EXPECT_EQ(host.notifications[0].summary, "The unattended run of 2026-12-30 04:05:06 failed");
    std::string body;
    for (const std::string& line : c.named) body += line + "\n";
    EXPECT_EQ(host.notifications[0].body, body + "See Help > Backup log.");
  }
}

// A signal while the job's session waits: the run is reported once that job's outcome is
// known. Stopped at its PAUSE after the archiver, the backup is made and nothing is said;
// stopped while the archiver worked, the directory is named, and so is the one after it.
TEST_F(UnattendedReportTest, ASignalDuringAJobReportsTheJobsOwnOutcome) {
  struct Case {
    const char* name;
    std::string report;  // the session's, as it ends
    std::string schedule;
    std::vector<std::string> named;
    int status;
  };
  const Case cases[] = {
      {.name = "stopped at its pause",
       .report = "session stopped\r\nprogram exit 0\r\n",
       .schedule = "C:\\DATA\\A\r\n",
       .named = {},
       .status = 0},
      {.name = "stopped in the archiver",
       .report = "session stopped\r\nprogram exit 255\r\n",
       .schedule = "C:\\DATA\\A\r\nC:\\DATA\\B\r\n",
       // In the order of the log: B's line is written as the program ends, A's once its
       // session has stopped.
       .named = {"C:\\DATA\\B: the program was ended during the run, before its turn",
                 "C:\\DATA\\A: stopped"},
       .status = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDirectory("DATA/A");
    MakeDirectory("DATA/B");
    fs::remove(temp.path() / "prog" / "bakrun.ini");
    fs::remove(temp.path() / "prog" / "bakrun.log");
    host.notifications.clear();
    host.yields = 0;
    host.onYield = [this, &c](int n) {
      if (n != 1) return;
      if (c.report.find("exit 0") != std::string::npos) PlayArchiver();
      temp.Write("prog/BAKRUN.sts", c.report);
      window->Terminate();  // a SIGTERM
    };
    WriteSettings();
    temp.Write("weekly.cfg", c.schedule);
    host.endStatus.reset();
    host.commandLine = "C:\\weekly.cfg";
    window.reset();
    Start();
    host.onYield = nullptr;
    EXPECT_EQ(host.endStatus, c.status);
    if (c.named.empty()) {
      EXPECT_TRUE(host.notifications.empty());
      EXPECT_FALSE(temp.Exists(kIni));
      continue;
    }
    ASSERT_EQ(host.notifications.size(), 1u);
    std::string body;
    for (const std::string& line : c.named) body += line + "\n";
    EXPECT_EQ(host.notifications[0].body, body + "See Help > Backup log.");
  }
}

// A schedule file that cannot be read backs nothing up: the failure names the file.
TEST_F(UnattendedReportTest, AScheduleThatCannotBeReadIsNamedInItsPlace) {
  WriteSettings();
  host.commandLine = "C:\\missing.cfg";
  Start();
  host.AdvanceTime(5000);
  EXPECT_EQ(host.endStatus, 1);
  ASSERT_EQ(host.notifications.size(), 1u);
  EXPECT_EQ(host.notifications[0].body.rfind("C:\\missing.cfg: ", 0), 0u)
      << host.notifications[0].body;
  EXPECT_EQ(Pending(),
            (std::vector<schedules::PendingFailure>{{"2026-12-30 04:05:06", "C:\\missing.cfg"}}));
}

// A desktop that cannot be told (no bus, no server, no answer in time) changes nothing
// else: the record is kept, the status stays, and standard error says why.
TEST_F(UnattendedReportTest, ADesktopThatCannotBeToldLeavesTheRunAsItWas) {
  host.notifyFailure = "no session bus: not connected";
  RunUnattended("C:\\DATA\\GONE\r\n");
  EXPECT_EQ(host.endStatus, 1);
  EXPECT_EQ(host.notifications.size(), 1u);
  EXPECT_EQ(host.diagnostics.back(),
            "The desktop was not told of the failed run: no session bus: not connected");
  EXPECT_EQ(Pending().size(), 1u);
}

// A failure found by hand was seen: a run from the window neither notifies nor records.
TEST_F(UnattendedReportTest, ARunFromTheWindowNeitherNotifiesNorRecords) {
  WriteSettings();
  temp.Write("prog/sch.cfg", "C:\\DATA\\GONE\r\n");
  Start();
  window->push4.Click();
  ASSERT_EQ(host.messages.size(), 1u);  // the end-of-run message said it
  window->Unload();
  EXPECT_TRUE(host.notifications.empty());
  EXPECT_FALSE(temp.Exists(kIni));
}

// The next start by hand says it once, over the window, in exactly these words; the
// record is then gone, and the file's other settings stay.
TEST_F(UnattendedReportTest, TheNextStartByHandSaysItOnceAndKeepsOtherSettings) {
  temp.Write(kIni, "[versions]\nkeep=0\n");
  MakeDirectory("DATA/A");
  RunUnattended("C:\\DATA\\A\r\nC:\\DATA\\GONE\r\nC:\\DATA\\LOST\r\n");

  host.endStatus.reset();
  host.commandLine.clear();
  window.reset();
  host.messages.clear();
  Start();
  EXPECT_TRUE(host.messages.empty());  // not before the window is up
  host.AdvanceTime(500);
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"The unattended run of 2026-12-30 04:05:06 failed: "
                                      "C:\\DATA\\GONE, C:\\DATA\\LOST. See Help > Backup log."}));
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(Read(kIni), "[versions]\nkeep=0\n");

  window->Unload();
  StartByHand();
  EXPECT_TRUE(host.messages.empty());
}

// What a later unattended run does to the record: a directory it backs up leaves it, one
// it fails again takes the later time, and another schedule's good run leaves the first
// schedule's failures alone. Two runs' failures give one sentence each, oldest first.
TEST_F(UnattendedReportTest, LaterRunsTakeMendedDirectoriesOffAndKeepTheOthers) {
  RunUnattended("C:\\DATA\\A\r\nC:\\DATA\\B\r\nC:\\DATA\\C\r\n");  // none exists yet
  EXPECT_EQ(Pending().size(), 3u);

  MakeDirectory("DATA/A");
  host.now.tm_mday = 31;
  RunUnattended("C:\\DATA\\A\r\nC:\\DATA\\B\r\n");  // A mended, B failed again
  EXPECT_EQ(Pending(),
            (std::vector<schedules::PendingFailure>{{"2026-12-30 04:05:06", "C:\\DATA\\C"},
                                                    {"2026-12-31 04:05:06", "C:\\DATA\\B"}}));

  MakeDirectory("DATA/OTHER");
  RunUnattended("C:\\DATA\\OTHER\r\n");  // another schedule, all good
  EXPECT_EQ(Pending().size(), 2u);
  EXPECT_EQ(host.endStatus, 0);

  StartByHand();
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{
                "The unattended run of 2026-12-30 04:05:06 failed: C:\\DATA\\C. See Help > Backup "
                "log.\nThe unattended run of 2026-12-31 04:05:06 failed: C:\\DATA\\B. See Help > "
                "Backup log."}));

  // Mended before anyone looked: nothing to say.
  MakeDirectory("DATA/B");
  RunUnattended("C:\\DATA\\A\r\n");
  RunUnattended("C:\\DATA\\GONE\r\n");
  RunUnattended("C:\\DATA\\GONE\r\nC:\\DATA\\B\r\n");
  MakeDirectory("DATA/GONE");
  RunUnattended("C:\\DATA\\GONE\r\n");
  StartByHand();
  EXPECT_TRUE(host.messages.empty());
}

// Many failed directories: the message and the notification name ten and count the rest,
// so that a box never grows past the screen.
TEST_F(UnattendedReportTest, ManyFailuresAreNamedUpToTenAndCounted) {
  std::string schedule;
  std::string named;
  for (int i = 1; i <= 12; ++i) {
    schedule += "C:\\GONE\\D" + std::to_string(i) + "\r\n";
    if (i <= 10) named += (i > 1 ? ", " : "") + std::string("C:\\GONE\\D") + std::to_string(i);
  }
  RunUnattended(schedule);
  ASSERT_EQ(host.notifications.size(), 1u);
  const std::string& body = host.notifications[0].body;
  EXPECT_NE(body.find("C:\\GONE\\D10: the directory does not exist\nand 2 more\nSee Help"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("D11"), std::string::npos);
  StartByHand();
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"The unattended run of 2026-12-30 04:05:06 "
                                      "failed: " +
                                      named + " and 2 more. See Help > Backup log."}));
}

// A record edited out of shape by hand shows what is still whole and never fails a start.
TEST_F(UnattendedReportTest, ARecordEditedOutOfShapeShowsWhatIsWhole) {
  temp.Write(kIni,
             "[unattended]\nfailed=nonsense\\n | \\n2026-12-29 01:02:03 | C:\\\\DATA\\\\X\\n"
             "2026-12-29 01:02:03 | \n");
  WriteSettings();
  StartByHand();
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"The unattended run of 2026-12-29 01:02:03 "
                                      "failed: C:\\DATA\\X. See Help > Backup log."}));
  EXPECT_TRUE(Pending().empty());
}

}  // namespace
}  // namespace bakrun::testing
