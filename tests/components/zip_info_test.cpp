/*
 * Tests ZipInfo on archives that are made afresh for each test by Info-ZIP or by Python's zipfile.
 * A test writes files into a scratch directory through their host paths, names the archive to the
 * component by its path on drive T:, and then reads the entries by number. The expected values
 * come from zipfile's own listing, from the source files or from tables in the test. Unreadable
 * files, entry numbers out of range and a change of archive are covered as well.
 */
#include "components/zip_info.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "zip_test_support.h"

namespace bakrun::components {
namespace {

namespace fs = std::filesystem;
using bakrun::testing::RunPython;
using bakrun::testing::RunShell;
using bakrun::testing::ShellQuote;
using bakrun::testing::TempDir;
using bakrun::testing::TimeZone;
using testing::ComponentRows;
using testing::PythonListings;

// A scratch directory mapped as drive T:, and a component that reads through it.
class ZipInfoTest : public ::testing::Test {
 protected:
  // The drive map starts out without T:, so the mapping is made here, before a test body can name
  // a file on it.
  ZipInfoTest() { drives_.MapDrive('T', scratch_.path()); }

  // Dos and Host name the same scratch file in two ways: Dos("a.zip") is T:\a.zip for the
  // component, and Host("a.zip") is the real path for the tools that create it.
  static std::string Dos(const std::string& name) { return "T:\\" + name; }
  fs::path Host(const std::string& name) const { return scratch_.path() / name; }

  // Writes an archive with Python's zipfile; `entries` is Python code for a list of
  // (ZipInfo or name, data) pairs.
  void WriteWithZipfile(const std::string& name, const std::string& entries) {
    // The entries are pasted in as Python source, while the archive path travels as an argument
    // and needs no quoting. Warnings are silenced because zipfile warns about a duplicated name,
    // which one test writes deliberately.
    std::string program =
        "import sys, warnings, zipfile\n"
        "from zipfile import ZipInfo\n"
        "warnings.simplefilter('ignore')\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for info, data in " +
        entries +
        ":\n"
        "        z.writestr(info, data)\n";
    // ASSERT_EQ returns from the function it stands in without a value, so this helper has to be
    // void.
    ASSERT_EQ(RunPython(program, {Host(name).string()}).status, 0) << entries;
  }

  // Gives the number of the first entry with this name, or -1 when there is none. For a duplicated
  // name the later entries can't be reached this way, so that test uses fixed numbers.
  static int IndexOf(const ZipInfo& info, const std::string& name) {
    for (int i = 0; i < info.ItemCount(); ++i)
      if (auto n = info.ItemFileName(i); n && *n == name) return i;
    return -1;
  }

  TempDir scratch_;
  platform::DosDrives drives_;
};

// An archive made by Info-ZIP: paths, directories, an empty file, stored and deflated
// entries, a file comment and an archive comment.
TEST_F(ZipInfoTest, ReadsAnInfoZipArchiveAsZipfileAndUnzipDo) {
  scratch_.Write("tree/docs/sub/readme.txt", "hello\n");
  scratch_.Write("tree/empty.dat", "");
  // 5000 times three bytes makes the 15000 bytes expected below, repetitive enough to deflate to
  // fewer than 100.
  std::string repeated;
  for (int i = 0; i < 5000; ++i) repeated += "abc";
  scratch_.Write("tree/big.txt", repeated);
  scratch_.Write("tree/stored.txt", "plain\n");
  std::string tree = ShellQuote(Host("tree").string());
  std::string archive = ShellQuote(Host("made.zip").string());
  // touch fixes the time that the date checks expect; its seconds are even because DOS stamps
  // count in steps of two. The second zip adds stored.txt with -0, which turns compression off.
  // The last two calls read the file comment and the archive comment from standard input.
  ASSERT_EQ(RunShell("cd " + tree + " && touch -d '2021-03-04 05:06:08' docs/sub/readme.txt " +
                     "empty.dat big.txt stored.txt && zip -q -r " + archive +
                     " docs empty.dat big.txt && zip -q -0 " + archive + " stored.txt" +
                     " && printf 'a file comment\\n' | zip -q -c " + archive + " big.txt" +
                     " && printf 'the archive comment\\n' | zip -q -z " + archive)
                .status,
            0);

  ZipInfo info(drives_);
  info.SetZipFile("T:\\MADE.ZIP");  // found without regard to case, as DOS does
  ASSERT_EQ(info.LastError(), "");
  ASSERT_EQ(info.ItemCount(), 6);  // docs/, docs/sub/ and four files

  // Every property of every entry as Python's zipfile reads the same archive.
  auto python = PythonListings({Host("made.zip")});
  // The lookup in python would quietly create a blank listing for an unknown path, so the archive
  // must be known to be listed before its rows are compared.
  ASSERT_TRUE(python[Host("made.zip").string()].listed);
  EXPECT_EQ(ComponentRows(info), python[Host("made.zip").string()].rows);

  // And the facts of each file, its CRC-32 from zlib, without zipfile's reading.
  struct Expected {
    const char* name;
    std::uint64_t size;
    int method;
    const char* comment;
  } expected[] = {
      {.name = "docs/sub/readme.txt", .size = 6, .method = 0, .comment = ""},
      {.name = "empty.dat", .size = 0, .method = 0, .comment = ""},
      {.name = "big.txt", .size = 15000, .method = 8, .comment = "a file comment"},
      {.name = "stored.txt", .size = 6, .method = 0, .comment = ""},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    int i = IndexOf(info, e.name);
    ASSERT_GE(i, 0);
    // The checksum is taken from the source file in the tree, not from the archive, so it doesn't
    // depend on any ZIP reader.
    auto crc = RunPython("import sys, zlib; print(zlib.crc32(open(sys.argv[1], 'rb').read()))",
                         {Host("tree/" + std::string(e.name)).string()});
    ASSERT_EQ(crc.status, 0);
    EXPECT_EQ(*info.ItemCRC(i), std::stoul(crc.out));
    EXPECT_EQ(*info.ItemUncompressed(i), e.size);
    EXPECT_EQ(*info.ItemMethod(i), e.method);
    if (e.method == 0) {
      EXPECT_EQ(*info.ItemCompressed(i), e.size);
    }
    if (e.method == 8) {
      EXPECT_LT(*info.ItemCompressed(i), 100u);
    }
    EXPECT_EQ(*info.ItemFileComment(i), e.comment);
    EXPECT_EQ(*info.ItemDate(i), "2021-03-04");
    EXPECT_EQ(*info.ItemTime(i), "05:06:08");
  }
  // Directories are entries too, and their stored names end in a slash.
  EXPECT_GE(IndexOf(info, "docs/sub/"), 0);
}

// Entries are addressed by position here, since the name can't tell them apart. The sizes, 5 for
// "first" and 3 for "2nd", and the differing checksums show that each entry keeps its own data.
TEST_F(ZipInfoTest, ListsBothEntriesOfADuplicatedNameWithTheirOwnData) {
  WriteWithZipfile("dupe.zip", "[('same.txt', b'first'), ('other', b''), ('same.txt', b'2nd')]");
  ZipInfo info(drives_);
  info.SetZipFile(Dos("dupe.zip"));
  ASSERT_EQ(info.LastError(), "");
  ASSERT_EQ(info.ItemCount(), 3);
  EXPECT_EQ(*info.ItemFileName(0), "same.txt");
  EXPECT_EQ(*info.ItemFileName(2), "same.txt");
  EXPECT_EQ(*info.ItemUncompressed(0), 5u);
  EXPECT_EQ(*info.ItemUncompressed(2), 3u);
  EXPECT_NE(*info.ItemCRC(0), *info.ItemCRC(2));
}

// libzip turns the stored words into a time_t as local time; the words shown must be the
// stored ones even where that time_t cannot give them back.
TEST_F(ZipInfoTest, ShowsTheStoredDosDateAndTimeWhereLocalTimeCannotGiveThemBack) {
  // The rule puts the zone one hour ahead of UTC, with summer time from the last Sunday of March
  // to the last Sunday of October. It has to be in force before the archive is read, because that
  // is when stored words become local time.
  TimeZone central("CET-1CEST,M3.5.0,M10.5.0/3");  // clocks go from 02:00 to 03:00 on 28 Mar 2021
  struct Case {
    const char* dateTime;  // Python tuple
    const char* date;
    const char* time;
  } cases[] = {
      {.dateTime = "(2021, 3, 28, 2, 30, 0)",
       .date = "2021-03-28",
       .time = "02:30:00"},  // inside the spring-forward gap
      {.dateTime = "(2021, 3, 28, 3, 30, 0)",
       .date = "2021-03-28",
       .time = "03:30:00"},  // the same instant, stored apart
      {.dateTime = "(2021, 10, 31, 2, 30, 0)",
       .date = "2021-10-31",
       .time = "02:30:00"},  // happens twice
      {.dateTime = "(2000, 0, 15, 25, 61, 62)",
       .date = "2000-00-15",
       .time = "25:61:62"},  // out-of-range fields
      {.dateTime = "(1980, 1, 1, 0, 0, 0)", .date = "1980-01-01", .time = "00:00:00"},
      {.dateTime = "(2107, 12, 31, 23, 59, 58)",
       .date = "2107-12-31",
       .time = "23:59:58"},  // the last DOS stamp
  };
  std::string entries = "[";
  // Each name is built from the expected date and time, so the first is "2021-03-28 02:30:00".
  // Python accepts the comma left after the last pair. Entries are written in table order, which
  // lets entry i be compared with cases[i].
  for (const auto& c : cases)
    entries += "(ZipInfo('" + std::string(c.date) + " " + c.time + "', " + c.dateTime + "), b'x'),";
  WriteWithZipfile("times.zip", entries + "]");

  ZipInfo info(drives_);
  info.SetZipFile(Dos("times.zip"));
  // The loop uses the entry number as an index into cases, so a differing count must stop the test
  // first.
  ASSERT_EQ(info.ItemCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < info.ItemCount(); ++i) {
    SCOPED_TRACE(cases[i].dateTime);
    EXPECT_EQ(*info.ItemDate(i), cases[i].date);
    EXPECT_EQ(*info.ItemTime(i), cases[i].time);
  }
}

// Such an archive still has its end record, which sets it apart from the file of zero bytes that a
// later test expects to be refused.
TEST_F(ZipInfoTest, AnArchiveWithoutEntriesIsReadWithoutError) {
  WriteWithZipfile("none.zip", "[]");
  ZipInfo info(drives_);
  info.SetZipFile(Dos("none.zip"));
  EXPECT_EQ(info.LastError(), "");
  EXPECT_EQ(info.ItemCount(), 0);
  EXPECT_FALSE(info.ItemFileName(0));
}

TEST_F(ZipInfoTest, FilesThatAreNoReadableArchiveGiveNoEntriesAndAnErrorNamingThem) {
  WriteWithZipfile("good.zip", "[('a.txt', b'a' * 1000), ('b.txt', b'b' * 1000)]");
  std::string bytes(fs::file_size(Host("good.zip")), '\0');
  std::ifstream(Host("good.zip"), std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::create_directory(Host("folder.zip"));
  scratch_.Write("empty.zip", "");
  scratch_.Write("notes.zip", "just some text, no archive\r\n");
  // The directory of a ZIP file stands at its end. With two stored entries of 1000 bytes, the
  // first two thirds stop inside the second entry's data, so no directory is left.
  scratch_.Write("truncated.zip", bytes.substr(0, bytes.size() * 2 / 3));
  // The second half keeps the directory and the end record, but the offsets in them still count
  // from the start of the whole file.
  scratch_.Write("headless.zip",
                 bytes.substr(bytes.size() / 2));  // no entries before its directory

  for (const char* dosPath :
       {"T:\\missing.zip", "T:\\folder.zip", "T:\\empty.zip", "T:\\notes.zip", "T:\\truncated.zip",
        "T:\\headless.zip", "Q:\\unknown-drive.zip", ""}) {
    SCOPED_TRACE(dosPath);
    ZipInfo info(drives_);
    info.SetZipFile(dosPath);
    EXPECT_EQ(info.ItemCount(), 0);
    EXPECT_NE(info.LastError(), "");
    EXPECT_NE(info.LastError().find(dosPath), std::string::npos) << info.LastError();
    auto name = info.ItemFileName(0);
    EXPECT_FALSE(name);
    EXPECT_NE(name.error(), "");
  }
}

TEST_F(ZipInfoTest, EntryNumbersOutsideTheArchiveAreErrorsForEveryProperty) {
  WriteWithZipfile("two.zip", "[('a', b'1'), ('b', b'22')]");
  ZipInfo info(drives_);
  info.SetZipFile(Dos("two.zip"));
  ASSERT_EQ(info.ItemCount(), 2);
  EXPECT_EQ(*info.ItemFileName(1), "b");
  // With two entries, 2 is the first number past the end and -1 the last before the start; the
  // extreme values would show up index arithmetic that overflows.
  for (int index : {-1, 2, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    std::vector<std::string> errors = {
        info.ItemFileName(index).error(),   info.ItemCRC(index).error(),
        info.ItemCompressed(index).error(), info.ItemUncompressed(index).error(),
        info.ItemMethod(index).error(),     info.ItemDate(index).error(),
        info.ItemTime(index).error(),       info.ItemFileComment(index).error(),
    };
    for (const auto& error : errors)
      EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
}

TEST_F(ZipInfoTest, NamingAnotherArchiveForgetsTheOneBefore) {
  WriteWithZipfile("two.zip", "[('a', b'1'), ('b', b'22')]");
  ZipInfo info(drives_);
  EXPECT_EQ(info.ItemCount(), 0);  // nothing named yet
  EXPECT_FALSE(info.ItemFileName(0));

  info.SetZipFile(Dos("two.zip"));
  ASSERT_EQ(info.ItemCount(), 2);
  info.SetZipFile(Dos("gone.zip"));
  // The new name is kept even though nothing could be read from it.
  EXPECT_EQ(info.ZipFile(), Dos("gone.zip"));
  EXPECT_EQ(info.ItemCount(), 0);
  EXPECT_FALSE(info.ItemFileName(0));  // the old archive's entries are not served
  // A good archive after a failed one must clear the error and list its entries again.
  info.SetZipFile(Dos("two.zip"));
  EXPECT_EQ(info.LastError(), "");
  EXPECT_EQ(info.ItemCount(), 2);
}

}  // namespace
}  // namespace bakrun::components
