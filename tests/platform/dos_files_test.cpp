/*
 * Runs DosFiles on real files in a temporary directory mapped as C:. Most tests act through DOS
 * paths and then look at the result through the host path, so a mistake in one view cannot hide in
 * the other. They cover how text is split into lines and written back, what replacing a file by
 * rename must preserve (links, owner, mode, the old bytes on failure), and which requests must be
 * refused without leaving anything behind. A few checks depend on whether the tests run as root,
 * because root is not held back by permission bits.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

namespace bakrun::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The test framework builds a new fixture for each test, so every test that uses it starts with an
// empty C: drive.
class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() : files(drives) { drives.MapDrive('C', temp.path()); }
  TempDir temp;
  // Members are initialised in the order they are declared, so drives has to stay above files,
  // whose constructor takes it. The temporary directory comes first and is therefore destroyed
  // last.
  DosDrives drives;
  DosFiles files;
};

TEST(SplitLines, AcceptsEveryLineEnd) {
  // A line end closes a line and does not open another. The number of lines is the number of ends,
  // plus one if bytes follow the last end: "a\r\n\r\n" has two ends and gives "a" and "", while
  // "a\n\rb" has two ends and a rest and gives three lines.
  struct Case {
    std::string bytes;
    TextLines lines;
  } cases[] = {
      {.bytes = "", .lines = {}},
      {.bytes = "a\r\nb\r\n", .lines = {"a", "b"}},
      {.bytes = "a\nb\n", .lines = {"a", "b"}},
      {.bytes = "a\rb\r", .lines = {"a", "b"}},
      {.bytes = "a\r\nb", .lines = {"a", "b"}},    // missing end on the last line
      {.bytes = "a\r\n\r\n", .lines = {"a", ""}},  // an empty last line
      {.bytes = "\r\n", .lines = {""}},
      {.bytes = "a\n\rb", .lines = {"a", "", "b"}},  // LF then a lone CR: two ends
      {.bytes = std::string("x\0y\r\n", 5), .lines = {std::string("x\0y", 3)}},
      {.bytes = "caf\xc3\xa9\r\n\xff\xfe\r\n",
       .lines = {"caf\xc3\xa9", "\xff\xfe"}},  // bytes kept as they are
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST_F(DosFilesTest, WritesLinesWithCrLfAndReadsThemBack) {
  // The explicit length of 8 keeps the NUL byte and what follows it; without it the string would
  // stop after "nul".
  TextLines lines{"C:\\DATA\\WORK", "", "C:\\with space", std::string("nul\0byte", 8),
                  "\xe4\xf6\xfc"};
  ASSERT_TRUE(files.WriteLines("C:\\sch.cfg", lines));
  std::string expected;
  for (const auto& line : lines) expected += line + "\r\n";
  // The expected text is built by a loop, so this literal check pins down its start: 12 characters
  // of path and the two bytes of the line end.
  EXPECT_EQ(expected.substr(0, 14), "C:\\DATA\\WORK\r\n");
  EXPECT_EQ(temp.Read("sch.cfg"), expected);
  auto back = files.ReadLines("c:\\SCH.CFG");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, lines);
}

TEST_F(DosFilesTest, AMegabyteLineRoundTripsByteForByte) {
  std::string line(1 << 20, 'x');
  // The values run from 1 to 251, so bytes above 127 occur but NUL does not; index 997, for
  // example, gets 244 + 1 = 245.
  for (std::size_t i = 0; i < line.size(); i += 997) line[i] = static_cast<char>(i % 251 + 1);
  for (char& c : line) {
    // A CR or LF inside the entry would count as a line end, and WriteLines refuses such entries.
    if (c == '\r' || c == '\n') c = 'y';
  }
  ASSERT_TRUE(files.WriteLines("C:\\big.cfg", {line, "end"}));
  auto back = files.ReadLines("C:\\big.cfg");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0], line);
}

TEST_F(DosFilesTest, RefusesFilesTooLargeForAList) {
  auto huge = temp.path() / "huge.cfg";
  { std::ofstream(huge) << "x"; }
  // Extending the file by truncate puts it one byte over the limit without writing that much data.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(DosFiles::kMaxTextFileBytes + 1)), 0);
  auto lines = files.ReadLines("C:\\huge.cfg");
  ASSERT_FALSE(lines);
  EXPECT_NE(lines.error().find("C:\\huge.cfg"), std::string::npos);
  EXPECT_NE(lines.error().find("too large"), std::string::npos);
}

TEST_F(DosFilesTest, FailuresNameThePath) {
  fs::create_directory(temp.path() / "adir");
  // The calls run while the array is being filled, from top to bottom, and the loop below only
  // looks at their results. Calls that return a value are reduced to their status so that all fit
  // in one table.
  struct Case {
    const char* what;
    Status status;
  } cases[] = {
      {.what = "read missing", .status = files.ReadLines("C:\\missing.cfg").status()},
      {.what = "read directory", .status = files.ReadLines("C:\\adir").status()},
      {.what = "write over directory", .status = files.WriteLines("C:\\adir", {"x"})},
      {.what = "write into missing dir", .status = files.WriteLines("C:\\nodir\\x.cfg", {"x"})},
      {.what = "delete missing", .status = files.Delete("C:\\missing.zip")},
      {.what = "delete directory", .status = files.Delete("C:\\adir")},
      {.what = "copy missing", .status = files.Copy("C:\\missing.zip", "C:\\adir\\m.zip")},
      {.what = "make existing", .status = files.MakeDirectory("C:\\adir")},
      {.what = "length of directory", .status = files.FileLength("C:\\adir").status()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.what;
    // Messages must carry the DOS path the caller passed, not just the host's reason.
    EXPECT_NE(c.status.error().find("C:\\"), std::string::npos)
        << c.what << ": " << c.status.error();
  }
  // Neither the write nor the delete aimed at the directory may have removed it.
  EXPECT_TRUE(fs::is_directory(temp.path() / "adir"));
}

TEST_F(DosFilesTest, ReplaceIsAtomicAndKeepsNoTemporaryFile) {
  temp.Write("bakrun.cat", "old\r\n");
  ASSERT_TRUE(files.WriteLines("C:\\bakrun.cat", {"new"}));
  EXPECT_EQ(temp.Read("bakrun.cat"), "new\r\n");
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(temp.path())) ++entries;
  // One entry means the replaced file alone; a temporary file left over would make it two.
  EXPECT_EQ(entries, 1);

  // A directory that refuses new files: a new file cannot be made there.
  if (::geteuid() != 0) {
    // This part is skipped for root, who could create the file in spite of the missing write
    // permission.
    fs::create_directory(temp.path() / "ro");
    fs::permissions(temp.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(files.WriteLines("C:\\ro\\new.cfg", {"lost"}));
    EXPECT_FALSE(temp.Exists("ro/new.cfg"));
    fs::permissions(temp.path() / "ro", fs::perms::owner_all);
  }
}

TEST_F(DosFilesTest, AppendCreatesAndExtends) {
  fs::create_directory(temp.path() / "WORK");
  ASSERT_TRUE(files.AppendLine("C:\\work\\bakrun.trk", "2026-12-30 04:05:06"));
  // The other spelling must find the file made by the first call; otherwise a second file would
  // appear beside it.
  ASSERT_TRUE(files.AppendLine("C:\\WORK\\BAKRUN.TRK", "2026-12-31 00:00:00"));
  EXPECT_EQ(temp.Read("WORK/bakrun.trk"), "2026-12-30 04:05:06\r\n2026-12-31 00:00:00\r\n");
  // Appending creates a missing file but not a missing directory.
  EXPECT_FALSE(files.AppendLine("C:\\gone\\bakrun.trk", "x"));

  // A last line left without its end: the new line starts on a line of its own.
  struct Case {
    std::string before, after;
  } cases[] = {
      {.before = "2026-01-01 00:00:00", .after = "2026-01-01 00:00:00\r\nNEW\r\n"},
      {.before = "a\r\nb", .after = "a\r\nb\r\nNEW\r\n"},
      {.before = "a\n", .after = "a\nNEW\r\n"},
      {.before = "a\r", .after = "a\rNEW\r\n"},
      {.before = "", .after = "NEW\r\n"},
  };
  // An end is added first only if the file is not empty and its last byte is neither CR nor LF. So
  // "a\r\nb" gains CR LF before NEW, while "a\n" gains nothing and keeps its bare LF, since the
  // old bytes are not converted.
  for (const auto& c : cases) {
    temp.Write("WORK/bakrun.trk", c.before);
    ASSERT_TRUE(files.AppendLine("C:\\WORK\\bakrun.trk", "NEW"));
    EXPECT_EQ(temp.Read("WORK/bakrun.trk"), c.after) << ::testing::PrintToString(c.before);
    auto lines = files.ReadLines("C:\\WORK\\bakrun.trk");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->back(), "NEW");
  }
}

TEST_F(DosFilesTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
  // The mark is the three bytes EF BB BF. In the first row it is a separate literal, because the C
  // of the path would otherwise be read as another hex digit. A file with only the mark has no
  // lines, just like an empty one.
  struct Case {
    std::string bytes;
    TextLines lines;
  } cases[] = {
      {.bytes = "\xEF\xBB\xBF"
                "C:\\DATA\r\nC:\\WORK\r\n",
       .lines = {"C:\\DATA", "C:\\WORK"}},
      {.bytes = "\xEF\xBB\xBF", .lines = {}},
      {.bytes = "\xEF\xBB\xBF\r\nx\r\n", .lines = {"", "x"}},
      {.bytes = "\xEF\xBBx\r\n", .lines = {"\xEF\xBBx"}},          // not a mark: kept
      {.bytes = "a\xEF\xBB\xBF\r\n", .lines = {"a\xEF\xBB\xBF"}},  // only at the start
  };
  for (const auto& c : cases) {
    temp.Write("sch.cfg", c.bytes);
    auto lines = files.ReadLines("C:\\sch.cfg");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(DosFilesTest, CopyReplacesAndCopyOntoItselfDoesNothing) {
  temp.Write("WORK.zip", "archive");
  fs::create_directory(temp.path() / "dest");
  temp.Write("dest/WORK.zip", "older");
  ASSERT_TRUE(files.Copy("C:\\WORK.zip", "C:\\DEST\\WORK.zip"));
  EXPECT_EQ(temp.Read("dest/WORK.zip"), "archive");
  // The target leads through dest and back to the source itself. Opening it for writing before
  // this is noticed would empty the archive.
  ASSERT_TRUE(files.Copy("C:\\WORK.zip", "C:\\dest\\..\\WORK.zip"));
  EXPECT_EQ(temp.Read("WORK.zip"), "archive");
  EXPECT_FALSE(files.Copy("C:\\WORK.zip", "C:\\nodir\\WORK.zip"));
}

// Host names are case-sensitive: a copy never replaces a file whose name differs from its
// own in letter case only, but lands beside it under its own name; the directories on its
// way are still found as DOS finds them.
TEST_F(DosFilesTest, ACopyNeverReplacesAFileOfAnotherLetterCase) {
  temp.Write("small.zip", "the archive");
  temp.Write("dest/SMALL.ZIP", "the user's own");
  ASSERT_TRUE(files.Copy("C:\\small.zip", "C:\\DEST\\small.zip"));
  EXPECT_EQ(temp.Read("dest/SMALL.ZIP"), "the user's own");
  EXPECT_EQ(temp.Read("dest/small.zip"), "the archive");
  // The exact name now exists in dest, so this copy replaces a file, where the first one created
  // it.
  temp.Write("small.zip", "a newer archive");
  ASSERT_TRUE(files.Copy("C:\\small.zip", "C:\\dest\\small.zip"));
  EXPECT_EQ(temp.Read("dest/small.zip"), "a newer archive");
  EXPECT_EQ(temp.Read("dest/SMALL.ZIP"), "the user's own");
  // Onto itself under another spelling of the name: another file beside it.
  ASSERT_TRUE(files.Copy("C:\\small.zip", "C:\\Small.Zip"));
  // The source must survive as well: the two spellings are two files with equal contents.
  EXPECT_EQ(temp.Read("small.zip"), "a newer archive");
  EXPECT_EQ(temp.Read("Small.Zip"), "a newer archive");
}

TEST_F(DosFilesTest, SearchKeepsFilesAndDirectoriesApart) {
  temp.Write("a.zip", "1");
  temp.Write("B.ZIP", "2");
  temp.Write("notes.txt", "3");
  temp.Write("README", "4");
  fs::create_directory(temp.path() / "dir.zip");
  auto zips = files.Search("C:\\*.zip", EntryKind::Files);
  ASSERT_TRUE(zips);
  // The order is by byte value, which puts the upper-case B before the lower-case a.
  EXPECT_EQ(*zips, (std::vector<std::string>{"B.ZIP", "a.zip"}));
  auto all = files.Search("C:\\*.*", EntryKind::Files);
  ASSERT_TRUE(all);
  // The four are a.zip, B.ZIP, notes.txt and README: as in DOS, *.* also matches a name without a
  // dot, and dir.zip is left out as a directory.
  EXPECT_EQ(all->size(), 4u);
  auto dirs = files.Search("C:\\*.*", EntryKind::Directories);
  ASSERT_TRUE(dirs);
  EXPECT_EQ(*dirs, (std::vector<std::string>{"dir.zip"}));
  // A directory that does not exist is an error, not an empty result.
  EXPECT_FALSE(files.Search("C:\\missing\\*.*", EntryKind::Files));
}

TEST_F(DosFilesTest, LengthAndDelete) {
  temp.Write("empty.exe", "");
  temp.Write("PKZIP.EXE", "MZ");
  EXPECT_EQ(*files.FileLength("C:\\pkzip.exe"), 2u);
  // An empty file has length 0 as a proper result, distinct from the failure given for a
  // directory.
  EXPECT_EQ(*files.FileLength("C:\\empty.exe"), 0u);
  ASSERT_TRUE(files.Delete("C:\\Pkzip.Exe"));
  EXPECT_FALSE(temp.Exists("PKZIP.EXE"));
  ASSERT_TRUE(files.MakeDirectory("C:\\NEW"));
  EXPECT_TRUE(files.IsDirectory("c:\\new"));
}

}  // namespace
}  // namespace bakrun::platform

namespace bakrun::platform {
namespace {

TEST_F(DosFilesTest, NamedPipesAndDevicesAreRefusedWithoutWaiting) {
  // Nobody opens the other end of this pipe, so a plain blocking open for reading would wait
  // forever and the test would hang rather than fail.
  ASSERT_EQ(::mkfifo((temp.path() / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* what;
    Status status;
  } cases[] = {
      {.what = "read", .status = files.ReadLines("C:\\pipe").status()},
      {.what = "append", .status = files.AppendLine("C:\\pipe", "x")},
      {.what = "create", .status = files.CreateIfMissing("C:\\pipe")},
      {.what = "copy", .status = files.Copy("C:\\pipe", "C:\\copy")},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.what;
    EXPECT_NE(c.status.error().find("C:\\pipe"), std::string::npos) << c.what;
  }
  EXPECT_FALSE(temp.Exists("copy"));
}

TEST_F(DosFilesTest, AppendDoesNotFollowALinkedTrackFile) {
  temp.Write("victim/config", "keep\n");
  fs::create_directory(temp.path() / "data");
  fs::create_symlink(temp.path() / "victim" / "config", temp.path() / "data" / "bakrun.trk");
  // Following the link would add the line to victim/config, a file outside the data directory.
  auto status = files.AppendLine("C:\\data\\bakrun.trk", "2026-12-30 04:05:06");
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("symbolic link"), std::string::npos) << status.error();
  EXPECT_EQ(temp.Read("victim/config"), "keep\n");
}

TEST_F(DosFilesTest, ReplacingKeepsALinkAndTheFileItNames) {
  temp.Write("real/weekly.cfg", "old\r\n");
  fs::create_symlink(temp.path() / "real" / "weekly.cfg", temp.path() / "weekly.cfg");
  fs::permissions(temp.path() / "real" / "weekly.cfg",
                  fs::perms::owner_read | fs::perms::owner_write);
  // A rename onto the link's own name would put a plain file in its place, so the replace has to
  // happen at the file the link names. That file's mode, owner read and write only, must pass to
  // the new one.
  ASSERT_TRUE(files.WriteLines("C:\\weekly.cfg", {"new"}));
  EXPECT_TRUE(fs::is_symlink(temp.path() / "weekly.cfg"));
  EXPECT_EQ(temp.Read("real/weekly.cfg"), "new\r\n");
  EXPECT_EQ(fs::status(temp.path() / "real" / "weekly.cfg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DosFilesTest, ReplacingKeepsTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  auto file = temp.Write("sch.cfg", "old\r\n");
  // The replacement is a new file and would belong to root, who runs this test, so the old owner
  // and group must be set on it explicitly.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(files.WriteLines("C:\\sch.cfg", {"new"}));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// Replacing goes through a rename, which the directory allows even when the file is
// read-only; a read-only file must still refuse, for root as well, and keep its bytes.
TEST_F(DosFilesTest, ReadOnlyFilesAreNotReplaced) {
  auto schedule = temp.Write("sch.cfg", "old\r\n");
  auto archive = temp.Write("KEEP.ZIP", "old archive");
  temp.Write("NEW.ZIP", "new archive");
  ASSERT_EQ(::chmod(schedule.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(archive.c_str(), 0444), 0);

  auto written = files.WriteLines("C:\\sch.cfg", {"new"});
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("C:\\sch.cfg"), std::string::npos) << written.error();
  EXPECT_FALSE(files.WriteAll("C:\\sch.cfg", "new\r\n"));
  auto copied = files.Copy("C:\\NEW.ZIP", "C:\\KEEP.ZIP");
  ASSERT_FALSE(copied);
  // The message has to name the target, which is the file that refused, not the source.
  EXPECT_NE(copied.error().find("KEEP.ZIP"), std::string::npos) << copied.error();

  EXPECT_EQ(temp.Read("sch.cfg"), "old\r\n");
  EXPECT_EQ(temp.Read("KEEP.ZIP"), "old archive");
  // The three entries are the two read-only files and NEW.ZIP.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 3)
      << "no temporary file is left behind";
}

// UpdateLines leaves a file that holds the lines already as it is (the same inode, no
// temporary file, no failure where the file is read-only) and replaces one that differs.
TEST_F(DosFilesTest, UpdateLinesWritesOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::string before;
    TextLines lines;
    mode_t mode;
    bool ok;
    bool sameFile;  // the old file is still there, not replaced
    std::string after;
  };
  // The comparison is of bytes, not of entries: "C:\A" ended by a bare LF holds the same list but
  // is still rewritten with CR LF. A read-only file causes a failure only when something has to
  // change.
  const Case cases[] = {
      {.name = "unchanged and read-only",
       .before = "C:\\A\r\n\r\n",
       .lines = {"C:\\A", ""},
       .mode = 0444,
       .ok = true,
       .sameFile = true,
       .after = "C:\\A\r\n\r\n"},
      {.name = "unchanged and writable",
       .before = "C:\\A\r\n",
       .lines = {"C:\\A"},
       .mode = 0644,
       .ok = true,
       .sameFile = true,
       .after = "C:\\A\r\n"},
      {.name = "the same entries with other line ends",
       .before = "C:\\A\n",
       .lines = {"C:\\A"},
       .mode = 0644,
       .ok = true,
       .sameFile = false,
       .after = "C:\\A\r\n"},
      {.name = "one more entry",
       .before = "C:\\A\r\n",
       .lines = {"C:\\A", "C:\\B"},
       .mode = 0644,
       .ok = true,
       .sameFile = false,
       .after = "C:\\A\r\nC:\\B\r\n"},
      {.name = "changed but read-only",
       .before = "C:\\A\r\n",
       .lines = {"C:\\B"},
       .mode = 0444,
       .ok = false,
       .sameFile = true,
       .after = "C:\\A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = temp.path() / "list.cfg";
    // The row before may have left a read-only file, which could not be opened for writing;
    // removing it needs rights on the directory only.
    fs::remove(file);
    temp.Write("list.cfg", c.before);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(static_cast<bool>(files.UpdateLines("C:\\list.cfg", c.lines)), c.ok);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // While a replacement is written the old file still exists, so the two cannot share an inode
    // number. An equal number therefore shows that the file was not replaced.
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile);
    EXPECT_EQ(temp.Read("list.cfg"), c.after);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
  }
  // A missing file is created, as WriteLines does.
  ASSERT_TRUE(files.UpdateLines("C:\\new.cfg", {}));
  // An empty list still produces a file, one without any lines.
  EXPECT_TRUE(temp.Exists("new.cfg"));
}

TEST_F(DosFilesTest, AnEntryWithALineBreakIsNotWrittenAsTwo) {
  temp.Write("sch.cfg", "C:\\A\r\n");
  // Written as it is, the second entry would read back as two, C:\x and del *.*. The whole write
  // is refused, so the valid first entry is not written either.
  auto status = files.WriteLines("C:\\sch.cfg", {"C:\\A", "C:\\x\ndel *.*"});
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("line break"), std::string::npos);
  EXPECT_EQ(temp.Read("sch.cfg"), "C:\\A\r\n");
}

TEST_F(DosFilesTest, SearchSkipsNamesThatHoldABackslash) {
  // On the host a backslash is an ordinary character, so this is a single file inside the
  // temporary directory. Returned as a DOS name it would lead two directories up, so the search
  // passes over it and still succeeds.
  temp.Write("..\\..\\x.zip", "trap");
  temp.Write("good.zip", "ok");
  auto names = files.Search("C:\\*.zip", EntryKind::Files);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"good.zip"}));
}

TEST_F(DosFilesTest, ALinkKeepsTheOldBytesWhenTheFileIsReplacedByRename) {
  temp.Write("a.zip", "old archive");
  ::chmod((temp.path() / "a.zip").c_str(), 0600);
  ASSERT_TRUE(files.LinkOrCopy("C:\\a.zip", "C:\\kept.zip"));
  // A link count of two shows that both names stand for the same file.
  EXPECT_EQ(fs::hard_link_count(temp.path() / "a.zip"), 2u);  // no copy was made
  // The archiver writes a new file and renames it over the old one.
  ASSERT_TRUE(files.WriteAll("C:\\a.zip", "new archive"));
  // The rename gives a.zip a new file and leaves the old one to kept.zip. Writing in place would
  // have changed the contents under both names.
  EXPECT_EQ(temp.Read("kept.zip"), "old archive");
  EXPECT_EQ(temp.Read("a.zip"), "new archive");
  EXPECT_EQ(fs::status(temp.path() / "kept.zip").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DosFilesTest, ALinkNeverReplacesAFileOrLeadsOutOfADirectory) {
  temp.Write("a.zip", "archive");
  temp.Write("taken.zip", "someone else's");
  fs::create_directory(temp.path() / "dir");
  // Unlike Copy and Rename, LinkOrCopy fails when the target name is taken.
  EXPECT_FALSE(files.LinkOrCopy("C:\\a.zip", "C:\\taken.zip"));
  EXPECT_EQ(temp.Read("taken.zip"), "someone else's");
  EXPECT_FALSE(files.LinkOrCopy("C:\\dir", "C:\\dir2"));        // not a file
  EXPECT_FALSE(files.LinkOrCopy("C:\\gone.zip", "C:\\b.zip"));  // no source
  EXPECT_FALSE(fs::exists(temp.path() / "b.zip"));
}

TEST_F(DosFilesTest, RenameReplacesAndModifiedTimeIsTheFilesOwn) {
  temp.Write("new.partial", "fetched");
  temp.Write("a.zip", "broken");
  ASSERT_TRUE(files.Rename("C:\\new.partial", "C:\\a.zip"));
  EXPECT_EQ(temp.Read("a.zip"), "fetched");
  EXPECT_FALSE(fs::exists(temp.path() / "new.partial"));
  // The first rename used up the source, so the same source now counts as missing and no b.zip can
  // come from it.
  EXPECT_FALSE(files.Rename("C:\\new.partial", "C:\\b.zip"));

  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 30;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;
  // A negative value lets mktime find out whether daylight saving time applies, so the test does
  // not depend on the time zone of the machine.
  when.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&when);
  // The first element is the access time and the second the modification time.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (temp.path() / "a.zip").c_str(), times, 0), 0);
  auto modified = files.ModifiedTime("C:\\A.ZIP");
  ASSERT_TRUE(modified) << modified.error();
  // Turning the result back into seconds compares the moments themselves rather than the separate
  // fields of the two structures.
  EXPECT_EQ(std::mktime(&*modified), seconds);
  EXPECT_FALSE(files.ModifiedTime("C:\\none.zip"));
}

}  // namespace
}  // namespace bakrun::platform
