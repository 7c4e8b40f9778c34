// Running PKZIP.EXE again on an archive: what is replaced, what is kept, -u, -f and -d.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include <chrono>
#include <set>

#include "pkzip_fixture.h"
#include "support/local_time.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Looks for the name as a progress line prints it, as in "Updating: resized.txt  Deflating". The
// ": " before and the two spaces after make it match whole names: "link" is not found in a line
// about "becomes-link".
bool Mentions(const std::string& output, const std::string& name) {
  return output.find(": " + name + "  ") != std::string::npos;
}

TEST_F(PkzipTest, ReRunReplacesChangedEntriesAndKeepsUnchangedOnes) {
  temp.Write("tree/same-size.txt", CompressibleText(9000, 1));
  temp.Write("tree/resized.txt", CompressibleText(9000, 2));
  temp.Write("tree/untouched.txt", CompressibleText(9000, 3));
  temp.Write("tree/sub/deep.txt", CompressibleText(9000, 4));
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);

  // Same size and time, other bytes: only the CRC can tell.
  auto time = fs::last_write_time(Host("tree/same-size.txt"));
  // Seed 11 instead of 1 gives other text of the same 9000 bytes.
  std::string sameSize = CompressibleText(9000, 11);
  temp.Write("tree/same-size.txt", sameSize);
  // Writing the file moved its time, so the old one is put back; otherwise the time alone would
  // give the change away.
  fs::last_write_time(Host("tree/same-size.txt"), time);
  std::string resized = CompressibleText(12000, 12);
  temp.Write("tree/resized.txt", resized);
  temp.Write("tree/added.txt", "new file\r\n");

  ProgramRun run = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Updating: same-size.txt  Deflating"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Updating: resized.txt  Deflating"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  Adding: added.txt  "), std::string::npos) << run.out;
  EXPECT_FALSE(Mentions(run.out, "untouched.txt")) << run.out;
  EXPECT_FALSE(Mentions(run.out, "sub/deep.txt")) << run.out;

  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip"), &report)) << report;
  // The four files of the first run and added.txt; a replaced entry that was also kept in its old
  // form would not show here by name, so the contents are read back below.
  EXPECT_EQ(ZipEntries(Host("OUT.zip")).size(), 5u);
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "same-size.txt"), sameSize);
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "resized.txt"), resized);
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "untouched.txt"), temp.Read("tree/untouched.txt"));
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "sub/deep.txt"), temp.Read("tree/sub/deep.txt"));
}

TEST_F(PkzipTest, UnchangedReRunLeavesTheArchiveFileAsItWas) {
  WriteTree();
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree")}).status, 0);
  auto old = fs::file_time_type::clock::now() - 1h;
  // Set an hour back, so that a rewrite during the second run could not end up with the same time
  // by chance.
  fs::last_write_time(Host("OUT.zip"), old);
  std::string bytes = temp.Read("OUT.zip");
  struct stat before {};
  ASSERT_EQ(::stat(Host("OUT.zip").c_str(), &before), 0);

  ProgramRun run = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Adding:"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Updating:"), std::string::npos) << run.out;
  struct stat after {};
  ASSERT_EQ(::stat(Host("OUT.zip").c_str(), &after), 0);
  // An archive written to a new file and renamed over the old one would have another inode, even
  // with equal bytes.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::last_write_time(Host("OUT.zip")), old);
  // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would print both binary archives on
  // failure.
  EXPECT_TRUE(temp.Read("OUT.zip") == bytes);
}

// A link is compared as a link: an unchanged one is kept, a new target is stored again
// (also one of the same length and time), and a file that became a link (or back) too.
TEST_F(PkzipTest, ReRunStoresALinkAgainWhenItsTargetOrKindChanged) {
  temp.Write("tree/file.txt", "file\r\n");
  temp.Write("tree/becomes-link", "a file first\r\n");
  // The target does not exist, so this link can only be stored by reading the link itself, not by
  // opening what it names.
  fs::create_symlink("target-one", Host("tree/link"));
  fs::create_symlink("file.txt", Host("tree/becomes-file"));
  ASSERT_EQ(Pkzip({"-p", Dos("OUT.zip"), Dos("tree")}).status, 0);

  ProgramRun same = Pkzip({"-p", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out.find("Updating:"), std::string::npos) << same.out;

  // Same length, same time: only the content (the target path) tells.
  struct timespec times[2]{};
  struct stat old {};
  // lstat, and AT_SYMLINK_NOFOLLOW further down, act on the link itself; following it would fail,
  // as its target is missing.
  ASSERT_EQ(::lstat(Host("tree/link").c_str(), &old), 0);
  times[0] = old.st_atim;
  times[1] = old.st_mtim;
  fs::remove(Host("tree/link"));
  // "target-one" and "target-two" are both 10 bytes long, so the size gives no hint of the change.
  fs::create_symlink("target-two", Host("tree/link"));
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("tree/link").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  fs::remove(Host("tree/becomes-link"));
  fs::create_symlink("file.txt", Host("tree/becomes-link"));
  fs::remove(Host("tree/becomes-file"));
  temp.Write("tree/becomes-file", "now a file\r\n");

  ProgramRun changed = Pkzip({"-p", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_TRUE(Mentions(changed.out, "link")) << changed.out;
  // Two links point to file.txt, but the file itself did not change and must not be stored again.
  EXPECT_FALSE(Mentions(changed.out, "file.txt")) << changed.out;
  // The data of a link's entry are its target path, which unzip -p prints like any content.
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "link"), "target-two");
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "becomes-link"), "file.txt");
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "becomes-file"), "now a file\r\n");
  ProgramRun info = RunProgram({.argv = {"zipinfo", Host("OUT.zip").string()}});
  for (const std::string& line : Lines(info.out)) {
    // The space before the name ties the match to the whole name column; the first letter of the
    // line is then the entry's type, "l" for a link and "-" for a file.
    if (line.ends_with(" becomes-link")) {
      EXPECT_TRUE(line.starts_with("lrwx")) << line;
    }
    if (line.ends_with(" becomes-file")) {
      EXPECT_TRUE(line.starts_with("-rw")) << line;
    }
  }
}

// A ZIP file of stored entries, names and data as given, made by Unix.
std::string StoredArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Two buffers grow side by side: bytes takes the local headers with their data, directory the
  // central records. The directory can only be appended after the last entry, as it has to follow
  // all the data.
  std::string bytes, directory;
  // Writes the low width bytes of value, lowest first, as ZIP wants them: 0x04034b50 in 4 bytes
  // becomes 50 4B 03 04, which starts with "PK".
  auto put = [](std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  for (const auto& [name, data] : entries) {
    std::uint32_t crc = 0xFFFFFFFF;  // CRC-32, bit by bit: the data are a few bytes
    for (unsigned char byte : data) {
      crc ^= byte;
      // 0u - (crc & 1u) is a mask: all ones when the low bit is set, so the polynomial is applied,
      // and zero otherwise, so crc is just shifted.
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // Taken before the local header is written, because the central record must point to the start
    // of that header.
    const std::size_t offset = bytes.size();
    // The local header: signature, version needed 2.0, no flags, method 0 (stored), time 0, date,
    // CRC, both sizes, name length and no extra field. The date 0x21 is 1 << 5 | 1, month 1 and
    // day 1 of year 0, so 1980-01-01. A stored entry has the same compressed and uncompressed
    // size.
    put(bytes, 0x04034b50, 4), put(bytes, 20, 2), put(bytes, 0, 2), put(bytes, 0, 2);
    put(bytes, 0, 2), put(bytes, 0x21, 2), put(bytes, crc, 4), put(bytes, data.size(), 4);
    put(bytes, data.size(), 4), put(bytes, name.size(), 2), put(bytes, 0, 2);
    bytes += name + data;
    // The central record repeats those fields and must agree with them. The high byte 3 of 0x031e
    // says made by Unix, which gives meaning to the mode 0100644 (a regular file, rw-r--r--) in
    // the upper 16 bits of the external attributes.
    put(directory, 0x02014b50, 4), put(directory, 0x031e, 2), put(directory, 20, 2);
    put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0x21, 2);
    put(directory, crc, 4), put(directory, data.size(), 4), put(directory, data.size(), 4);
    put(directory, name.size(), 2), put(directory, 0, 2), put(directory, 0, 2);
    put(directory, 0, 2), put(directory, 0, 2), put(directory, 0100644u << 16, 4);
    put(directory, offset, 4);
    directory += name;
  }
  // The directory's offset for the end record, so it is read before the directory is appended.
  const std::size_t start = bytes.size();
  bytes += directory;
  // The end record: disk numbers 0, the entry count twice (on this disk and in total), the
  // directory's size and offset, and an empty comment.
  put(bytes, 0x06054b50, 4), put(bytes, 0, 2), put(bytes, 0, 2), put(bytes, entries.size(), 2);
  put(bytes, entries.size(), 2), put(bytes, directory.size(), 4), put(bytes, start, 4);
  put(bytes, 0, 2);
  return bytes;
}

// Searches on from one byte after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// libzip reads a NUL byte of a stored name as a space and wrote it back so on every
// update ("te\0t" became "te t"): the names an update leaves alone stay byte for byte,
// in the central directory and in the local header, whether files are added or entries
// deleted.
TEST_F(PkzipTest, AnUpdateKeepsStoredNamesByteForByte) {
  // The lengths are given because a string built from a plain literal would end at the first NUL,
  // leaving "te" and "a".
  const std::string withNul("te\0t", 4), twoNuls("a\0b\0c", 5);
  temp.Write("OUT.zip",
             StoredArchive({{withNul, "nul\n"}, {"plain.txt", "plain\n"}, {twoNuls, "two\n"}}));
  ASSERT_TRUE(UnzipTestPasses(Host("OUT.zip")));
  temp.Write("tree/added.txt", "added\r\n");
  ProgramRun add = Pkzip({"", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(add.status, 0) << add.err;
  ProgramRun removed = Pkzip({"-d", Dos("OUT.zip"), "plain.txt"});
  ASSERT_EQ(removed.status, 0) << removed.err;

  std::string bytes = temp.Read("OUT.zip");
  // Counted in the raw file, as a tool that lists names may show a NUL differently. One entry has
  // its name once in the local header and once in the central directory, hence 2; the data hold
  // neither name.
  EXPECT_EQ(Occurrences(bytes, withNul), 2u);
  EXPECT_EQ(Occurrences(bytes, twoNuls), 2u);
  EXPECT_EQ(Occurrences(bytes, "te t"), 0u);
  EXPECT_EQ(Occurrences(bytes, "a b c"), 0u);
  EXPECT_EQ(Occurrences(bytes, "plain.txt"), 0u);
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "added.txt"), "added\r\n");
  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip"), &report)) << report;
}

TEST_F(PkzipTest, EntryNamedInOtherCaseIsReplacedNotDoubled) {
  temp.Write("old/TOP.TXT", "old content\r\n");
  // Run inside old, so the entry is called "TOP.TXT" with no directory before it and differs from
  // top.txt by letter case alone.
  ASSERT_EQ(RunProgram({.argv = {"zip", "-q", Host("OUT.zip").string(), "TOP.TXT"},
                        .workingDirectory = Host("old")})
                .status,
            0);
  temp.Write("tree/top.txt", "new content\r\n");

  ProgramRun run = Pkzip({"-p", Dos("OUT.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(run.status, 0) << run.err;
  auto entries = ZipEntries(Host("OUT.zip"));
  ASSERT_EQ(entries.size(), 1u);
  // The entry that remains carries the name as the file on disk spells it, not as the archive had
  // it.
  EXPECT_EQ(entries.begin()->first, "top.txt");
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "top.txt"), "new content\r\n");
}

TEST_F(PkzipTest, UpdateAddsAndReplacesNewerFreshenOnlyReplacesNewer) {
  auto then = fs::file_time_type::clock::now() - 2h;
  temp.Write("tree/newer.txt", "first\r\n");
  temp.Write("tree/older.txt", "first\r\n");
  fs::last_write_time(Host("tree/newer.txt"), then);
  fs::last_write_time(Host("tree/older.txt"), then);
  ASSERT_EQ(Pkzip({"-p", Dos("OUT.zip"), Dos("tree")}).status, 0);

  temp.Write("tree/newer.txt", "second\r\n");
  // Ten seconds are well above the two-second steps of DOS times, so rounding cannot hide the
  // difference. Both files get new content, which leaves age as the only thing that tells them
  // apart.
  fs::last_write_time(Host("tree/newer.txt"), then + 10s);
  temp.Write("tree/older.txt", "second\r\n");
  fs::last_write_time(Host("tree/older.txt"), then - 10s);
  temp.Write("tree/new.txt", "new\r\n");

  // Freshen has to run before update: update adds new.txt, and its absence could no longer be
  // checked.
  ProgramRun freshen = Pkzip({"-f", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(freshen.status, 0) << freshen.err;
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "newer.txt"), "second\r\n");
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "older.txt"), "first\r\n");
  EXPECT_EQ(ZipEntries(Host("OUT.zip")).count("new.txt"), 0u);

  ProgramRun update = Pkzip({"-u", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "new.txt"), "new\r\n");
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "older.txt"), "first\r\n");
  // Freshen has already stored this version, so the file is no longer newer than its entry.
  EXPECT_FALSE(Mentions(update.out, "newer.txt")) << update.out;

  // Plain add compares content, not age: the older file differs and replaces its entry.
  ASSERT_EQ(Pkzip({"", Dos("OUT.zip"), Dos("tree")}).status, 0);
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "older.txt"), "second\r\n");
}

TEST_F(PkzipTest, DeleteRemovesTheMatchingEntries) {
  WriteTree();
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree")}).status, 0);

  // The second pattern removes "Sub/Deeper/leaf.txt", though it is written in small letters and
  // with backslashes: neither counts in the match.
  ProgramRun run = Pkzip({"-d", Dos("OUT.zip"), "*.bin", "sub\\deeper\\*.*"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Deleting: random.bin"), std::string::npos) << run.out;
  std::set<std::string> names;
  for (const auto& [name, entry] : ZipEntries(Host("OUT.zip"))) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"top.txt", "empty.dat", "name with spaces.txt",
                                          "Grüße café.txt", "Sub/inner.txt", "Sub/notes.TXT"}));
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip")));

  ProgramRun nothing = Pkzip({"-d", Dos("OUT.zip"), "*.xyz"});
  // A delete that matches no entry is reported with status 12 instead of passing as success.
  EXPECT_EQ(nothing.status, 12);
  EXPECT_NE(nothing.err.find("Nothing to do!"), std::string::npos) << nothing.err;

  // No directory in the pattern, yet it takes the entries below Sub as well; otherwise the archive
  // would still hold some and exist.
  ASSERT_EQ(Pkzip({"-d", Dos("OUT.zip"), "*.*"}).status, 0);
  EXPECT_FALSE(fs::exists(Host("OUT.zip")));  // no entries left: no archive
}

// Times outside the DOS range are stored at its nearer end, and the next run sees them as
// unchanged; libzip alone stored 2150 as 2022, 2108 as 1980 and 1975-06-01 as 1980-06-01.
TEST_F(PkzipTest, TimesOutsideTheDosRangeAreClampedAndNotStoredAgain) {
  struct Dated {
    const char* file;
    int year, month, day;
    const char* stored;  // zipinfo -T: yyyymmdd.hhmmss
  };
  // A DOS date has 7 bits for the years since 1980, so it ends in 2107, and counts seconds in
  // twos, so a day ends at 23:59:58. Without clamping, 2150 is 170 years on, and 170 - 128 = 42
  // gives 2022; 2108 is 128 years on and wraps to 1980.
  const Dated dated[] = {
      {.file = "y2150.txt", .year = 2150, .month = 6, .day = 15, .stored = "21071231.235958"},
      {.file = "y2108.txt", .year = 2108, .month = 1, .day = 1, .stored = "21071231.235958"},
      {.file = "y1975.txt", .year = 1975, .month = 6, .day = 1, .stored = "19800101.000000"},
  };
  for (const Dated& d : dated) {
    temp.Write(std::string("tree/") + d.file, d.file);
    // Local time, because a DOS time has no zone and is read as local.
    const std::time_t local = ToLocalTime({d.year, d.month, d.day});
    struct timespec times[2] = {{local, 0}, {local, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(std::string("tree/") + d.file).c_str(), times, 0), 0);
  }
  ASSERT_EQ(Pkzip({"-p", Dos("OUT.zip"), Dos("tree")}).status, 0);
  ProgramRun info = RunProgram({.argv = {"zipinfo", "-T", Host("OUT.zip").string()}});
  for (const Dated& d : dated) {
    // Without this flag a file missing from the listing would pass, as no line would be checked.
    bool found = false;
    for (const std::string& l : Lines(info.out)) {
      // The name ends the line after other columns, so a line that fits is longer than the name.
      if (l.size() > std::strlen(d.file) && l.ends_with(d.file)) {
        found = true;
        EXPECT_NE(l.find(d.stored), std::string::npos) << l;
      }
    }
    EXPECT_TRUE(found) << d.file << "\n" << info.out;
  }
  std::string bytes = temp.Read("OUT.zip");
  ProgramRun again = Pkzip({"-p", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(again.status, 0) << again.err;
  // The file still has its real time, 2150 for one, while the entry has the clamped one. The run
  // must clamp before it compares, or the two would differ on every run and the files be stored
  // again.
  EXPECT_EQ(again.out.find("Updating:"), std::string::npos) << again.out;
  EXPECT_TRUE(temp.Read("OUT.zip") == bytes);
}

}  // namespace
}  // namespace bakrun::testing
