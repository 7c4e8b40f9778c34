#include "platform/dos_drives.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace bakrun::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(DosDrives, AbsolutePathsResolveAgainstTheCurrentDirectoryOfTheirDrive) {
  TempDir temp;
  fs::create_directories(temp.path() / "DATA" / "WORK");
  fs::create_directories(temp.path() / "d" / "sub");
  DosDrives drives;
  drives.MapDrive('C', temp.path());
  // The letter is given in lower case here and used as D: below, so letters count the same in
  // either case.
  drives.MapDrive('d', temp.path() / "d");
  ASSERT_TRUE(drives.SetCurrentDirectory("C:\\DATA"));
  ASSERT_TRUE(drives.SetCurrentDirectory("D:\\sub"));
  EXPECT_EQ(drives.CurrentDrive(), 'C');  // changing a directory leaves the drive alone

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {.in = "WORK", .out = "C:\\DATA\\WORK"},
      {.in = "WORK\\..\\x", .out = "C:\\DATA\\x"},
      {.in = "\\top", .out = "C:\\top"},
      {.in = "C:\\", .out = "C:\\"},
      {.in = "c:\\data\\\\work\\",
       .out = "C:\\data\\work"},                 // repeated and trailing backslashes collapse
      {.in = "D:file", .out = "D:\\sub\\file"},  // drive-relative
      {.in = "D:\\", .out = "D:\\"},
      {.in = "C:\\a/b", .out = "C:\\a\\b"},
      {.in = "..\\..\\..", .out = "C:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(drives.Absolute(c.in), c.out) << c.in;
}

TEST(DosDrives, HostPathLookupIgnoresCaseWithExactMatchFirst) {
  TempDir temp;
  // These two names differ in letter case only, so the test needs a host file system that tells
  // them apart.
  temp.Write("Data/Work/Report.TXT", "x");
  temp.Write("Data/Work/report.txt", "y");
  DosDrives drives;
  drives.MapDrive('C', temp.path());

  // Paths relative to the drive root: what ToHost finds; what a file written there is
  // named (its own name exactly, the directories found); the path as spelt; and the DOS
  // path as the host spells it.
  struct Case {
    const char* dos;
    const char* host;
    const char* written;
    const char* spelt;
    const char* spelling;
  } cases[] = {
      {"C:\\DATA\\WORK\\REPORT.TXT", "Data/Work/Report.TXT",  // the first in byte order wins
       "Data/Work/REPORT.TXT", "DATA/WORK/REPORT.TXT", "C:\\Data\\Work\\Report.TXT"},
      {"C:\\data\\work\\report.txt", "Data/Work/report.txt",  // exact match first
       "Data/Work/report.txt", "data/work/report.txt", "C:\\Data\\Work\\report.txt"},
      {"C:\\Data\\Work\\Report.TXT", "Data/Work/Report.TXT", "Data/Work/Report.TXT",
       "Data/Work/Report.TXT", "C:\\Data\\Work\\Report.TXT"},
      {"C:\\DATA\\new\\file", "Data/new/file",  // missing parts are kept as given
       "Data/new/file", "DATA/new/file", "C:\\Data\\new\\file"},
      {"C:\\data\\..\\DATA\\WORK", "Data/Work", "Data/WORK", "DATA/WORK", "C:\\Data\\Work"},
      {"C:\\", "", "", "", "C:\\"},
  };
  for (const auto& c : cases) {
    // Joining an empty path would add a trailing slash, and that path compares unequal to the bare
    // directory, so the root row returns temp.path() itself.
    auto relative = [&](const char* path) { return *path ? temp.path() / path : temp.path(); };
    auto host = drives.ToHost(c.dos);
    ASSERT_TRUE(host) << c.dos << ": " << host.error();
    EXPECT_EQ(*host, relative(c.host)) << c.dos;
    // For C:\data\..\DATA\WORK the directory Data is already there, yet the last name stays WORK,
    // because a new file takes the name its writer gave it.
    auto written = drives.ToHostForWriting(c.dos);
    ASSERT_TRUE(written) << c.dos << ": " << written.error();
    EXPECT_EQ(*written, relative(c.written)) << c.dos;
    auto spelt = drives.ToHostAsSpelt(c.dos);
    ASSERT_TRUE(spelt) << c.dos << ": " << spelt.error();
    EXPECT_EQ(*spelt, relative(c.spelt)) << c.dos;
    EXPECT_EQ(drives.HostSpelling(c.dos), c.spelling) << c.dos;
  }
}

TEST(DosDrives, HostToDosChoosesTheClosestDriveAndKeepsCase) {
  TempDir temp;
  fs::create_directories(temp.path() / "usb" / "Photos");
  DosDrives drives;  // C: is the host root
  // E: lies inside the tree of C:, so a path below usb has a name on both drives. The deeper
  // mapping must win.
  drives.MapDrive('E', temp.path() / "usb");
  EXPECT_EQ(drives.ToDos("/home/ann/Data"), "C:\\home\\ann\\Data");
  EXPECT_EQ(drives.ToDos("/"), "C:\\");
  EXPECT_EQ(drives.ToDos(temp.path() / "usb" / "Photos"), "E:\\Photos");
  EXPECT_EQ(drives.ToDos(temp.path() / "usb"), "E:\\");
  // And back again.
  auto host = drives.ToHost("e:\\photos");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, temp.path() / "usb" / "Photos");
}

TEST(DosDrives, MissingDriveDirectoryIsADriveWithoutDisk) {
  TempDir temp;
  DosDrives drives;
  // Mapping a letter to a directory that does not exist is accepted; the failure shows when the
  // drive is used.
  drives.MapDrive('A', temp.path() / "no-such-dir");
  EXPECT_FALSE(drives.DriveReady('A'));
  auto host = drives.ToHost("A:\\x");
  ASSERT_FALSE(host);
  EXPECT_NE(host.error().find("A:"), std::string::npos);
  EXPECT_FALSE(drives.SetCurrentDrive('A'));
  EXPECT_FALSE(drives.ToHost("Q:\\x"));  // a drive that is not in the table
}

TEST(DosDrives, DriveTableFile) {
  TempDir temp;
  fs::create_directories(temp.path() / "media" / "usb");
  // The table mixes both comment signs, an empty line and CR LF ends. A CR left on the directory
  // name would make D: point nowhere, which the DriveReady check below would notice.
  auto table =
      temp.Write("drives.cfg", "# drives\r\nD: " + (temp.path() / "media" / "usb").string() +
                                   "\r\n\r\n; more\r\n");
  DosDrives drives;
  ASSERT_TRUE(drives.LoadDriveTable(table));
  EXPECT_EQ(drives.DriveLetters(), (std::vector<char>{'C', 'D'}));
  EXPECT_TRUE(drives.DriveReady('d'));
  EXPECT_TRUE(drives.LoadDriveTable(temp.path() / "missing.cfg"));  // no table: only C:

  // The colon after the letter is missing, and the error has to give the file and the line,
  // counted from 1.
  auto bad = temp.Write("bad.cfg", "D /media\n");
  auto status = drives.LoadDriveTable(bad);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("bad.cfg line 1"), std::string::npos);
}

}  // namespace
}  // namespace bakrun::platform
