/*
 * Clicks the main window's schedule buttons against a fake host and a temporary directory, then
 * checks the lists, the captions and the files written. Combo2 holds the schedule and Combo1 the
 * backup list, which adding and loading fill along with it. A picked path must be queued with
 * AnswerPicker before the click, since a picker without an answer counts as cancelled. Selecting
 * an entry in either list also sets shared.PickedPath, so the commands share that state.
 */
#include <gtest/gtest.h>

#include "main_window_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

class ScheduleCommandsTest : public MainWindowTest {
 protected:
  ScheduleCommandsTest() {
    WriteSettings();
    Start();
  }
  pk& w() { return *window; }
};

TEST_F(ScheduleCommandsTest, AddTakesThePickedDirectoryWithoutItsBackslash) {
  AnswerPicker("C:\\DATA\\WORK\\");
  w().push2.Click();
  EXPECT_EQ(shared.PickerRequest, "?dir");
  EXPECT_EQ(w().Combo2.Texts(), (std::vector<std::string>{"C:\\DATA\\WORK"}));
  EXPECT_EQ(w().Combo1.Texts(), (std::vector<std::string>{"C:\\DATA\\WORK"}));

  AnswerPicker("c:\\data\\work\\");  // the same directory in other case: nothing happens
  w().push2.Click();
  EXPECT_EQ(w().Combo2.Count(), 1);
  EXPECT_TRUE(host.messages.empty());

  w().push2.Click();  // cancelled: nothing happens
  EXPECT_EQ(w().Combo2.Count(), 1);

  // Already in the backup list but not in the schedule: the backup list has it twice.
  w().Combo2.Clear();
  // The check for a duplicate looks at the schedule alone. With Combo2 emptied the directory
  // counts as new, and it is added to Combo1 without a look at what is there.
  AnswerPicker("C:\\DATA\\WORK\\");
  w().push2.Click();
  EXPECT_EQ(w().Combo1.Texts(), (std::vector<std::string>{"C:\\DATA\\WORK", "C:\\DATA\\WORK"}));
}

// One entry is one line of the schedule file: a name with a line break would become two.
TEST_F(ScheduleCommandsTest, AddRefusesANameWithALineBreakAndSaysWhy) {
  // A lone LF and a lone CR are each refused, and neither list takes the name.
  for (const std::string name : {"C:\\DATA\\TWO\nLINES", "C:\\DATA\\CR\rHERE"}) {
    host.messages.clear();
    AnswerPicker(name + "\\");
    w().push2.Click();
    EXPECT_EQ(w().Combo2.Count(), 0) << name;
    EXPECT_EQ(w().Combo1.Count(), 0) << name;
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Cannot add " + name + ": the name holds a line break"}));
  }
}

TEST_F(ScheduleCommandsTest, RemoveTakesTheSelectedEntryOrNothing) {
  w().Combo2.AddItem("C:\\A");
  w().Combo2.AddItem("C:\\B");
  // Nothing is selected yet, so both entries stay.
  w().push3.Click();
  EXPECT_EQ(w().Combo2.Count(), 2);
  w().Combo2.SetListIndex(0);
  w().push3.Click();
  EXPECT_EQ(w().Combo2.Texts(), (std::vector<std::string>{"C:\\B"}));
}

TEST_F(ScheduleCommandsTest, LoadReplacesBothListsAndAnUnreadableFileChangesNothing) {
  temp.Write("weekly.cfg", "C:\\A\r\nC:\\B\r\nC:\\C\r\n");
  w().Combo1.AddItem("C:\\OLD");  // the catalogue holds another entry before the load
  w().Combo2.AddItem("C:\\OLD");
  AnswerPicker("C:\\weekly.cfg");
  w().push6.Click();
  EXPECT_EQ(shared.PickerRequest, "*.cfg");
  EXPECT_EQ(w().schedule.Caption(), "C:\\weekly.cfg");
  const std::vector<std::string> loaded{"C:\\A", "C:\\B", "C:\\C"};
  EXPECT_EQ(w().Combo2.Texts(), loaded);
  EXPECT_EQ(w().Combo1.Texts(), loaded);

  // A directory under a .cfg name exists but cannot be read as a file, which makes the load fail
  // without relying on permissions.
  fs::create_directory(temp.path() / "dir.cfg");
  AnswerPicker("C:\\dir.cfg");
  w().push6.Click();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("C:\\dir.cfg"), std::string::npos);
  // The failed load leaves the earlier schedule whole: its name and its three entries.
  EXPECT_EQ(w().schedule.Caption(), "C:\\weekly.cfg");
  EXPECT_EQ(w().Combo2.Count(), 3);
}

TEST_F(ScheduleCommandsTest, SaveWritesEmptiesAndForgetsTheName) {
  w().Combo2.AddItem("C:\\DATA\\WORK");
  w().Combo2.AddItem(" C:\\SPACED ");
  w().push5.Click();
  // Entries are written exactly as listed, outer spaces included; trimming happens when an entry
  // is selected, not when it is saved.
  EXPECT_EQ(Read("prog/sch.cfg"), "C:\\DATA\\WORK\r\n C:\\SPACED \r\n");
  EXPECT_EQ(w().Combo2.Count(), 0);
  EXPECT_EQ(w().schedule.Caption(), "");
  EXPECT_EQ(shared.PickedPath, "C:\\SPACED\\");  // each entry was selected on the way out

  w().Combo2.AddItem("C:\\KEEP");
  w().push5.Click();  // no name any more: a message, and the list stays
  EXPECT_EQ(host.messages, (std::vector<std::string>{"No schedule file name: use save as"}));
  EXPECT_EQ(w().Combo2.Count(), 1);
}

TEST_F(ScheduleCommandsTest, SaveAsABareNameWritesThatFileInTheProgramDirectory) {
  w().Combo2.AddItem("C:\\DATA\\WORK");
  host.inputAnswers.push_back("weekly");
  w().push8.Click();
  EXPECT_EQ(host.inputPrompts, (std::vector<std::string>{"Enter new filename"}));
  EXPECT_EQ(host.inputTitles, (std::vector<std::string>{""}));
  EXPECT_EQ(host.inputDefaults, (std::vector<std::string>{""}));
  // A name without a directory lands in C:\prog. As after a plain save, the list is emptied and
  // the caption holds no name.
  EXPECT_EQ(Read("prog/weekly"), "C:\\DATA\\WORK\r\n");
  EXPECT_EQ(w().schedule.Caption(), "");

  w().Combo2.AddItem("C:\\X");
  host.inputAnswers.push_back("");  // an empty answer does nothing
  w().push8.Click();
  w().push8.Click();  // a cancelled dialog neither
  EXPECT_EQ(w().Combo2.Count(), 1);
}

TEST_F(ScheduleCommandsTest, SelectingEntriesSetsTheCurrentDirectoryAndReadsTheTrackFile) {
  // The middle line holds nothing but spaces and is left out, so three lines in the file give two
  // in List2.
  temp.Write("DATA/WORK/bakrun.trk", "2026-12-01 10:00:00\r\n   \r\n2026-12-02 10:00:00\r\n");
  w().Combo2.AddItem("  C:\\DATA\\WORK ");
  w().Combo2.SetListIndex(0);
  EXPECT_EQ(shared.PickedPath, "C:\\DATA\\WORK\\");

  w().Combo1.AddItem(" C:\\DATA\\WORK");
  w().List2.AddItem("old line");
  w().Combo1.SetListIndex(0);
  // Both lists trim the entry, but Combo2 gives the path a final backslash and Combo1 does not.
  EXPECT_EQ(shared.PickedPath, "C:\\DATA\\WORK");
  EXPECT_EQ(w().Caption(), " C:\\DATA\\WORK");  // untrimmed
  EXPECT_EQ(w().Label2.Caption(), "C:\\DATA\\WORK");
  // The track file's lines replace what List2 held, so "old line" is gone.
  EXPECT_EQ(w().List2.Texts(),
            (std::vector<std::string>{"2026-12-01 10:00:00", "2026-12-02 10:00:00"}));
}

}  // namespace
}  // namespace bakrun::testing
