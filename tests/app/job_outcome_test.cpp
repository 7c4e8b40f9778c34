// What a job leaves behind and what a run shows when it ends: the log line of every job,
// the one message naming failed directories, one directory per archive, boxes of an
// unattended run that nobody answers, and an exit while a job runs.

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <functional>

#include "components/archive_note.h"
#include "main_window_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

class JobOutcomeTest : public MainWindowTest {
 public:
  // For the table's arrangements.
  using MainWindowTest::host;
  using MainWindowTest::PlayArchiver;
  using MainWindowTest::shared;
  using MainWindowTest::temp;
  using MainWindowTest::window;

  // Directories are made under C: as given; the schedule holds them.
  void StartWith(const std::vector<std::string>& directories, const SlotValues& slots = {}) {
    WriteSettings(slots);
    std::string schedule;
    for (const auto& d : directories) {
      schedule += d + "\r\n";
      MakeDirectory(d);
    }
    temp.Write("prog/sch.cfg", schedule);
    Start();
  }
  void MakeDirectory(const std::string& dos) {
    std::string relative = dos.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    fs::create_directories(temp.path() / relative);
  }
  // The fields of each line of the run log.
  std::vector<std::vector<std::string>> LogLines() {
    std::vector<std::vector<std::string>> lines;
    auto read = host.Files().ReadLines("C:\\prog\\bakrun.log");
    if (!read) return lines;
    for (const std::string& line : *read) {
      std::vector<std::string> fields;
      std::size_t at = 0;
      for (std::size_t bar; (bar = line.find(" | ", at)) != std::string::npos; at = bar + 3) {
        fields.push_back(line.substr(at, bar - at));
      }
      fields.push_back(line.substr(at));
      lines.push_back(fields);
    }
    return lines;
  }
  pk& w() { return *window; }
  // The session's report, as the session writes it beside the script when it ends.
  void SessionReports(const std::string& lines, int sessionStatus) {
    host.taskExitStatus = sessionStatus;
    host.onTaskEnd = [this, lines](const FakeHost::Task&) { temp.Write("prog/BAKRUN.sts", lines); };
  }
};

struct LogCase {
  const char* name;
  std::function<void(JobOutcomeTest&)> arrange;  // before "run one" on C:\DATA\A
  std::string result;
  std::string detail;
  bool message = true;  // the run ends with the message naming it
};
void PrintTo(const LogCase& c, std::ostream* os) {
  *os << c.name;
}

class JobLogLine : public JobOutcomeTest, public ::testing::WithParamInterface<LogCase> {};

// The log line's fields for each way a job ends: the job's start time (not its end),
// the result, the directory and the detail in the words the user saw. Only a failed job
// ends the run with a message.
TEST_P(JobLogLine, HoldsTheJobsFields) {
  const LogCase& c = GetParam();
  StartWith({"C:\\DATA\\A"});
  c.arrange(*this);
  w().Combo2.SetListIndex(0);
  w().push13.Click();
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            (std::vector<std::string>{"2026-12-30 04:05:06", c.result, "C:\\DATA\\A", c.detail}));
  EXPECT_EQ(!host.messages.empty(), c.message) << ::testing::PrintToString(host.messages);
  if (c.message && !host.messages.empty()) {
    EXPECT_NE(host.messages.back().find("C:\\DATA\\A: " + c.detail), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, JobLogLine,
    ::testing::Values(
        LogCase{.name = "Ok",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.host.onYield = [&fixture](int) {
                        fixture.host.now.tm_sec = 9;
                      };  // 3 s later
                    },
                .result = "ok",
                .detail = "C:\\prog\\A.zip, 0 entries, 41 bytes, 3 s",
                .message = false},
        // A session that wrote no report says only that something failed.
        LogCase{.name = "SessionFailedWithoutAReport",
                .arrange = [](JobOutcomeTest& fixture) { fixture.host.taskExitStatus = 3; },
                .result = "failed",
                .detail = "the DOS session ended with status 3"},
        // The archiver's own status, with its meaning, whatever the session's.
        LogCase{.name = "ArchiverStatus",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.SessionReports("session ended\r\nprogram exit 18\r\n", 3);
                    },
                .result = "failed",
                .detail = "PKZIP.EXE ended with status 18: a file to archive could not be opened "
                          "or read, or has no DOS name"},
        LogCase{.name = "ArchiverStatusWithoutAMeaning",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.SessionReports("session ended\r\nprogram exit 7\r\n", 3);
                    },
                .result = "failed",
                .detail = "PKZIP.EXE ended with status 7"},
        LogCase{.name = "ArchiverKilled",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.SessionReports("session ended\r\nprogram signal 9\r\n", 3);
                    },
                .result = "failed",
                .detail = "PKZIP.EXE was ended by signal 9"},
        LogCase{.name = "ArchiverNotFound",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.SessionReports("session ended\r\nprogram not-found\r\n", 3);
                    },
                .result = "failed",
                .detail = "the archiver was not found: there is no C:\\prog\\PKZIP.EXE"},
        LogCase{.name = "ArchiverCannotStart",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.SessionReports("session ended\r\nprogram cannot-start\r\n", 3);
                    },
                .result = "failed",
                .detail = "the archiver C:\\prog\\PKZIP.EXE could not be started"},
        LogCase{.name = "OldArchiveNotCopiedIn",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.SessionReports("session ended\r\ncopy failed\r\nprogram exit 0\r\n",
                                             3);
                    },
                .result = "failed",
                .detail = "the old archive could not be copied into the directory, so the new "
                          "archive lacks it"},
        // The user closed the console while the archiver worked.
        LogCase{.name = "ConsoleClosedDuringTheArchiver",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.SessionReports("session stopped\r\nprogram exit 255\r\n", 1);
                    },
                .result = "failed",
                .detail = "stopped"},
        // A report an earlier session left is never taken for this one's.
        LogCase{.name = "AStaleReportIsNotThisSessions",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.temp.Write("prog/BAKRUN.sts", "session ended\r\nprogram exit 18\r\n");
                    },
                .result = "ok",
                .detail = "C:\\prog\\A.zip, 0 entries, 41 bytes, 0 s",
                .message = false},
        // Stopped at its PAUSE, after an archiver that ended well: backed up.
        LogCase{.name = "StoppedAtPauseAfterTheArchiver",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.host.onYield = [&fixture](int) {
                        fixture.PlayArchiver();
                        fixture.temp.Write("prog/BAKRUN.sts",
                                           "session stopped\r\nprogram exit 0\r\n");
                        fixture.window->Terminate();  // a SIGTERM
                      };
                    },
                .result = "ok",
                .detail = "C:\\prog\\A.zip, 0 entries, 41 bytes, 0 s, the session was stopped "
                          "after the archiver",
                .message = false},
        // Without "&Backup Subdirs" the ok line says how many subdirectories the archive
        // leaves out; a link to a directory is stored as a link, so it is not one of them.
        LogCase{.name = "SubdirectoriesLeftOut",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fs::create_directories(fixture.temp.path() / "DATA/A/one");
                      fs::create_directories(fixture.temp.path() / "DATA/A/two/deeper");
                      fs::create_directory_symlink(fixture.temp.path() / "DATA",
                                                   fixture.temp.path() / "DATA/A/link");
                    },
                .result = "ok",
                .detail = "C:\\prog\\A.zip, 0 entries, 41 bytes, 0 s, 2 subdirectories left out "
                          "(Backup Subdirs is off)",
                .message = false},
        LogCase{.name = "OneSubdirectoryLeftOut",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fs::create_directories(fixture.temp.path() / "DATA/A/one");
                    },
                .result = "ok",
                .detail = "C:\\prog\\A.zip, 0 entries, 41 bytes, 0 s, 1 subdirectory left out "
                          "(Backup Subdirs is off)",
                .message = false},
        LogCase{.name = "SubdirectoriesBackedUp",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fs::create_directories(fixture.temp.path() / "DATA/A/one");
                      fixture.w().menuback.Click();  // "&Backup Subdirs" on
                    },
                .result = "ok",
                .detail = "C:\\prog\\A.zip, 0 entries, 41 bytes, 0 s",
                .message = false},
        LogCase{
            .name = "VanishedDirectory",
            .arrange =
                [](JobOutcomeTest& fixture) { fs::remove_all(fixture.temp.path() / "DATA" / "A"); },
            .result = "failed",
            .detail = "the directory does not exist"},
        LogCase{.name = "Stopped",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.host.onYield = [&fixture](int) {
                        fixture.window->Terminate();
                      };  // a SIGTERM
                    },
                .result = "failed",
                .detail = "stopped",
                .message = false},  // the program is ending: nobody to tell
        LogCase{.name = "NoArchiverDirectory",
                .arrange =
                    [](JobOutcomeTest& fixture) {
                      fixture.shared.Settings[kSlotArchiverDirectory] = "";
                    },
                .result = "failed",
                .detail = "no path to PKZIP.EXE"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(JobOutcomeTest, ARunWhereEverythingWorkedShowsNothingNewAndOneFailureIsNamed) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"});
  w().push4.Click();
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(LogLines().size(), 2u);

  // A directory whose archive name would not fit in a file name is refused, with the
  // reason, and the run goes on.
  const std::string longName = "C:\\DATA\\" + std::string(252, 'n');  // 256 bytes with .zip
  MakeDirectory(longName);
  w().Combo2.AddItem(longName);
  w().push4.Click();
  EXPECT_EQ(host.tasks.size(), 4u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find(longName + ": its archive name would be 256 bytes long"),
            std::string::npos)
      << host.messages[0];
  EXPECT_EQ(LogLines().back()[1], "failed");
}

// One directory, one archive: the first job that writes an archive records its
// directory there; another directory of the same name is never written into it, nor is
// that archive brought in as its old one, whichever schedule it comes from.
TEST_F(JobOutcomeTest, AnArchiveOfAnotherDirectoryIsNeverWrittenIntoAcrossSchedules) {
  StartWith({"C:\\work\\notes"}, {{kSlotIncludeOldArchive, "1"}});
  w().push4.Click();
  ASSERT_EQ(host.tasks.size(), 1u);

  MakeDirectory("C:\\home\\notes");
  temp.Write("weekly.cfg", "C:\\home\\notes\r\n");
  AnswerPicker("C:\\weekly.cfg");
  w().push6.Click();  // &load
  ASSERT_EQ(w().Combo2.Texts(), (std::vector<std::string>{"C:\\home\\notes"}));
  const std::string archiveBefore = Read("prog/notes.zip");
  w().push4.Click();
  EXPECT_EQ(host.tasks.size(), 1u);                   // no session for it
  EXPECT_FALSE(temp.Exists("home/notes/notes.zip"));  // the old archive was not copied in
  EXPECT_FALSE(temp.Exists("home/notes/bakrun.trk"));
  EXPECT_EQ(Read("prog/notes.zip"), archiveBefore);
  const std::string reason =
      "its archive C:\\prog\\notes.zip holds the backup of C:\\work\\notes (one directory, one "
      "archive: back up their parent, or rename one of them)";
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("C:\\home\\notes: " + reason), std::string::npos)
      << host.messages[0];
  EXPECT_EQ(LogLines().back(),
            (std::vector<std::string>{"2026-12-30 04:05:06", "failed", "C:\\home\\notes", reason}));

  // Its own directory, spelt in other letter case, goes on using it, old archive and all.
  w().Combo2.AddItem("C:\\WORK\\NOTES");
  w().Combo2.SetListIndex(1);
  w().push13.Click();
  ASSERT_EQ(host.tasks.size(), 2u);
  EXPECT_EQ(Read("prog/BAKRUN.bat").rfind("copy C:\\prog\\NOTES.zip C:\\WORK\\NOTES\r\n", 0), 0u);
  EXPECT_EQ(LogLines().back()[1], "ok");
}

// The special files (FIFOs, sockets, devices) that the archiver left out, as its note on the
// archive says, are counted in the job's log line.
TEST_F(JobOutcomeTest, TheLogLineSaysHowManySpecialFilesWereLeftOut) {
  StartWith({"C:\\work\\notes"});
  w().push4.Click();
  ASSERT_EQ(LogLines().back()[1], "ok");
  EXPECT_EQ(LogLines().back()[3].find("left out"), std::string::npos) << LogLines().back()[3];
  const std::string note = components::LeftOutNote(3);
  ASSERT_EQ(::setxattr((temp.path() / "prog/notes.zip").c_str(), components::kLeftOutNoteName,
                       note.data(), note.size(), 0),
            0);
  w().push4.Click();
  EXPECT_EQ(LogLines().back()[1], "ok");
  const std::string detail = LogLines().back()[3];
  EXPECT_EQ(detail.substr(detail.size() - 26), ", 3 special files left out") << detail;
}

// An archive that lost its last byte (a full disk) lost the end of its record with it: its
// own directory goes on backing up into it, and another directory of that name does not.
TEST_F(JobOutcomeTest, AnArchiveWhoseRecordIsCutShortStaysItsDirectorys) {
  StartWith({"C:\\work\\notes"});
  w().push4.Click();
  ASSERT_EQ(host.tasks.size(), 1u);
  std::string archive = Read("prog/notes.zip");
  ASSERT_NE(archive.find("Backup of C:\\work\\notes"), std::string::npos);
  archive.pop_back();
  temp.Write("prog/notes.zip", archive);

  w().push4.Click();
  EXPECT_EQ(host.tasks.size(), 2u);
  EXPECT_TRUE(host.messages.empty()) << host.messages[0];
  EXPECT_EQ(LogLines().back()[1], "ok");

  MakeDirectory("C:\\home\\notes");
  w().Combo2.AddItem("C:\\home\\notes");
  w().Combo2.SetListIndex(1);
  w().push13.Click();
  EXPECT_EQ(host.tasks.size(), 2u);  // no session for it
  EXPECT_EQ(LogLines().back()[1], "failed");
  EXPECT_NE(LogLines().back()[3].find("holds the backup of C:\\work\\note"), std::string::npos)
      << LogLines().back()[3];
}

// Photos and photos are two directories that share one archive (Photos.zip): whichever
// runs first owns it, and the other is refused and named, never mixed in.
TEST_F(JobOutcomeTest, DirectoriesThatDifferInLetterCaseNeverShareTheArchive) {
  struct Order {
    std::string first, second;
    std::string message;  // what the run says of the second
  };
  const std::vector<Order> orders = {
      {"C:\\pics\\Photos", "C:\\pics\\photos",
       "C:\\pics\\photos: its archive C:\\prog\\Photos.zip holds the backup of C:\\pics\\Photos "
       "(one directory, one archive"},
      {"C:\\pics\\photos", "C:\\pics\\Photos",
       "C:\\pics\\Photos: its archive C:\\prog\\photos.zip holds the backup of C:\\pics\\photos "
       "(one directory, one archive"},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.first + " first");
    fs::remove_all(temp.path() / "prog");
    fs::create_directories(temp.path() / "prog");
    host.messages.clear();
    host.tasks.clear();
    StartWith({order.first, order.second});
    w().push4.Click();
    EXPECT_EQ(host.tasks.size(), 1u);  // no session for the second
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(order.message), std::string::npos) << host.messages[0];
    EXPECT_EQ(LogLines().back()[1], "failed");
    EXPECT_EQ(LogLines().back()[2], order.second);
    EXPECT_FALSE(temp.Exists(order.second.substr(3) + "/bakrun.trk"));
  }
}

// An archive that carries a comment of the user's own and no record is taken by the first
// job, which keeps the comment; the other directory of that name is refused.
TEST_F(JobOutcomeTest, AnArchiveWithAUsersCommentIsTakenByTheFirstJobOnly) {
  const std::string own = "my notes, 2026";
  std::string eocd("PK\x05\x06", 4);
  eocd += std::string(16, '\0');
  eocd += static_cast<char>(own.size());
  eocd += '\0';
  temp.Write("prog/notes.zip", eocd + own);
  StartWith({"C:\\work\\notes", "C:\\home\\notes"});
  w().push4.Click();
  EXPECT_EQ(host.tasks.size(), 1u);
  components::ZipInfo info(host.drives);
  info.SetZipFile("C:\\prog\\notes.zip");
  EXPECT_EQ(info.ArchiveComment(), own + "\r\nBackup of C:\\work\\notes");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("C:\\home\\notes: its archive C:\\prog\\notes.zip holds the "
                                  "backup of C:\\work\\notes"),
            std::string::npos)
      << host.messages[0];
}

// "a&dd" of a directory whose archive name the list already uses adds it all the same
// (the user may mean to fix the other entry) and says what will happen.
TEST_F(JobOutcomeTest, AddingADirectoryThatSharesAnArchiveNameSaysSoAndAddsIt) {
  StartWith({"C:\\work\\notes"});
  MakeDirectory("C:\\home\\Notes");
  AnswerPicker("C:\\home\\Notes\\");
  w().push2.Click();
  EXPECT_EQ(w().Combo2.Texts(), (std::vector<std::string>{"C:\\work\\notes", "C:\\home\\Notes"}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].rfind("C:\\home\\Notes and C:\\work\\notes would both be backed up "
                                   "into Notes.zip.",
                                   0),
            0u)
      << host.messages[0];
  AnswerPicker("C:\\home\\other\\");
  MakeDirectory("C:\\home\\other");
  w().push2.Click();
  EXPECT_EQ(host.messages.size(), 1u);  // no other name is shared
}

// A cron or timer run inside a graphical session: a box that nobody answers closes by
// itself after a minute, so the run ends, and its exit status says it failed.
TEST_F(JobOutcomeTest, AnUnattendedBoxNobodyAnswersClosesAfterAMinute) {
  temp.Write("weekly.cfg", "C:\\GONE\r\n");
  WriteSettings();
  host.commandLine = "C:\\weekly.cfg";
  host.boxesWaitForAnswer = true;
  Start();
  // The end-of-run message, naming the directory, waited a minute and no longer.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("C:\\GONE: the directory does not exist"), std::string::npos);
  EXPECT_EQ(host.boxWaitsMs, (std::vector<int>{60000}));
  host.AdvanceTime(5000);
  EXPECT_EQ(host.endStatus, 1);
  EXPECT_EQ(host.RunningTimers(), 0);

  // Someone who starts Bakrun by hand is never hurried: the same box stays open.
  host.endStatus.reset();
  host.boxWaitsMs.clear();
  host.commandLine.clear();
  window.reset();
  temp.Write("prog/sch.cfg", "C:\\GONE\r\n");
  Start();
  host.AdvanceTime(500);  // the start says once that the unattended run failed
  w().push4.Click();
  // The fake's longest wait, for that message and for the run's own.
  EXPECT_EQ(host.boxWaitsMs, (std::vector<int>{3600 * 1000, 3600 * 1000}));
}

// The first start's archiver question in a run nobody watches: without a display, or
// with a picker nobody answers, the program directory that holds PKZIP.EXE is taken, as
// "&Ok" would, and standard error says so. A user's own Cancel stays a Cancel.
TEST_F(JobOutcomeTest, AnUnansweredFirstStartTakesTheProgramDirectoryWhenItHoldsTheArchiver) {
  struct Case {
    const char* name;
    bool unattended;
    bool display;
    bool pickerNobodyAnswers;  // with a display: the picker waits out its minute
    bool takesIt;
  };
  const Case cases[] = {
      {.name = "no display",
       .unattended = true,
       .display = false,
       .pickerNobodyAnswers = false,
       .takesIt = true},
      {.name = "unanswered picker",
       .unattended = true,
       .display = true,
       .pickerNobodyAnswers = true,
       .takesIt = true},
      {.name = "user cancels",
       .unattended = true,
       .display = true,
       .pickerNobodyAnswers = false,
       .takesIt = false},
      {.name = "interactive start",
       .unattended = false,
       .display = true,
       .pickerNobodyAnswers = false,
       .takesIt = false},
  };
  for (const Case& c : cases) {
    WriteSettings({{kSlotArchiverDirectory, ""}});
    temp.Write("prog/PKZIP.EXE", "archiver");
    temp.Write("weekly.cfg", "");
    host.commandLine = c.unattended ? "C:\\weekly.cfg" : "";
    host.interactive = c.display;
    host.diagnostics.clear();
    host.modalScripts.clear();
    if (c.display) {
      host.modalScripts.push_back([this, c](forms::Form& picker) {
        if (c.pickerNobodyAnswers) {
          host.AdvanceTime(60000 - 1);
          ASSERT_TRUE(picker.Visible()) << "closed before its minute";
          host.AdvanceTime(1);
        } else {
          picker.CancelModal();
        }
      });
    }
    window.reset();
    shared = SharedValues{};
    Start();
    EXPECT_EQ(shared.Settings[kSlotArchiverDirectory], c.takesIt ? "C:\\prog\\" : "") << c.name;
    EXPECT_EQ(host.diagnostics.size(), c.takesIt ? 1u : 0u) << c.name;
    if (c.takesIt && !host.diagnostics.empty()) {
      EXPECT_NE(host.diagnostics[0].find("C:\\prog\\"), std::string::npos) << c.name;
    }
    host.endStatus.reset();
  }
}

// "&Exit" while a job waits keeps the job: the files are written and the window goes at
// once, the program ends when the session has, after the job's log line. A signal then
// still stops it.
TEST_F(JobOutcomeTest, AnExitDuringAJobLetsItFinishFirst) {
  StartWith({"C:\\DATA\\A", "C:\\DATA\\B"});
  host.taskYields = 5;
  bool sawExitWritten = false;
  host.onYield = [&](int n) {
    if (n == 2) w().menuexit.Click();
    if (n == 3) {
      sawExitWritten = temp.Exists("prog/bakrun.fil") && Read("prog/sch.cfg").empty() == false &&
                       w().Unloaded() && !host.Ending();
    }
  };
  w().push4.Click();
  EXPECT_TRUE(sawExitWritten);
  EXPECT_EQ(host.tasks.size(), 1u);  // B never started
  EXPECT_TRUE(host.stoppedTasks.empty());
  EXPECT_EQ(host.endStatus, 0);
  // B, never started, has its line too, written when the window closed.
  ASSERT_EQ(LogLines().size(), 2u);
  EXPECT_EQ(LogLines()[1][1], "ok");
  EXPECT_EQ(LogLines()[0],
            (std::vector<std::string>{"2026-12-30 04:05:06", "failed", "C:\\DATA\\B",
                                      "the program was closed during the run, before its turn"}));
  EXPECT_NE(std::find(host.unloadedForms.begin(), host.unloadedForms.end(), "pk"),
            host.unloadedForms.end());

  // Exit, then a signal before the session has ended: the session is stopped.
  host.endStatus.reset();
  host.tasks.clear();
  host.yields = 0;
  temp.Write("prog/sch.cfg", "C:\\DATA\\A\r\n");
  window.reset();
  Start();
  host.onYield = [&](int n) {
    if (n == 1) w().menuexit.Click();
    if (n == 2) w().Terminate();
  };
  w().push4.Click();
  ASSERT_EQ(host.stoppedTasks.size(), 1u);
  EXPECT_EQ(LogLines().back()[3], "stopped");
  EXPECT_TRUE(host.endStatus.has_value());
}

// Help > "Backup &log", below "&Index", opens the log in the help program, which shows a
// .log at its end; before the first job there is nothing to show.
TEST_F(JobOutcomeTest, BackupLogInTheHelpMenuOpensTheLogInTheHelpProgram) {
  StartWith({"C:\\DATA\\A"});
  std::vector<std::string> help;
  for (const auto& item : w().menuhelp.Items()) help.push_back(item->Caption());
  EXPECT_EQ(help, (std::vector<std::string>{"&About", "&Index", "Backup &log"}));
  w().manulog.Click();
  EXPECT_TRUE(host.tasks.empty());
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{
                "No backup has run yet: the backup log C:\\prog\\bakrun.log is empty."}));
  w().push4.Click();
  w().manulog.Click();
  ASSERT_EQ(host.tasks.size(), 2u);
  EXPECT_EQ(host.tasks[1].commandLine, "winhelp.exe C:\\prog\\bakrun.log");
  EXPECT_EQ(host.tasks[1].style, platform::kStyleNormal);
}

}  // namespace
}  // namespace bakrun::testing
