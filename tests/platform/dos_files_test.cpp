#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/fake_host.h"

namespace bakrun::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() : files(drives) { drives.MapDrive('C', temp.path()); }
  TempDir temp;
  DosDrives drives;
  DosFiles files;
};

TEST(SplitLines, AcceptsEveryLineEnd) {
  struct Case {
    std::string bytes;
    TextLines lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},    // missing end on the last line
      {"a\r\n\r\n", {"a", ""}},  // an empty last line
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two ends
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
      {"caf\xc3\xa9\r\n\xff\xfe\r\n", {"caf\xc3\xa9", "\xff\xfe"}},  // bytes kept as they are
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST_F(DosFilesTest, WritesLinesWithCrLfAndReadsThemBack) {
  TextLines lines{"C:\\DATA\\WORK", "", "C:\\with space", std::string("nul\0byte", 8),
                  "\xe4\xf6\xfc"};
  ASSERT_TRUE(files.WriteLines("C:\\sch.cfg", lines));
  std::string expected;
  for (const auto& line : lines) expected += line + "\r\n";
  EXPECT_EQ(expected.substr(0, 14), "C:\\DATA\\WORK\r\n");
  EXPECT_EQ(temp.Read("sch.cfg"), expected);
  auto back = files.ReadLines("c:\\SCH.CFG");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, lines);
}

TEST_F(DosFilesTest, AMegabyteLineRoundTripsByteForByte) {
  std::string line(1 << 20, 'x');
  for (std::size_t i = 0; i < line.size(); i += 997) line[i] = static_cast<char>(i % 251 + 1);
  for (char& c : line) {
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
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(DosFiles::kMaxTextFileBytes + 1)), 0);
  auto lines = files.ReadLines("C:\\huge.cfg");
  ASSERT_FALSE(lines);
  EXPECT_NE(lines.error().find("C:\\huge.cfg"), std::string::npos);
  EXPECT_NE(lines.error().find("too large"), std::string::npos);
}

TEST_F(DosFilesTest, FailuresNameThePath) {
  fs::create_directory(temp.path() / "adir");
  struct Case {
    const char* what;
    Status status;
  } cases[] = {
      {"read missing", files.ReadLines("C:\\missing.cfg").status()},
      {"read directory", files.ReadLines("C:\\adir").status()},
      {"write over directory", files.WriteLines("C:\\adir", {"x"})},
      {"write into missing dir", files.WriteLines("C:\\nodir\\x.cfg", {"x"})},
      {"delete missing", files.Delete("C:\\missing.zip")},
      {"delete directory", files.Delete("C:\\adir")},
      {"copy missing", files.Copy("C:\\missing.zip", "C:\\adir\\m.zip")},
      {"make existing", files.MakeDirectory("C:\\adir")},
      {"length of directory", files.FileLength("C:\\adir").status()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.what;
    EXPECT_NE(c.status.error().find("C:\\"), std::string::npos)
        << c.what << ": " << c.status.error();
  }
  EXPECT_TRUE(fs::is_directory(temp.path() / "adir"));
}

TEST_F(DosFilesTest, ReplaceIsAtomicAndKeepsNoTemporaryFile) {
  temp.Write("bakrun.cat", "old\r\n");
  ASSERT_TRUE(files.WriteLines("C:\\bakrun.cat", {"new"}));
  EXPECT_EQ(temp.Read("bakrun.cat"), "new\r\n");
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(temp.path())) ++entries;
  EXPECT_EQ(entries, 1);

  // A directory that refuses new files: the old file stays whole.
  if (::geteuid() != 0) {
    fs::create_directory(temp.path() / "ro");
    temp.Write("ro/keep.cfg", "keep\r\n");
    fs::permissions(temp.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(files.WriteLines("C:\\ro\\keep.cfg", {"lost"}));
    EXPECT_EQ(temp.Read("ro/keep.cfg"), "keep\r\n");
    fs::permissions(temp.path() / "ro", fs::perms::owner_all);
  }
}

TEST_F(DosFilesTest, AppendCreatesAndExtends) {
  fs::create_directory(temp.path() / "WORK");
  ASSERT_TRUE(files.AppendLine("C:\\work\\bakrun.trk", "2026-12-30 04:05:06"));
  ASSERT_TRUE(files.AppendLine("C:\\WORK\\BAKRUN.TRK", "2026-12-31 00:00:00"));
  EXPECT_EQ(temp.Read("WORK/bakrun.trk"), "2026-12-30 04:05:06\r\n2026-12-31 00:00:00\r\n");
  EXPECT_FALSE(files.AppendLine("C:\\gone\\bakrun.trk", "x"));
}

TEST_F(DosFilesTest, CopyReplacesAndCopyOntoItselfDoesNothing) {
  temp.Write("WORK.zip", "archive");
  fs::create_directory(temp.path() / "dest");
  temp.Write("dest/WORK.zip", "older");
  ASSERT_TRUE(files.Copy("C:\\WORK.zip", "C:\\DEST\\WORK.zip"));
  EXPECT_EQ(temp.Read("dest/WORK.zip"), "archive");
  ASSERT_TRUE(files.Copy("C:\\WORK.zip", "C:\\work.ZIP"));
  EXPECT_EQ(temp.Read("WORK.zip"), "archive");
  EXPECT_FALSE(files.Copy("C:\\WORK.zip", "C:\\nodir\\WORK.zip"));
}

TEST_F(DosFilesTest, SearchKeepsFilesAndDirectoriesApart) {
  temp.Write("a.zip", "1");
  temp.Write("B.ZIP", "2");
  temp.Write("notes.txt", "3");
  temp.Write("README", "4");
  fs::create_directory(temp.path() / "dir.zip");
  auto zips = files.Search("C:\\*.zip", EntryKind::Files);
  ASSERT_TRUE(zips);
  EXPECT_EQ(*zips, (std::vector<std::string>{"B.ZIP", "a.zip"}));
  auto all = files.Search("C:\\*.*", EntryKind::Files);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 4u);
  auto dirs = files.Search("C:\\*.*", EntryKind::Directories);
  ASSERT_TRUE(dirs);
  EXPECT_EQ(*dirs, (std::vector<std::string>{"dir.zip"}));
  EXPECT_FALSE(files.Search("C:\\missing\\*.*", EntryKind::Files));
}

TEST_F(DosFilesTest, LengthAndDelete) {
  temp.Write("empty.exe", "");
  temp.Write("PKZIP.EXE", "MZ");
  EXPECT_EQ(*files.FileLength("C:\\pkzip.exe"), 2u);
  EXPECT_EQ(*files.FileLength("C:\\empty.exe"), 0u);
  ASSERT_TRUE(files.Delete("C:\\Pkzip.Exe"));
  EXPECT_FALSE(temp.Exists("PKZIP.EXE"));
  ASSERT_TRUE(files.MakeDirectory("C:\\NEW"));
  EXPECT_TRUE(files.IsDirectory("c:\\new"));
}

}  // namespace
}  // namespace bakrun::platform
