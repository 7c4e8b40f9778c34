// Old versions of an archive: their names, which belong to which archive, keeping one by
// a hard link before the archiver replaces the archive, and pruning to the newest N.

#include "backup/archive_versions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/dos_files.h"
#include "support/temp_dir.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;
using backup::ArchiveVersion;

// Gives a local time in December 2026. A tm counts years from 1900 and months from 0, hence 126
// and 11; tm_isdst of -1 lets mktime work out summer time for that date, where a fixed 0 could
// move a file's time by an hour in a zone that has it in December.
std::tm At(int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;
  return when;
}

TEST(VersionNames, BelongOnlyToTheirOwnArchive) {
  // A first version carries no number, and every field of the time is padded to two digits.
  EXPECT_EQ(backup::VersionFileName("notes.zip", At(30, 4, 5, 6)), "notes.2026-12-30_040506.zip");
  // The number goes between the time and the extension, and only the last dot splits the name, so
  // "my.notes" stays whole.
  EXPECT_EQ(backup::VersionFileName("my.notes.zip", At(1, 23, 0, 9), 2),
            "my.notes.2026-12-01_230009-2.zip");
  // `sequence` counts only in rows that are versions; the 0 of the others is never compared. A
  // name without a number has sequence 1, so "-1" would be a second spelling of it and is refused,
  // as are a leading zero ("-02") and four digits ("-1000").
  struct Case {
    std::string fileName;
    std::string archive;
    bool version;
    int sequence;
  } cases[] = {
      {.fileName = "notes.2026-12-30_040506.zip",
       .archive = "notes.zip",
       .version = true,
       .sequence = 1},
      {.fileName = "notes.2026-12-30_040506-2.zip",
       .archive = "notes.zip",
       .version = true,
       .sequence = 2},
      {.fileName = "notes.2026-12-30_040506-17.zip",
       .archive = "notes.zip",
       .version = true,
       .sequence = 17},
      // Another archive's: letter case counts, and a longer name is another archive.
      {.fileName = "Notes.2026-12-30_040506.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.old.2026-12-30_040506.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.old.2026-12-30_040506.zip",
       .archive = "notes.old.zip",
       .version = true,
       .sequence = 1},
      // Not a version at all.
      {.fileName = "notes.zip", .archive = "notes.zip", .version = false, .sequence = 0},
      {.fileName = "notes.2026-12-30_040506.zip.partial",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.2026-12-30-040506.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.2026-12-30_04050.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.2026-12-30_040506-1.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.2026-12-30_040506-02.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.2026-12-30_040506-x.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
      {.fileName = "notes.2026-12-30_040506-1000.zip",
       .archive = "notes.zip",
       .version = false,
       .sequence = 0},
  };
  for (const Case& c : cases) {
    auto version = backup::ParseVersionName(c.fileName, c.archive);
    EXPECT_EQ(version.has_value(), c.version) << c.fileName << " of " << c.archive;
    // A wrong verdict has already failed above; this guard keeps an empty result from being
    // dereferenced and the remaining rows running.
    if (version && c.version) {
      EXPECT_EQ(version->sequence, c.sequence) << c.fileName;
    }
  }
}

// Numbers within one second compare as numbers: 10 is newer than 2, although "-10" comes before
// "-2" as text, and the unnumbered name, sequence 1, is the oldest of the three. The entry of
// "other" drops out, which leaves five of the six names.
TEST(VersionNames, SortNewestFirstAndReadAsTimes) {
  auto versions =
      backup::VersionsAmong({"notes.2026-12-30_040506.zip", "notes.2027-01-02_000000.zip",
                             "other.2028-01-01_000000.zip", "notes.2026-12-30_040506-2.zip",
                             "notes.2026-12-30_040506-10.zip", "notes.2025-06-01_120000.zip"},
                            "notes.zip");
  std::vector<std::string> order;
  order.reserve(versions.size());
  for (const ArchiveVersion& v : versions) order.push_back(v.fileName);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "notes.2027-01-02_000000.zip", "notes.2026-12-30_040506-10.zip",
                       "notes.2026-12-30_040506-2.zip", "notes.2026-12-30_040506.zip",
                       "notes.2025-06-01_120000.zip"}));
  // The caption shows the sequence only from 2 up: versions[0] has sequence 1 and gets the bare
  // time, versions[2] is the "-2" file and gets "(2)".
  EXPECT_EQ(backup::VersionCaption(versions[0]), "2027-01-02 00:00:00");
  EXPECT_EQ(backup::VersionCaption(versions[2]), "2026-12-30 04:05:06 (2)");
}

// Gives each test its own C: drive in a temporary directory that holds an empty "prog". The
// "versions" folder is left out on purpose, so that tests can see whether and when it appears.
class KeepVersionTest : public ::testing::Test {
 protected:
  KeepVersionTest() : files(drives) {
    drives.MapDrive('C', temp.path());
    fs::create_directories(temp.path() / "prog");
  }
  // What the archiver does: a new file, renamed over the archive.
  void Replace(const std::string& bytes, const std::tm& written) {
    // The write must make a new file: one made in place would go through the hard link and change
    // the kept version too. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    ASSERT_TRUE(files.WriteAll("C:\\prog\\notes.zip", bytes));
    // mktime normalises the tm it is given, so it works on a copy of the const argument.
    std::tm copy = written;
    const std::time_t seconds = std::mktime(&copy);
    // Access and modification time get the same whole second. The modification time matters,
    // because a version is named after the time its archive was written, not the time it was kept.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (temp.path() / "prog" / "notes.zip").c_str(), times, 0), 0);
  }
  // Joins each version's name and bytes in the order ListVersions returns them, so one comparison
  // checks names, contents and order.
  std::vector<std::string> Kept() {
    std::vector<std::string> names;
    for (const ArchiveVersion& v : backup::ListVersions(files, "C:\\prog", "notes.zip")) {
      names.push_back(v.fileName + "=" + temp.Read("prog/versions/" + v.fileName));
    }
    return names;
  }
  // The order of declaration matters: `files` is constructed from `drives`, so `drives` has to
  // exist before it and outlive it.
  TempDir temp;
  platform::DosDrives drives;
  platform::DosFiles files;
};

TEST_F(KeepVersionTest, EachReplacedStateStaysUnderItsTimeAndPruningKeepsTheNewest) {
  auto none = backup::KeepVersion(files, "C:\\prog", "notes.zip");
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, "");  // no archive yet: nothing to keep
  EXPECT_FALSE(temp.Exists("prog/versions"));

  const char* states[] = {"first", "second", "third", "fourth"};
  // Each round keeps the present archive and then replaces it, so four writes leave three
  // versions. Round 0 finds nothing to keep, round 3 keeps "third" under day 28, and "fourth" of
  // day 29 exists only as the archive itself.
  for (int i = 0; i < 4; ++i) {
    auto kept = backup::KeepVersion(files, "C:\\prog", "notes.zip");
    ASSERT_TRUE(kept) << kept.error();
    Replace(states[i], At(26 + i, 4, 5, 6));
  }
  EXPECT_EQ(Kept(), (std::vector<std::string>{"notes.2026-12-28_040506.zip=third",
                                              "notes.2026-12-27_040506.zip=second",
                                              "notes.2026-12-26_040506.zip=first"}));
  // The newest version is the archive's very file until the archiver replaces it: a
  // second keeping of the same state makes no second version.
  auto again = backup::KeepVersion(files, "C:\\prog", "notes.zip");
  ASSERT_TRUE(again);
  EXPECT_NE(*again, "");
  auto twice = backup::KeepVersion(files, "C:\\prog", "notes.zip");
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, "");
  // Two names for one file: the archive and its single version. A copy would leave the count at 1,
  // a second version would raise it to 3.
  EXPECT_EQ(fs::hard_link_count(temp.path() / "prog" / "notes.zip"), 2u);

  // Of the four versions, days 29 and 28 stay and days 27 and 26 go.
  ASSERT_TRUE(backup::PruneVersions(files, "C:\\prog", "notes.zip", 2));
  EXPECT_EQ(Kept(), (std::vector<std::string>{"notes.2026-12-29_040506.zip=fourth",
                                              "notes.2026-12-28_040506.zip=third"}));
  EXPECT_EQ(temp.Read("prog/notes.zip"), "fourth");
  // Keeping 0 removes even the version that shares its file with the archive. That only drops one
  // of the two links, so the archive's bytes stay.
  ASSERT_TRUE(backup::PruneVersions(files, "C:\\prog", "notes.zip", 0));
  EXPECT_TRUE(Kept().empty());
  EXPECT_EQ(temp.Read("prog/notes.zip"), "fourth");
}

TEST_F(KeepVersionTest, VersionsOfOneSecondAndOfOtherArchivesStayApart) {
  temp.Write("prog/versions/Notes.2026-12-30_040506.zip", "the other's version");
  temp.Write("prog/versions/readme.txt", "not a version");
  Replace("one", At(30, 4, 5, 6));
  ASSERT_TRUE(backup::KeepVersion(files, "C:\\prog", "notes.zip"));
  // The same second as "one", so the time alone cannot tell the two states apart and the second
  // needs a number of its own.
  Replace("two", At(30, 4, 5, 6));
  ASSERT_TRUE(backup::KeepVersion(files, "C:\\prog", "notes.zip"));
  // "notes.2026-12-30_040506.zip" matches the other archive's version without regard to
  // case, so this archive's first one takes the next number, and never replaces it.
  EXPECT_EQ(Kept(), (std::vector<std::string>{"notes.2026-12-30_040506-3.zip=two",
                                              "notes.2026-12-30_040506-2.zip=one"}));
  // Even a prune to 0 touches only names that parse as versions of notes.zip in its exact letter
  // case.
  ASSERT_TRUE(backup::PruneVersions(files, "C:\\prog", "notes.zip", 0));
  EXPECT_EQ(temp.Read("prog/versions/Notes.2026-12-30_040506.zip"), "the other's version");
  EXPECT_TRUE(temp.Exists("prog/versions/readme.txt"));
}

TEST_F(KeepVersionTest, AFolderThatIsALinkIsNeitherWrittenNorPruned) {
  fs::create_directories(temp.path() / "elsewhere");
  temp.Write("elsewhere/notes.2026-12-01_000000.zip", "not ours to delete");
  // Removing a path that does not exist is no error for fs::remove; it just makes sure the name is
  // free for the link.
  fs::remove(temp.path() / "prog" / "versions");
  fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "prog" / "versions");
  Replace("state", At(30, 4, 5, 6));
  // The two differ in what they report: keeping fails, since the state could not be saved, while
  // pruning succeeds with nothing done.
  EXPECT_FALSE(backup::KeepVersion(files, "C:\\prog", "notes.zip"));
  EXPECT_TRUE(backup::PruneVersions(files, "C:\\prog", "notes.zip", 0));
  EXPECT_EQ(temp.Read("elsewhere/notes.2026-12-01_000000.zip"), "not ours to delete");
  // Still the one entry written above, so KeepVersion put no link to the new state behind the
  // symlink either.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "elsewhere"), {}), 1);
}

TEST_F(KeepVersionTest, AVersionThatCannotBeKeptIsAnError) {
  Replace("state", At(30, 4, 5, 6));
  // A plain file holds the folder's name, so the folder cannot be made and no version can be
  // linked into it.
  temp.Write("prog/versions", "a file where the folder should be");
  auto kept = backup::KeepVersion(files, "C:\\prog", "notes.zip");
  EXPECT_FALSE(kept);
  // The error has to name the folder by its DOS path, the form the caller used, not by the path in
  // the temporary directory.
  EXPECT_NE(kept.error().find("C:\\prog\\versions"), std::string::npos) << kept.error();
}

}  // namespace
}  // namespace bakrun::testing
