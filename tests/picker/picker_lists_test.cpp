// The drive, directory and file lists of the picker over real directories.

#include <gtest/gtest.h>

#include "picker_fixture.h"

namespace bakrun::picker {
namespace {

using Lines = std::vector<std::string>;

// Builds its tree under drive C: first and then a dialog that is never opened: the tests set
// paths, patterns and drives on the lists directly, so no modal script is needed.
class PickerListsTest : public PickerTest {
 protected:
  PickerListsTest() {
    // The mixed case and the underscore pin down the sort order: Alpha, beta, gamma, _1 comes out
    // only if case is ignored and "_" ranks after the letters, as it does when names compare in
    // upper case. A plain byte comparison would put _1 before beta.
    MakeDirectories({"data/work/beta", "data/work/Alpha", "data/work/gamma", "data/work/_1"});
    temp.Write("data/work/readme.txt", "x");
    dialog = std::make_unique<modlg>(host, shared);
  }
  std::unique_ptr<modlg> dialog;
};

TEST_F(PickerListsTest, DirListShowsEachParentLevelTheOpenDirectoryAndSortedSubdirectories) {
  ASSERT_TRUE(dialog->Dir1.SetPath("c:\\DATA\\Work"));
  // The open directory reads as it is spelled on disk, however it was typed.
  EXPECT_EQ(dialog->Dir1.Path(), "C:\\data\\work");
  EXPECT_EQ(dialog->Dir1.Texts(), (Lines{"c:\\", "  data", "    work", "      Alpha", "      beta",
                                         "      gamma", "      _1"}));
  EXPECT_EQ(dialog->Dir1.OpenIndex(), 2);
  EXPECT_EQ(dialog->Dir1.ListIndex(), 2);  // the open line is the highlighted one
  EXPECT_FALSE(dialog->Dir1.HighlightedOtherThanOpen());
  EXPECT_EQ(dialog->Dir1.EntryPath(0), "C:\\");
  EXPECT_EQ(dialog->Dir1.EntryPath(1), "C:\\data");
  EXPECT_EQ(dialog->Dir1.EntryPath(3), "C:\\data\\work\\Alpha");

  // Back at the root, only its direct child is listed; "work" lies one level too deep.
  ASSERT_TRUE(dialog->Dir1.SetPath("C:\\"));
  EXPECT_EQ(dialog->Dir1.Texts(), (Lines{"c:\\", "  data"}));
  EXPECT_EQ(dialog->Dir1.OpenIndex(), 0);
}

TEST_F(PickerListsTest, DirListRefusesWhatIsNotADirectoryAndStaysOpen) {
  ASSERT_TRUE(dialog->Dir1.SetPath("C:\\data"));
  int changes = 0;
  // Hooked up after the first SetPath, so that the opening move is not counted.
  dialog->Dir1.onChange = [&] { ++changes; };
  // In turn: a name that does not exist, a file rather than a directory, and a drive that is not
  // mapped.
  for (const char* path : {"C:\\missing", "C:\\data\\work\\readme.txt", "Q:\\"}) {
    EXPECT_FALSE(dialog->Dir1.SetPath(path)) << path;
    EXPECT_EQ(dialog->Dir1.Path(), "C:\\data") << path;
  }
  EXPECT_TRUE(dialog->Dir1.SetPath("c:\\DATA"));  // the same directory: no change
  EXPECT_EQ(changes, 0);
}

TEST_F(PickerListsTest, DirListSeesNewSubdirectoriesOnRefresh) {
  ASSERT_TRUE(dialog->Dir1.SetPath("C:\\data"));
  MakeDirectories({"data/later"});
  // The list is a snapshot: "later" is on disk by now, yet the count stays at c:\, data and work
  // until Refresh.
  EXPECT_EQ(dialog->Dir1.Count(), 3);
  dialog->Dir1.Refresh();
  EXPECT_EQ(dialog->Dir1.Texts(), (Lines{"c:\\", "  data", "    later", "    work"}));
}

TEST_F(PickerListsTest, FileListMatchesDosPatternsAndListsNoDirectories) {
  temp.Write("files/a.cfg", "1");
  temp.Write("files/B.CFG", "1");
  temp.Write("files/c.txt", "1");
  temp.Write("files/noext", "1");
  temp.Write("files/d.cfg.bak", "1");
  temp.Write("files/empty.cfg", "");
  // A directory whose name fits *.cfg, so that a match on the name alone would wrongly list it.
  MakeDirectories({"files/sub.cfg"});
  ASSERT_TRUE(dialog->File1.SetPath("C:\\FILES"));
  // "*.*" must also list "noext", which has no dot, and an empty pattern lists everything. "*.cfg"
  // must fit the whole name, which leaves out d.cfg.bak. Semicolons separate alternatives, and
  // blanks around them do not count.
  struct Case {
    const char* pattern;
    Lines files;
  } cases[] = {
      {.pattern = "*.cfg", .files = {"a.cfg", "B.CFG", "empty.cfg"}},
      {.pattern = "*.CFG", .files = {"a.cfg", "B.CFG", "empty.cfg"}},
      {.pattern = "*.*", .files = {"a.cfg", "B.CFG", "c.txt", "d.cfg.bak", "empty.cfg", "noext"}},
      {.pattern = "*", .files = {"a.cfg", "B.CFG", "c.txt", "d.cfg.bak", "empty.cfg", "noext"}},
      {.pattern = "", .files = {"a.cfg", "B.CFG", "c.txt", "d.cfg.bak", "empty.cfg", "noext"}},
      {.pattern = "?.txt", .files = {"c.txt"}},
      {.pattern = "*.cfg;*.txt", .files = {"a.cfg", "B.CFG", "c.txt", "empty.cfg"}},
      {.pattern = " *.txt ; noext ", .files = {"c.txt", "noext"}},
      {.pattern = "*.zip", .files = {}},
  };
  for (const Case& c : cases) {
    dialog->File1.SetPattern(c.pattern);
    EXPECT_EQ(dialog->File1.Texts(), c.files) << "pattern \"" << c.pattern << "\"";
  }
}

TEST_F(PickerListsTest, FileListKeepsItsDirectoryWhenAPathFailsAndDropsTheSelectionOnRelisting) {
  ASSERT_TRUE(dialog->File1.SetPath("C:\\data\\work"));
  dialog->File1.SetListIndex(0);
  EXPECT_EQ(dialog->File1.FileName(), "readme.txt");
  EXPECT_FALSE(dialog->File1.SetPath("C:\\nowhere"));
  EXPECT_EQ(dialog->File1.Path(), "C:\\data\\work");
  EXPECT_EQ(dialog->File1.FileName(), "readme.txt");
  // readme.txt still matches the new pattern, but the selection is not carried over to the rebuilt
  // list.
  dialog->File1.SetPattern("*.txt");
  EXPECT_EQ(dialog->File1.FileName(), "");
}

TEST_F(PickerListsTest, DriveListShowsTheDriveTableAndRefusesDrivesThatAreNotReady) {
  MakeDirectories({"e"});
  // This directory is never created: D: is in the drive table but not ready, so it is listed as a
  // bare "d:" and cannot be selected.
  host.drives.MapDrive('D', temp.path() / "no-disk");
  host.drives.MapDrive('E', temp.path() / "e");
  modlg fresh(host, shared);  // the lists read the drive table at creation
  EXPECT_EQ(fresh.Drive1.Texts(), (Lines{"c: [" + temp.path().string() + "]",
                                         "d:", "e: [" + (temp.path() / "e").string() + "]"}));
  EXPECT_EQ(fresh.Drive1.Drive(), 'C');

  int selections = 0;
  fresh.Drive1.onClick = [&] { ++selections; };
  EXPECT_FALSE(fresh.Drive1.SetDrive('d'));
  EXPECT_FALSE(fresh.Drive1.SetDrive('Q'));
  EXPECT_EQ(fresh.Drive1.Drive(), 'C');
  EXPECT_EQ(selections, 0);
  EXPECT_TRUE(fresh.Drive1.SetDrive('e'));
  EXPECT_EQ(fresh.Drive1.Drive(), 'E');
  // Only the move to E: raised onClick; the two refusals raised none. Setting the drive from code
  // therefore notifies just as a user's choice would.
  EXPECT_EQ(selections, 1);
}

}  // namespace
}  // namespace bakrun::picker
