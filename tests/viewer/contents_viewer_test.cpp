/*
 * Runs the viewer window against real archive files in a temporary directory, with a fake host
 * whose clock moves only when a test advances it. A test picks an archive in `selected`, opens the
 * viewer and advances 500 ms; the timer then reads the archive and fills List1 with names, each
 * carrying its entry number as item data. Selecting a line looks that entry up again and fills the
 * eight value labels, which the tests compare as one array. Expected values come from the
 * archives' makers, zip and Python's zipfile, or from fixed figures.
 */
#include "viewer/contents_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_text.h"
#include "support/fake_host.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace bakrun {
namespace {

using testing::FakeHost;
using testing::RunPython;
using testing::RunShell;
using testing::TempDir;

// The eight value labels, in the order of the detail rows: compressed size, CRC, date,
// comment, name, method, time, uncompressed size.
using Details = std::array<std::string, 8>;

// A line of List1: its text and its item data.
using Line = std::pair<std::string, int>;

class ZSampleTest : public ::testing::Test {
 protected:
  // The main window's part: its program directory (C:\, the temporary directory) and
  // the selected line of its archive list, read whenever the viewer asks.
  ZSample::ArchivePathSource Selection() {
    // Captures the fixture, not the name, so a change to `selected` after Open() still counts when
    // the viewer asks for the path.
    return [this] { return platform::JoinDos(host.ProgramDirectory(), selected); };
  }

  // OpenViewer gets the owning pointer itself because it may keep the window that is there or put
  // a new one in its place. Don't hold the returned reference across a later opening unless the
  // test knows that the window stays.
  ZSample& Open() {
    OpenViewer(viewer, host, Selection());
    return *viewer;
  }
  // Opens the viewer on the archive and lets its timer fire.
  ZSample& OpenAndList(const std::string& archive) {
    selected = archive;
    Open();
    // Exactly Timer1's interval: at 499 ms the list would still be empty.
    host.AdvanceTime(500);
    return *viewer;
  }

  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    for (const auto& item : viewer->List1.Items()) lines.emplace_back(item.text, item.data);
    return lines;
  }

  // The order has to match Details, since tests pick single values by position: 4 is the name, 5
  // the method, 7 the uncompressed size.
  Details Shown() const {
    const ZSample& v = *viewer;
    return {v.ItemCompressed.Caption(),  v.ItemCRC.Caption(),         v.ItemDate.Caption(),
            v.ItemFileComment.Caption(), v.ItemFileName.Caption(),    v.ItemMethod.Caption(),
            v.ItemTime.Caption(),        v.ItemUncompressed.Caption()};
  }

  // Selects the line as a user's click does and returns what the labels show.
  Details Click(int line) {
    // Not an ASSERT, because gtest's fatal checks need a function returning void. Line -1 clears
    // the selection and is expected to succeed too.
    EXPECT_TRUE(viewer->List1.SetListIndex(line)) << "line " << line;
    return Shown();
  }
  Details ClickOn(const std::string& text) {
    const auto lines = Lines();
    // Takes the first line with this text, so entries sharing a name have to be reached through
    // Click() with a line number.
    auto it =
        std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.first == text; });
    EXPECT_NE(it, lines.end()) << text << " is not listed";
    return Click(static_cast<int>(it - lines.begin()));
  }

  // An archive made by Info-ZIP zip from files written under src/, in the given order.
  void MakeZip(const std::string& archive, const std::vector<Line>& files) {
    // Here the int of each Line is a file size in bytes, not an entry number. Names go to the
    // shell in single quotes, so they may hold spaces but no single quote.
    std::string names;
    for (const auto& [name, size] : files) {
      temp.Write("src/" + name, std::string(static_cast<std::size_t>(size), 'x'));
      names += " '" + name + "'";
    }
    // zip runs inside src/, so the stored names lack that prefix while the archive lands one level
    // up, in the viewer's program directory.
    ASSERT_EQ(RunShell("zip -q -X ../" + archive + names, temp.path() / "src").status, 0);
    // Leaves an empty start for the next archive a test makes.
    std::filesystem::remove_all(temp.path() / "src");
  }

  // Declaration order matters: members are destroyed in reverse, so the viewer goes first, while
  // the host it was opened with and the directory behind that host still exist.
  TempDir temp;
  FakeHost host{temp.path()};
  std::string selected;
  std::unique_ptr<ZSample> viewer;
};

TEST_F(ZSampleTest, ListsTheNamesSortedWithTheirEntryNumbers) {
  // zip keeps the order of its command line: entry 0 is b.txt.
  MakeZip("three.zip", {{"b.txt", 3}, {"A.txt", 1}, {"sub/c.txt", 2}});
  selected = "three.zip";
  Open();
  EXPECT_EQ(viewer->List1.Count(), 0);  // nothing is read until the timer fires
  host.AdvanceTime(499);
  EXPECT_EQ(viewer->List1.Count(), 0);
  host.AdvanceTime(1);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"A.txt", 1}, {"b.txt", 0}, {"sub/c.txt", 2}}));
  EXPECT_EQ(viewer->ZipInfo1.ZipFile(), "C:\\three.zip");
}

TEST_F(ZSampleTest, ListsOnlyOncePerOpening) {
  MakeZip("one.zip", {{"one.txt", 1}});
  MakeZip("two.zip", {{"two.txt", 2}});
  OpenAndList("one.zip");
  EXPECT_FALSE(viewer->Timer1.Enabled());
  EXPECT_EQ(host.RunningTimers(), 0);
  // A timer still running would fire ten times in the next 5000 ms and replace one.txt by two.txt.
  selected = "two.zip";
  host.AdvanceTime(5000);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"one.txt", 0}}));
}

TEST_F(ZSampleTest, ShowsTheDataOfTheSelectedEntry) {
  // "123456789" has the CRC-32 check value CBF43926; zip stores the local modification
  // time of each file, which touch sets.
  temp.Write("d/check.txt", "123456789");
  temp.Write("d/empty.txt", "");
  temp.Write("d/big.txt", std::string(20000, 'a'));
  // ZIP times count in steps of two seconds, so the seconds used are all even (36, 58, 10); an odd
  // one would not come back unchanged. The first zip call stores its files with -0, which makes
  // both sizes equal and the method "None"; the second adds a deflated entry to the same archive.
  ASSERT_EQ(RunShell("touch -t 202403051427.36 check.txt && touch -t 199912312359.58 empty.txt && "
                     "touch -t 201006070809.10 big.txt && "
                     "zip -q -X -0 ../details.zip check.txt empty.txt && "
                     "zip -q -X -9 ../details.zip big.txt",
                     temp.path() / "d")
                .status,
            0);
  // Python's zipfile gives the figures of the deflated entry that zip chose.
  ASSERT_EQ(RunPython("import zipfile\n"
                      "i = zipfile.ZipFile('details.zip').getinfo('big.txt')\n"
                      "open('big.expected', 'w').write('%d %08X' % (i.compress_size, i.CRC))\n",
                      {}, temp.path())
                .status,
            0);
  // Read as text: %08X already gives the eight upper-case digits that the CRC label shows.
  std::string bigCompressed, bigCrc;
  std::ifstream(temp.path() / "big.expected") >> bigCompressed >> bigCrc;

  OpenAndList("details.zip");
  const struct {
    const char* line;
    Details details;
  } cases[] = {
      {.line = "check.txt",
       .details = {"9 bytes", "CBF43926", "2024-03-05", "", "check.txt", "None", "14:27:36",
                   "9 bytes"}},
      {.line = "empty.txt",
       .details = {"0 bytes", "00000000", "1999-12-31", "", "empty.txt", "None", "23:59:58",
                   "0 bytes"}},
      {.line = "big.txt",
       .details = {bigCompressed + " bytes", bigCrc, "2010-06-07", "", "big.txt", "Deflated",
                   "08:09:10", "20000 bytes"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ClickOn(c.line), c.details) << c.line;
}

TEST_F(ZSampleTest, EntriesWithTheSameNameAreEachListedWithTheirOwnData) {
  // zipfile is used because it can write two entries under one name, and sets comment, time and
  // method for each. The first two are stored uncompressed, hence 3 bytes for "one" and 10 for
  // "second one".
  ASSERT_EQ(
      RunPython("import zipfile\n"
                "with zipfile.ZipFile('dup.zip', 'w') as z:\n"
                "    for name, stamp, comment, data in [\n"
                "            ('same.txt', (2020, 1, 2, 3, 4, 6), b'first', b'one'),\n"
                "            ('same.txt', (2021, 5, 6, 7, 8, 10), b'second', b'second one')]:\n"
                "        i = zipfile.ZipInfo(name, stamp)\n"
                "        i.comment = comment\n"
                "        z.writestr(i, data)\n"
                "    i = zipfile.ZipInfo('Packed.bin', (2022, 2, 3, 4, 5, 6))\n"
                "    i.compress_type = zipfile.ZIP_BZIP2\n"
                "    z.writestr(i, b'x' * 1000)\n",
                {}, temp.path())
          .status,
      0);
  OpenAndList("dup.zip");
  const std::map<int, Details> byEntry = {
      {0,
       {"3 bytes", "7A6C86F1", "2020-01-02", "first", "same.txt", "None", "03:04:06", "3 bytes"}},
      {1,
       {"10 bytes", "B0C94628", "2021-05-06", "second", "same.txt", "None", "07:08:10",
        "10 bytes"}},
  };
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (Line{"Packed.bin", 2}));
  // The order of two equal names in the sorted list is left open. Each line is therefore checked
  // against the entry its item data names, and the collected numbers must come to 0 and 1, so that
  // one entry listed twice would fail.
  std::vector<int> sameEntries;
  for (int line = 1; line < 3; ++line) {
    EXPECT_EQ(lines[line].first, "same.txt");
    sameEntries.push_back(lines[line].second);
    EXPECT_EQ(Click(line), byEntry.at(lines[line].second)) << "line " << line;
  }
  std::sort(sameEntries.begin(), sameEntries.end());
  EXPECT_EQ(sameEntries, (std::vector<int>{0, 1}));
  // bzip2 (method 12) is not among the named methods.
  Details packed = Click(0);
  EXPECT_EQ(packed[5], "Unknown");
  EXPECT_EQ(packed[7], "1000 bytes");
}

TEST_F(ZSampleTest, AClickWithoutASelectionEmptiesTheValues) {
  MakeZip("one.zip", {{"one.txt", 5}});
  OpenAndList("one.zip");
  // Fills the labels first; otherwise they could be empty without the click having done anything.
  ASSERT_EQ(Click(0)[7], "5 bytes");
  EXPECT_EQ(Click(-1), Details{});
}

TEST_F(ZSampleTest, AnArchiveWithoutEntriesGivesAnEmptyListAndKeepsTheValues) {
  MakeZip("one.zip", {{"one.txt", 5}});
  ASSERT_EQ(
      RunPython("import zipfile\nzipfile.ZipFile('empty.zip', 'w').close()\n", {}, temp.path())
          .status,
      0);
  // Both openings use the same window, so values shown for one.zip can still stand when empty.zip
  // is listed.
  OpenAndList("one.zip");
  const Details before = Click(0);
  ASSERT_EQ(before[4], "one.txt");
  OpenAndList("empty.zip");
  // An archive with no entries is valid; the empty error text sets it apart from one that cannot
  // be read.
  EXPECT_EQ(viewer->ZipInfo1.LastError(), "");
  EXPECT_EQ(viewer->List1.Count(), 0);
  EXPECT_EQ(viewer->List1.ListIndex(), -1);
  EXPECT_EQ(Shown(), before);
}

TEST_F(ZSampleTest, AnArchiveThatCannotBeReadGivesAnEmptyList) {
  MakeZip("good.zip", {{"one.txt", 5}, {"two.txt", 7}});
  const std::string good = temp.Read("good.zip");
  temp.Write("garbage.zip", std::string(3000, 'G'));
  temp.Write("zero.zip", "");
  // The central directory sits at the end of a ZIP file, so the first half alone lacks the record
  // that leads to the entries.
  temp.Write("truncated.zip", good.substr(0, good.size() / 2));
  std::filesystem::create_directory(temp.path() / "folder.zip");
  for (const char* archive :
       {"missing.zip", "garbage.zip", "zero.zip", "truncated.zip", "folder.zip", ""}) {
    // Every round starts from two listed lines and a selection, so an empty list afterwards shows
    // that the failed reading cleared the old one.
    OpenAndList("good.zip");
    ASSERT_EQ(viewer->List1.Count(), 2);
    Click(1);
    OpenAndList(archive);
    EXPECT_EQ(viewer->List1.Count(), 0) << archive;
    EXPECT_NE(viewer->ZipInfo1.LastError(), "") << archive;
    EXPECT_FALSE(viewer->Timer1.Enabled()) << archive;
    EXPECT_EQ(Click(-1), Details{}) << archive;
  }
  // Failures show up in LastError() alone; the host was given no message to display.
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ZSampleTest, DataThatCannotBeReadLeavesItsValuesEmpty) {
  MakeZip("three.zip", {{"a.txt", 1}, {"b.txt", 2}, {"c.txt", 3}});
  MakeZip("one.zip", {{"a.txt", 1}});
  OpenAndList("three.zip");
  // The archive changes under the listed lines: entry 2 no longer exists.
  viewer->ZipInfo1.SetZipFile("C:\\one.zip");
  // Values are read at the click, not kept from the listing. Line c.txt still carries entry 2,
  // which one.zip lacks, while a.txt carries entry 0, which both archives have.
  EXPECT_EQ(ClickOn("c.txt"), Details{});
  EXPECT_EQ(ClickOn("a.txt")[4], "a.txt");
}

// Odd and broken archives from another ZIP project's regression data: every readable
// entry is listed once under its own number, and every line shows its own entry.
TEST_F(ZSampleTest, ListsOddAndBrokenArchivesWithoutFailing) {
  const std::filesystem::path corpus = testing::ZipCorpusDirectory();
  if (!std::filesystem::is_directory(corpus)) {
    GTEST_SKIP() << "no ZIP corpus at " << corpus
                 << "; set BAKRUN_TESTDATA_DIR to the directory that holds zip-corpus/";
  }
  // The corpus is read where it lies, through a drive of its own. The program directory has to
  // move along, because Selection() joins the archive name to it.
  host.drives.MapDrive('D', corpus);
  host.programDirectory = "D:\\";
  std::vector<std::string> archives;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    if (file.path().extension() == ".zip") archives.push_back(file.path().filename().string());
  }
  ASSERT_FALSE(archives.empty());
  int listed = 0;
  for (const std::string& archive : archives) {
    OpenAndList(archive);
    const components::ZipInfo& info = viewer->ZipInfo1;
    int readable = 0;
    // Entries whose name cannot be read get no line, so the expected count covers only the
    // readable ones, and entry numbers may have gaps.
    for (int i = 0; i < info.ItemCount(); ++i) readable += info.ItemFileName(i).ok() ? 1 : 0;
    const auto lines = Lines();
    ASSERT_EQ(static_cast<int>(lines.size()), readable) << archive;
    listed += readable;
    std::vector<int> entries;
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
      const auto& [text, entry] = lines[line];
      entries.push_back(entry);
      auto name = info.ItemFileName(entry);
      ASSERT_TRUE(name.ok()) << archive << " line " << line;
      EXPECT_EQ(*name, text) << archive << " line " << line;
      EXPECT_EQ(Click(line)[4], text) << archive << " line " << line;
    }
    std::sort(entries.begin(), entries.end());
    // After sorting, a number listed twice would stand next to itself.
    EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end()) << archive;
    EXPECT_EQ(Click(-1), Details{}) << archive;
  }
  // Asks for more than one listed entry per archive on average, so the test cannot pass on a
  // corpus where nothing was readable.
  EXPECT_GT(listed, static_cast<int>(archives.size()));
}

TEST_F(ZSampleTest, TakesTheArchiveSelectedWhenTheTimerFires) {
  MakeZip("one.zip", {{"one.txt", 1}});
  MakeZip("two.zip", {{"two.txt", 2}});
  selected = "one.zip";
  Open();
  // 300 and 200 ms add up to one interval: changing the selection does not restart the timer, and
  // the path is asked for only when it fires.
  host.AdvanceTime(300);
  selected = "two.zip";
  host.AdvanceTime(200);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"two.txt", 0}}));
}

TEST_F(ZSampleTest, OpeningAgainWhileOpenListsTheArchiveSelectedNow) {
  MakeZip("one.zip", {{"one.txt", 1}});
  MakeZip("two.zip", {{"two.txt", 2}, {"three.txt", 3}});
  OpenAndList("one.zip");
  ZSample* first = viewer.get();
  selected = "two.zip";
  Open();
  EXPECT_EQ(viewer.get(), first);  // the same window, brought forward
  EXPECT_EQ(host.shownForms, (std::vector<std::string>{"ZSample", "ZSample"}));
  EXPECT_TRUE(viewer->Timer1.Enabled());
  EXPECT_EQ(Lines(), (std::vector<Line>{{"one.txt", 0}}));  // until the timer fires
  host.AdvanceTime(500);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"three.txt", 1}, {"two.txt", 0}}));
}

TEST_F(ZSampleTest, CancelUnloadsAndTheNextOpeningMakesANewWindow) {
  MakeZip("one.zip", {{"one.txt", 1}});
  Open();
  // The window object outlives its unloading, so it can still be questioned; the timer must stop
  // with it, or it would fire for a closed window.
  viewer->push1.Click();  // before the listing
  EXPECT_TRUE(viewer->Unloaded());
  EXPECT_EQ(host.RunningTimers(), 0);
  EXPECT_EQ(host.unloadedForms, (std::vector<std::string>{"ZSample"}));
  OpenAndList("one.zip");
  EXPECT_FALSE(viewer->Unloaded());
  EXPECT_EQ(Lines(), (std::vector<Line>{{"one.txt", 0}}));
}

// A closed viewer holds nothing of what it listed, so a large archive's listing gives
// its memory back; a frame close unloads the same way as "cancel".
TEST_F(ZSampleTest, ClosingLetsGoOfTheListAndTheArchive) {
  MakeZip("one.zip", {{"one.txt", 1}, {"two.txt", 2}});
  // The second round also opens the viewer after an unloading, so both ways of closing start from
  // a filled list.
  for (bool fromFrame : {false, true}) {
    OpenAndList("one.zip");
    ASSERT_EQ(viewer->List1.Count(), 2);
    if (fromFrame)
      viewer->CloseFromFrame();
    else
      viewer->push1.Click();
    EXPECT_TRUE(viewer->Unloaded());
    EXPECT_EQ(viewer->List1.Count(), 0);
    EXPECT_EQ(viewer->ZipInfo1.ItemCount(), 0);
    EXPECT_EQ(viewer->ZipInfo1.ZipFile(), "");
  }
}

TEST_F(ZSampleTest, SitsCentredAtTheTopOfTheScreen) {
  const struct {
    int screenWidth;
    int left;
  } cases[] = {{.screenWidth = 1024 * 15, .left = 4072},
               {.screenWidth = 800 * 15, .left = 2392},
               {.screenWidth = 7215, .left = 0}};
  for (const auto& c : cases) {
    // Drops the window of the previous width, so that each one is placed from scratch.
    viewer.reset();
    host.screen = {c.screenWidth, 600 * 15};
    Open();
    EXPECT_EQ(viewer->Geometry(), (forms::Rect{c.left, 0, 7215, 3060})) << c.screenWidth;
  }
}

TEST_F(ZSampleTest, IsLaidOutAtItsTwipsPlaces) {
  // Built directly, without OpenViewer, so this is the state before opening: timer off and value
  // labels empty.
  ZSample form(host, Selection());
  EXPECT_EQ(form.Caption(), "");
  EXPECT_EQ(form.FrameBorder(), forms::Border::FixedDouble);
  EXPECT_EQ(form.BackColor(), (forms::Color{192, 192, 192}));
  EXPECT_EQ(form.Label1.Caption(), "Files in ZIP:");
  EXPECT_EQ(form.Label1.ForeColor(), (forms::Color{0, 0, 255}));
  EXPECT_TRUE(form.Label1.HasBorder());
  EXPECT_TRUE(form.List1.Sorted());
  EXPECT_EQ(form.push1.Caption(), "cancel");
  EXPECT_EQ(form.Timer1.Interval(), 500);
  EXPECT_FALSE(form.Timer1.Enabled());
  // front() and back() are undefined on an empty container, so this check has to end the test.
  ASSERT_FALSE(form.TabOrder().empty());
  EXPECT_EQ(form.TabOrder().front(), &form.List1);
  EXPECT_EQ(form.TabOrder().back(), &form.push1);

  const struct {
    const char* caption;
    const char* captionLabel;
    const char* valueLabel;
  } rows[] = {
      {.caption = "ItemCompressed:", .captionLabel = "Label3", .valueLabel = "ItemCompressed"},
      {.caption = "ItemCRC:", .captionLabel = "Label4", .valueLabel = "ItemCRC"},
      {.caption = "ItemDate:", .captionLabel = "Label7", .valueLabel = "ItemDate"},
      {.caption = "ItemFileComment:", .captionLabel = "Label5", .valueLabel = "ItemFileComment"},
      {.caption = "ItemFileName:", .captionLabel = "Label2", .valueLabel = "ItemFileName"},
      {.caption = "ItemMethod:", .captionLabel = "Label12", .valueLabel = "ItemMethod"},
      {.caption = "ItemTime:", .captionLabel = "Label10", .valueLabel = "ItemTime"},
      {.caption = "ItemUncompressed:", .captionLabel = "Label8", .valueLabel = "ItemUncompressed"},
  };
  // Rows are 240 twips apart but 255 high, so neighbours overlap by 15. The eighth starts at 480 +
  // 7 * 240 = 2160 and ends at 2415, inside the form's height of 3060.
  int top = 480;
  for (const auto& row : rows) {
    const forms::Control* caption = form.Find(row.captionLabel);
    const forms::Control* value = form.Find(row.valueLabel);
    ASSERT_TRUE(caption && value) << row.caption;
    EXPECT_EQ(caption->Caption(), row.caption);
    EXPECT_EQ(caption->Geometry(), (forms::Rect{2520, top, 1935, 255})) << row.caption;
    EXPECT_EQ(value->Geometry(), (forms::Rect{4560, top, 2415, 255})) << row.caption;
    EXPECT_EQ(value->TextAlignment(), forms::Alignment::Right) << row.caption;
    EXPECT_EQ(value->Caption(), "") << row.caption;
    top += 240;
  }
}

}  // namespace
}  // namespace bakrun
