// File > "&Restore...": the selected archive restored into a picked directory through the
// DOS session, never overwriting; the kept files in one message; the run log's line; and
// the rule that a restore and a backup never share BAKRUN.bat while a session runs.

#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "picker/picker_dialog.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// A test first calls StartWith, because the window does not exist before Start(). It then selects
// an archive, queues the picker's answer and clicks menurestore. The fake host records what came
// of it: tasks, messages, beeps and the modal forms shown.
class RestoreCommandTest : public MainWindowTest {
 protected:
  // The archives must be on disk before Start(), so that the window's List1 already holds them
  // when Select looks for their names.
  void StartWith(const SlotValues& slots = {}) {
    WriteSettings(slots);
    // This gives the schedule its one entry, which the test of a backup against a restore runs
    // through Combo2. Its directory is made as well, as a job for a missing directory fails.
    temp.Write("prog/sch.cfg", "C:\\data\\work\r\n");
    fs::create_directories(temp.path() / "data" / "work");
    temp.Write("prog/work.zip", "the archive");
    temp.Write("prog/other.zip", "another archive");
    temp.Write("prog/PKUNZIP.EXE", "the restorer");
    Start();
    // The session's part: the script as it saw it; PKUNZIP's list of kept files.
    host.onTaskEnd = [this](const FakeHost::Task&) {
      // The script is read as its task ends, since the next job writes its own under the same
      // name. So scripts[i] belongs to host.tasks[i].
      scripts.push_back(Read("prog/BAKRUN.bat"));
      if (!keptByPkunzip.empty()) temp.Write("prog/bakrun.skp", keptByPkunzip);
    };
  }
  // std::find gives end() for a name that is not listed, and the index is then the list's size,
  // one past the last entry. Pass a name that List1 holds.
  void Select(const std::string& name) {
    auto texts = w().List1.Texts();
    w().List1.SetListIndex(
        static_cast<int>(std::find(texts.begin(), texts.end(), name) - texts.begin()));
  }
  // A missing log reads as an empty string, so a test can check that nothing was logged without
  // first asking whether the file exists.
  std::string Log() const { return temp.Exists("prog/bakrun.log") ? Read("prog/bakrun.log") : ""; }
  pk& w() { return *window; }
  std::vector<std::string> scripts;
  std::string keptByPkunzip;
};

TEST_F(RestoreCommandTest, SitsBelowConfigInTheFileMenu) {
  StartWith();
  std::vector<std::string> items;
  for (const auto& item : w().menufile.Items()) items.push_back(item->Caption());
  // The whole list is compared, so an item added, renamed or moved in this menu fails here too.
  EXPECT_EQ(items,
            (std::vector<std::string>{"&Config", "&Restore...", "Open old &version...", "&Exit"}));
}

TEST_F(RestoreCommandTest, RunsPkunzipOnTheSelectedArchiveInTheSession) {
  StartWith();
  Select("work.zip");
  std::string prompt;
  // The script plays the user while the picker is shown. The label has to be read in here, as the
  // prompt is cleared by the time Click() returns. The dynamic_cast to a reference throws if the
  // form shown is another one.
  host.modalScripts.push_back([&](forms::Form& picker) {
    prompt = dynamic_cast<picker::modlg&>(picker).Label3.Caption();
    shared.PickerCancelled = false;
    shared.PickedPath = "C:\\home\\ann\\back again\\";
    picker.Hide();
  });
  w().menurestore.Click();
  EXPECT_EQ(prompt, "Restore into which directory?");
  // The prompt serves one showing. If it stayed set, the next command that opens the picker could
  // ask the restore's question.
  EXPECT_TRUE(shared.PickerPrompt.empty());
  EXPECT_EQ(shared.PickerRequest, "?dir");
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.tasks[0].commandLine, "bakrun.pif");
  EXPECT_EQ(host.tasks[0].style, platform::kStyleMinimised);
  // The target is quoted because "back again" holds a space; the archive and the list of kept
  // files have none and stay bare. With the pause option off, the script is this single line.
  EXPECT_EQ(scripts,
            (std::vector<std::string>{"C:\\prog\\PKUNZIP -d -kC:\\prog\\bakrun.skp "
                                      "C:\\prog\\work.zip \"C:\\home\\ann\\back again\\\"\r\n"}));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(Log(),
            "2026-12-30 04:05:06 | ok | C:\\home\\ann\\back again\\ | restored "
            "C:\\prog\\work.zip\r\n");
}

TEST_F(RestoreCommandTest, ViewAndPauseShowTheConsoleAsForABackup) {
  // Compared with the test above, the view option changes bakrun.pif to BAKRUN.pif and the
  // minimised style to the normal one, and the pause option adds the "Pause" line.
  StartWith({{kSlotViewZipActivity, "1"}, {kSlotPauseBetweenBackups, "1"}});
  Select("other.zip");
  w().push10.Click();  // "copy" makes the picker first (and is cancelled)
  Select("other.zip");
  std::string prompt;
  host.modalScripts.push_back([&](forms::Form& picker) {
    prompt = dynamic_cast<picker::modlg&>(picker).Label3.Caption();
    shared.PickerCancelled = false;
    shared.PickedPath = "C:\\r\\";
    picker.Hide();
  });
  w().menurestore.Click();
  // The picker, made for "copy", shows the restore's prompt all the same.
  EXPECT_EQ(prompt, "Restore into which directory?");
  EXPECT_TRUE(shared.PickerPrompt.empty());
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.tasks[0].commandLine, "BAKRUN.pif");
  EXPECT_EQ(host.tasks[0].style, platform::kStyleNormal);
  EXPECT_EQ(scripts[0],
            "C:\\prog\\PKUNZIP -d -kC:\\prog\\bakrun.skp C:\\prog\\other.zip C:\\r\\\r\nPause\r\n");
}

TEST_F(RestoreCommandTest, KeptFilesAreCountedInOneMessageNamingTheirList) {
  StartWith();
  Select("work.zip");
  // The count is of lines, not words: "c d.txt" holds a space and is still one file, which makes
  // three.
  keptByPkunzip = "C:\\r\\a.txt\r\nC:\\r\\sub\\b.txt\r\nC:\\r\\c d.txt\r\n";
  AnswerPicker("C:\\r\\");
  w().menurestore.Click();
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"3 files were not restored, as files of those names are "
                                      "already in C:\\r\\: they are listed in "
                                      "C:\\prog\\bakrun.skp"}));
  // Files kept because they already exist are no failure: the line says "ok" and carries their
  // count and the path of the list.
  EXPECT_NE(Log().find("| ok | C:\\r\\ | restored C:\\prog\\work.zip, 3 existing kept "
                       "(C:\\prog\\bakrun.skp)"),
            std::string::npos)
      << Log();

  // The next restore keeps nothing: the old list is gone before it starts, so it is not
  // counted again.
  keptByPkunzip.clear();
  // With keptByPkunzip empty, the session's handler writes no list, so a bakrun.skp found
  // afterwards could only be the one from the first restore. The message count of 1 is likewise
  // the first restore's message.
  AnswerPicker("C:\\r2\\");
  w().menurestore.Click();
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_FALSE(temp.Exists("prog/bakrun.skp"));
}

TEST_F(RestoreCommandTest, AFailedSessionIsReportedAndLoggedAsFailed) {
  StartWith();
  Select("work.zip");
  keptByPkunzip = "C:\\r\\a.txt\r\n";
  // No BAKRUN.sts is written in this test, so the message can give just the session's own status.
  // One kept file also takes the singular wording: "1 file was", "it is listed".
  host.taskExitStatus = 3;
  AnswerPicker("C:\\r\\");
  w().menurestore.Click();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0],
            "Not everything of C:\\prog\\work.zip was restored into C:\\r\\: PKUNZIP reported a "
            "problem (the DOS session ended with status 3). 1 file was not restored, as a file "
            "of that name is already in C:\\r\\: it is listed in C:\\prog\\bakrun.skp");
  EXPECT_NE(Log().find(" | failed | C:\\r\\ | Not everything of C:\\prog\\work.zip"),
            std::string::npos)
      << Log();
}

// What PKUNZIP.EXE came to, from the session's report: nothing restored is never called
// "not everything", and the message names PKUNZIP's own status and its meaning.
TEST_F(RestoreCommandTest, TheMessageSaysWhatPkunzipCameTo) {
  // The report is the text put into BAKRUN.sts, and sessionStatus is how the task itself ends.
  // Where both speak, the report decides: "program exit 9" in a session that ended with 3 is told
  // as status 9. "session stopped" in turn outranks the "program exit 255" below it. Statuses 9
  // and 3 and a missing program mean that nothing was restored, while 50 may have left some files
  // behind.
  struct Case {
    const char* report;
    int sessionStatus;
    std::string message;  // empty: none, and the log line is "ok"
  };
  const Case cases[] = {
      {.report = "session ended\r\nprogram exit 0\r\n", .sessionStatus = 0, .message = ""},
      {.report = "session ended\r\nprogram exit 9\r\n",
       .sessionStatus = 3,
       .message = "Nothing of C:\\prog\\work.zip was restored: PKUNZIP.EXE ended with status 9: "
                  "the archive does not exist"},
      {.report = "session ended\r\nprogram exit 3\r\n",
       .sessionStatus = 3,
       .message = "Nothing of C:\\prog\\work.zip was restored: PKUNZIP.EXE ended with status 3: "
                  "the archive is no ZIP file or its directory is broken"},
      {.report = "session ended\r\nprogram exit 50\r\n",
       .sessionStatus = 3,
       .message = "Not everything of C:\\prog\\work.zip was restored into C:\\r\\: PKUNZIP.EXE "
                  "ended with status 50: a file or directory could not be written (a full disk "
                  "among others)"},
      {.report = "session ended\r\nprogram not-found\r\n",
       .sessionStatus = 3,
       .message = "Nothing of C:\\prog\\work.zip was restored: the restore program "
                  "C:\\prog\\PKUNZIP.EXE was not found"},
      {.report = "session stopped\r\nprogram exit 255\r\n",
       .sessionStatus = 1,
       .message = "The restore of C:\\prog\\work.zip was stopped before it ended: some files of "
                  "it are not in C:\\r\\"},
  };
  StartWith();
  // The fixture's handler is copied before the loop replaces it. Calling host.onTaskEnd from
  // inside the new handler would call that handler again without end.
  const std::function<void(const FakeHost::Task&)> session = host.onTaskEnd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    host.messages.clear();
    host.taskExitStatus = c.sessionStatus;
    host.onTaskEnd = [&](const FakeHost::Task& task) {
      session(task);
      temp.Write("prog/BAKRUN.sts", c.report);
    };
    Select("work.zip");
    AnswerPicker("C:\\r\\");
    w().menurestore.Click();
    // The log is not removed between cases and grows by a line with each of them, so back() is the
    // line of the case just run.
    auto log = host.Files().ReadLines("C:\\prog\\bakrun.log");
    ASSERT_TRUE(log);
    if (c.message.empty()) {
      EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
      EXPECT_EQ(log->back(), "2026-12-30 04:05:06 | ok | C:\\r\\ | restored C:\\prog\\work.zip");
    } else {
      EXPECT_EQ(host.messages, (std::vector<std::string>{c.message}));
      EXPECT_EQ(log->back(), "2026-12-30 04:05:06 | failed | C:\\r\\ | " + c.message);
    }
  }

  // An archive deleted since the list was filled: nothing to restore, and no question
  // where to.
  fs::remove(temp.path() / "prog" / "work.zip");
  host.messages.clear();
  // Both records still hold the entries of the loop, so the check is that their sizes do not
  // change: no picker was shown and no session started.
  const std::size_t shown = host.shownModal.size();
  const std::size_t tasks = host.tasks.size();
  // The file is gone, but the window has not listed the archives again, so the name can still be
  // selected.
  Select("work.zip");
  w().menurestore.Click();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Nothing was restored: the archive "
                                                     "C:\\prog\\work.zip is not there any more."}));
  EXPECT_EQ(host.shownModal.size(), shown);
  EXPECT_EQ(host.tasks.size(), tasks);
}

TEST_F(RestoreCommandTest, DoesNothingWithoutASelectionOrAPickedDirectory) {
  StartWith();
  w().menurestore.Click();  // nothing selected, as "copy"
  EXPECT_TRUE(host.shownModal.empty());
  Select("work.zip");
  w().menurestore.Click();  // the picker is cancelled
  // The one form shown comes from the second click; the first, without a selection, never got as
  // far as the picker. No script is written until a directory has been picked.
  EXPECT_EQ(host.shownModal.size(), 1u);
  EXPECT_TRUE(host.tasks.empty());
  EXPECT_FALSE(temp.Exists("prog/BAKRUN.bat"));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(Log(), "");
}

TEST_F(RestoreCommandTest, ARestoreAndABackupNeverShareTheScriptWhileASessionRuns) {
  StartWith();
  // A restore asked for while a backup's session runs is refused.
  w().Combo2.SetListIndex(0);
  Select("work.zip");
  // The hook runs while the window waits for the session, so the restore is clicked from inside
  // the backup's own Click(). Testing for n == 1 makes that happen once, not at each turn of the
  // wait.
  host.onYield = [&](int n) {
    if (n == 1) w().menurestore.Click();
  };
  w().push13.Click();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"A backup is running."}));
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].substr(0, 16), "C:\\prog\\PKZIP   ");

  // A backup asked for while a restore's session runs is refused too.
  host.messages.clear();
  Select("work.zip");  // the run listed the archives anew
  // host.yields keeps counting across sessions, so the first yield of the next wait is the present
  // count plus one: after 3 yields it is number 4. The capture fixes that number when the hook is
  // made.
  host.onYield = [&, first = host.yields + 1](int n) {
    if (n == first) {
      w().push13.Click();
      w().ZipCommand();
      w().RunSchedule();
      w().menurestore.Click();
    }
  };
  AnswerPicker("C:\\r\\");
  w().menurestore.Click();
  // Four ways in are tried during the restore: "run one", the zip command, a schedule run and a
  // second restore. All four are refused with the same words, and none of them adds a script.
  EXPECT_EQ(host.messages, (std::vector<std::string>(4, "A backup is running.")));
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[1].substr(0, 16), "C:\\prog\\PKUNZIP ");
}

// A signal stops the restore's session, as it stops a backup's; an exit by the window
// lets the restore finish first, and then the program ends.
TEST_F(RestoreCommandTest, EndingTheProgramMeanwhile) {
  StartWith();
  Select("work.zip");
  host.onYield = [&](int n) {
    if (n == 1) w().Terminate();
  };
  AnswerPicker("C:\\r\\");
  w().menurestore.Click();
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.stoppedTasks, (std::vector<platform::TaskHandle>{host.tasks[0].handle}));
  EXPECT_NE(Log().find("| failed | C:\\r\\ | The restore of C:\\prog\\work.zip was stopped"),
            std::string::npos)
      << Log();

  // Stopped at its PAUSE, after PKUNZIP had restored everything: done.
  fs::remove(temp.path() / "prog" / "bakrun.log");
  // The host outlives the window, so what it recorded carries over. The end status is cleared by
  // hand and the log removed; otherwise a result of the part before could satisfy the checks
  // below.
  window.reset();
  host.endStatus.reset();
  Start();
  Select("work.zip");
  host.onYield = [&, first = host.yields + 1](int n) {
    if (n != first) return;
    // The session still runs, but PKUNZIP has already reported exit 0. That report decides the
    // result, so stopping the session now still logs "ok".
    temp.Write("prog/BAKRUN.sts", "session running\r\nprogram exit 0\r\n");
    w().Terminate();
  };
  AnswerPicker("C:\\r\\");
  w().menurestore.Click();
  EXPECT_NE(Log().find("| ok | C:\\r\\ | restored C:\\prog\\work.zip"), std::string::npos) << Log();

  window.reset();
  host.endStatus.reset();
  // The two parts above each stopped a task. Their handles must go, as this part expects that none
  // is stopped.
  host.stoppedTasks.clear();
  fs::remove(temp.path() / "prog" / "bakrun.log");
  Start();
  Select("work.zip");
  keptByPkunzip = "C:\\r\\a.txt\r\n";
  host.onYield = [&, first = host.yields + 1](int n) {
    if (n == first) w().menuexit.Click();
  };
  AnswerPicker("C:\\r\\");
  w().menurestore.Click();
  EXPECT_TRUE(host.stoppedTasks.empty());
  EXPECT_EQ(host.endStatus, 0);
  EXPECT_NE(Log().find("| ok | C:\\r\\ | restored C:\\prog\\work.zip, 1 existing kept"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(host.messages.empty());  // the window is gone: the count goes to standard error
  ASSERT_FALSE(host.diagnostics.empty());
  EXPECT_NE(host.diagnostics.back().find("1 file was not restored"), std::string::npos);
}

TEST_F(RestoreCommandTest, NeedsPkunzipInTheArchiverDirectory) {
  StartWith({{kSlotArchiverDirectory, "C:\\dos\\"}});
  // C:\prog still holds a PKUNZIP.EXE, yet the restore refuses: it looks in the archiver directory
  // from the settings and does not fall back to the program directory.
  temp.Write("dos/PKZIP.EXE", "an archiver without its restorer");
  Select("work.zip");
  w().menurestore.Click();
  EXPECT_EQ(
      host.messages,
      (std::vector<std::string>{"No restore program found, i.e. PKUNZIP.EXE, in: C:\\dos\\"}));
  // The program is looked for before the picker opens, so the user is not asked for a directory in
  // vain.
  EXPECT_TRUE(host.shownModal.empty());
  // The file is found whatever the case of its name, while the script still spells it PKUNZIP.
  temp.Write("dos/pkunzip.exe", "the restorer, in lower case");
  AnswerPicker("C:\\r\\");
  w().menurestore.Click();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].substr(0, 17), "C:\\dos\\PKUNZIP -d");
}

TEST_F(RestoreCommandTest, AValueThatIsNoPlainWordIsRefused) {
  StartWith();
  Select("work.zip");
  // A double quote inside the path would end its quoting on the script's line, so the path is
  // refused, not escaped, and no session starts.
  AnswerPicker("C:\\a\"b\\");
  w().menurestore.Click();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Cannot restore C:\\prog\\work.zip: the path "
                                                     "C:\\a\"b\\ holds a double quote"}));
  EXPECT_TRUE(host.tasks.empty());
}

}  // namespace
}  // namespace bakrun::testing
