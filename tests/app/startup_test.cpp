/*
 * Drives the main window's start and exit over a temporary directory tree seen as drive C, then
 * checks the files left behind and what the host recorded: messages, tasks, end status. A test
 * first puts files in place and sets the host's fields, because Start acts on both. Later steps
 * click menus, edit the lists or unload the window, and the files are read back to see what was
 * written. The expected paths are DOS paths, while the files are laid out and checked under temp,
 * so C:\prog and prog are the same place.
 */
#include <gtest/gtest.h>

#include "main_window_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(MainWindowTest, FirstStartCreatesTheFilesAndAsksForTheArchiver) {
  temp.Write("prog/WORK.zip", "PK");
  // Lies beside WORK.zip so that the List1 check below proves a filter: both files are in the
  // directory, but one is listed.
  temp.Write("prog/notes.txt", "x");
  pk& w = Start();
  EXPECT_FALSE(host.Ending());
  // Read while the window is still open, so the file comes from the start and not from the exit
  // sequence.
  EXPECT_EQ(Read("prog/bakrun.fil"), SettingsFileText());
  EXPECT_TRUE(temp.Exists("prog/sch.cfg"));
  EXPECT_EQ(Read("prog/sch.cfg"), "");
  EXPECT_EQ(Read("prog/bakrun.cat"), "");
  // Slot 16 is blank, so the picker asked for the archiver (and was cancelled).
  EXPECT_EQ(host.shownModal, (std::vector<std::string>{"modlg"}));
  EXPECT_EQ(w.Caption(), AppTitle);
  EXPECT_EQ(host.ProgramTitle(), AppTitle);
  EXPECT_EQ(w.schedule.Caption(), "C:\\prog\\sch.cfg");
  EXPECT_EQ(w.Combo2.Count(), 0);
  EXPECT_EQ(w.List1.Texts(), (std::vector<std::string>{"WORK.zip"}));
  // With no option on, the switches are one space, not an empty string.
  EXPECT_EQ(w.ZipSwitches, " ");
  EXPECT_TRUE(w.Panel1.Visible());
  EXPECT_FALSE(w.Panel2.Visible());
  EXPECT_FALSE(w.Timer1.Enabled());
  EXPECT_EQ(w.Check2.Value(), 0);
  EXPECT_EQ(host.Files().Drives().CurrentDirectory(), "C:\\prog");
}

TEST_F(MainWindowTest, SetupProgramBesideAMissingSettingsFileIsStartedAndTheProgramEnds) {
  temp.Write("prog/setup.exe", "MZ");
  Start();
  // ASSERT stops the test here on a wrong count; the index below would otherwise read past the end
  // of the vector.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(
      host.messages[0],
      "The setup program must be executed first, and you may not setup into the same directory!");
  EXPECT_EQ(host.messageTitles[0], "Bakrun");
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.tasks[0].commandLine,
            "\"C:\\prog\\setup.exe\"");  // quoted: the directory may hold spaces
  EXPECT_EQ(host.tasks[0].style, 1);
  EXPECT_TRUE(host.Ending());
  EXPECT_FALSE(temp.Exists("prog/bakrun.fil"));
  EXPECT_FALSE(temp.Exists("prog/sch.cfg"));
  window->Unload();  // whatever closes the window now writes nothing
  EXPECT_FALSE(temp.Exists("prog/bakrun.fil"));
}

TEST_F(MainWindowTest, AnEmptySetupProgramCountsAsAbsent) {
  // The file exists but holds zero bytes. With "MZ" in it, as in the test above, the same start
  // shows the message and ends.
  temp.Write("prog/setup.exe", "");
  Start();
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.tasks.empty());
  EXPECT_EQ(Read("prog/bakrun.fil"), SettingsFileText());
}

TEST_F(MainWindowTest, AReadableSettingsFilePassesEvenWithSetupBesideIt) {
  WriteSettings();
  temp.Write("prog/setup.exe", "MZ");
  Start();
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(host.Ending());
  // This slot keeps a trailing backslash, whereas CurrentDirectory gives C:\prog without one.
  EXPECT_EQ(shared.Settings[kSlotArchiverDirectory], "C:\\prog\\");
  EXPECT_TRUE(host.shownModal.empty());  // the archiver is known
}

TEST_F(MainWindowTest, ASecondInstanceIsRefusedAndTouchesNothing) {
  host.anotherInstance = true;
  Start();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"You may only run one copy of Bakrun 2.30"}));
  EXPECT_EQ(host.messageTitles[0], "Bakrun");
  EXPECT_EQ(host.endStatus, 1);
  // One check covers the settings, schedule and catalogue files together. is_empty throws if prog
  // itself is missing.
  EXPECT_TRUE(fs::is_empty(temp.path() / "prog"));
}

TEST_F(MainWindowTest, AnUnattendedStartRefusedForARunningCopyAsksToTryAgainLater) {
  host.anotherInstance = true;
  // The named schedule is not created here, so the refusal cannot depend on reading it.
  host.commandLine = "C:\\prog\\weekly.cfg";
  Start();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"You may only run one copy of Bakrun 2.30"}));
  EXPECT_EQ(host.endStatus, 75);  // EX_TEMPFAIL: the timer tries again
  ASSERT_EQ(host.diagnostics.size(), 1u);
  EXPECT_NE(host.diagnostics[0].find("try again later"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(temp.path() / "prog"));
}

TEST_F(MainWindowTest, ASettingsFileThatCanBeNeitherReadNorCreatedEndsWithAMessage) {
  // A directory under the file's name defeats both reading and creating it, even for a root user,
  // whom permission bits would not stop.
  fs::create_directory(temp.path() / "prog" / "bakrun.fil");
  Start();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("C:\\prog\\bakrun.fil"), std::string::npos);
  EXPECT_EQ(host.endStatus, 1);
  EXPECT_FALSE(temp.Exists("prog/sch.cfg"));
}

TEST_F(MainWindowTest, ProgramDirectoryAtADriveRootGivesSingleBackslashes) {
  // The directory already ends in a backslash, so joining it to sch.cfg with another would give
  // C:\\sch.cfg.
  host.programDirectory = "C:\\";
  Start();
  EXPECT_TRUE(temp.Exists("bakrun.fil"));
  EXPECT_TRUE(temp.Exists("bakrun.cat"));
  EXPECT_EQ(window->schedule.Caption(), "C:\\sch.cfg");
  EXPECT_EQ(window->CatalogueFile, "C:\\bakrun.cat");
}

TEST_F(MainWindowTest, TheProgramsDriveAndDirectoryBecomeCurrent) {
  fs::create_directories(temp.path() / "usb" / "bakrun");
  // D:\bakrun resolves to usb/bakrun under temp, so the drive has to be mapped before Start makes
  // it current.
  host.drives.MapDrive('D', temp.path() / "usb");
  host.programDirectory = "D:\\bakrun";
  Start();
  EXPECT_EQ(host.Files().Drives().CurrentDrive(), 'D');
  EXPECT_EQ(host.Files().Drives().CurrentDirectory(), "D:\\bakrun");
  window->Combo2.AddItem("C:\\X");
  host.inputAnswers.push_back("weekly");  // a bare name lands in the program directory
  window->SaveScheduleAs();
  EXPECT_EQ(Read("usb/bakrun/weekly"), "C:\\X\r\n");
}

TEST_F(MainWindowTest, ListsAreReadLineByLineWithEmptyLinesKept) {
  WriteSettings();
  // The empty second line becomes an entry of its own, while the final CRLF adds none: three
  // entries, not four.
  temp.Write("prog/sch.cfg", "C:\\DATA\\WORK\r\n\r\nC:\\DATA\\MAIL\r\n");
  // Bare LF also separates lines, and the last one counts without a line end.
  temp.Write("prog/bakrun.cat", "C:\\A\nC:\\B");
  pk& w = Start();
  EXPECT_EQ(w.Combo2.Texts(), (std::vector<std::string>{"C:\\DATA\\WORK", "", "C:\\DATA\\MAIL"}));
  EXPECT_EQ(w.Combo1.Texts(), (std::vector<std::string>{"C:\\A", "C:\\B"}));
  EXPECT_EQ(w.Combo1.ListIndex(), -1);
}

TEST_F(MainWindowTest, StoredOptionsSetTheMenusAndTheSwitches) {
  struct Case {
    SlotValues slots;
    bool include, back, view, pause;
    const char* switches;
  } cases[] = {
      {.slots = {},
       .include = false,
       .back = false,
       .view = false,
       .pause = false,
       .switches = " "},
      {.slots = {{kSlotBackupSubdirs, "1"},
                 {kSlotViewZipActivity, "1"},
                 {kSlotIncludeOldArchive, "1"},
                 {kSlotPauseBetweenBackups, "1"}},
       .include = true,
       .back = true,
       .view = true,
       .pause = true,
       .switches = "-pr"},
      // Only exactly "1" is on.
      {.slots = {{kSlotBackupSubdirs, " 1"},
                 {kSlotViewZipActivity, "yes"},
                 {kSlotIncludeOldArchive, "0"},
                 {kSlotPauseBetweenBackups, "1 "}},
       .include = false,
       .back = false,
       .view = false,
       .pause = false,
       .switches = " "},
      {.slots = {{kSlotViewZipActivity, "1"}},
       .include = false,
       .back = false,
       .view = true,
       .pause = false,
       .switches = " "},
  };
  for (const auto& c : cases) {
    WriteSettings(c.slots);
    // Releases the previous case's window before Start makes the next; on the first pass the
    // pointer is empty and reset does nothing.
    window.reset();
    pk& w = Start();
    EXPECT_EQ(w.menuinclude.Checked(), c.include);
    EXPECT_EQ(w.menuback.Checked(), c.back);
    EXPECT_EQ(w.menuview.Checked(), c.view);
    EXPECT_EQ(w.menupause.Checked(), c.pause);
    EXPECT_EQ(w.ZipSwitches, c.switches);
  }
}

TEST_F(MainWindowTest, ExitWritesSettingsAndBothListsWithCrLf) {
  WriteSettings({{2, "kept"}});
  temp.Write("prog/sch.cfg", "C:\\DATA\\WORK\n");
  pk& w = Start();
  w.Combo1.AddItem("C:\\NEW");
  w.Combo2.AddItem("C:\\NEW");
  w.menuexit.Click();
  EXPECT_EQ(host.endStatus, 0);
  EXPECT_EQ(Read("prog/bakrun.cat"), "C:\\NEW\r\n");
  // The file went in with a bare LF after WORK and comes back with CRLF, so the whole list is
  // rewritten rather than appended to.
  EXPECT_EQ(Read("prog/sch.cfg"), "C:\\DATA\\WORK\r\nC:\\NEW\r\n");
  // Two blank lines stand between .main and the value of slot 2: unset slots still take a line,
  // which holds the later ones in position.
  EXPECT_NE(Read("prog/bakrun.fil").find(".main\r\n\r\n\r\nkept\r\n"), std::string::npos);
}

TEST_F(MainWindowTest, EveryWayOutRunsTheExitSequence) {
  const std::vector<std::pair<const char*, std::function<void(pk&)>>> ways = {
      {"&Exit", [](pk& w) { w.menuexit.Click(); }},
      {"&exit", [](pk& w) { w.Command5.Click(); }},
      {"window frame", [](pk& w) { w.CloseFromFrame(); }},
  };
  for (const auto& [name, close] : ways) {
    WriteSettings();
    // Emptied on each pass, since the start loads this list. Left alone, the second pass would
    // load C:\X, add it again and write two lines.
    temp.Write("prog/bakrun.cat", "");
    // Clears the last pass's 0, which would otherwise satisfy the check below even if this way out
    // did nothing.
    host.endStatus.reset();
    window.reset();
    pk& w = Start();
    w.Combo1.AddItem("C:\\X");
    close(w);
    EXPECT_EQ(host.endStatus, 0) << name;
    EXPECT_EQ(Read("prog/bakrun.cat"), "C:\\X\r\n") << name;
  }
}

TEST_F(MainWindowTest, AnEmptyScheduleNameWritesNoScheduleFile) {
  WriteSettings();
  temp.Write("prog/sch.cfg", "C:\\DATA\\WORK\r\n");
  pk& w = Start();
  w.SaveSchedule();  // writes sch.cfg and clears the name
  EXPECT_EQ(w.schedule.Caption(), "");
  // Deleted after the save so that a write at exit would show; with the old file in place, its
  // existence would prove nothing.
  fs::remove(temp.path() / "prog" / "sch.cfg");
  w.Combo2.AddItem("C:\\LATER");
  w.Unload();
  EXPECT_FALSE(temp.Exists("prog/sch.cfg"));
  EXPECT_TRUE(temp.Exists("prog/bakrun.cat"));
}

}  // namespace
}  // namespace bakrun::testing
