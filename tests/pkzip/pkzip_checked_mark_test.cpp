// The checked mark and the files it lets a re-run keep without reading them: the mark
// counts only on the archive file it was left on, as it was; a file counts as settled only
// when neither it nor a directory on its way into the tree changed since; and a re-run
// stores again every file that changed, whatever its size and time say.

#include "pkzip/archive/checked_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "pkzip/archive/archive.h"
#include "pkzip/archive/central_names.h"
#include "pkzip/scan/file_patterns.h"
#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pkzip::CheckedMark;

std::optional<CheckedMark> MarkOn(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto mark = pkzip::ReadCheckedMark(fd);
  ::close(fd);
  return mark;
}

bool LeaveMark(const fs::path& path, const CheckedMark& mark) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool left = pkzip::LeaveCheckedMark(fd, mark);
  ::close(fd);
  return left;
}

// Written in place: the file keeps its inode, as an editor that saves in place does.
void Append(const fs::path& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Whether the file system below the temporary directory keeps marks and change times.
bool MarksWork(const TempDir& temp) {
  temp.Write("probe", "x");
  auto directory = pkzip::HostDirectory::Open(temp.path().string());
  return directory && directory->Facts().changesTracked &&
         LeaveMark(temp.path() / "probe", {pkzip::NowNs(), 1});
}

TEST(CheckedMarkTest, CountsOnlyOnTheFileAsItWasLeftOn) {
  TempDir temp;
  if (!MarksWork(temp)) GTEST_SKIP() << "no extended attributes or change times here";
  const CheckedMark mark{pkzip::NowNs() - 1'000'000, 42};
  const std::map<std::string, std::function<void(const fs::path&)>> changes = {
      {"nothing", [](const fs::path&) {}},
      {"a byte appended", [](const fs::path& p) { Append(p, "x"); }},
      {"the time set",
       [](const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) - 1h); }},
      {"another file renamed over it (same bytes and time, the mark copied along)",
       [](const fs::path& p) {
         fs::path other = p;
         other += ".new";
         fs::copy_file(p, other);
         fs::last_write_time(other, fs::last_write_time(p));
         int from = ::open(p.c_str(), O_RDONLY);
         char value[64];
         ssize_t n = ::fgetxattr(from, "user.bakrun.checked", value, sizeof value);
         ::close(from);
         ASSERT_GT(n, 0);
         int to = ::open(other.c_str(), O_RDONLY);
         ASSERT_EQ(::fsetxattr(to, "user.bakrun.checked", value, static_cast<size_t>(n), 0), 0);
         ::close(to);
         fs::rename(other, p);
       }},
  };
  for (const auto& [change, apply] : changes) {
    SCOPED_TRACE(change);
    fs::path file = temp.Write("archive-" + std::to_string(std::hash<std::string>{}(change)),
                               "PK archive bytes");
    ASSERT_TRUE(LeaveMark(file, mark));
    apply(file);
    auto found = MarkOn(file);
    if (change == "nothing") {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, mark);
    } else {
      EXPECT_FALSE(found.has_value());
    }
  }

  // A mark from the future (a clock set back since, or one made up) never counts.
  fs::path file = temp.Write("future.zip", "PK");
  ASSERT_TRUE(LeaveMark(file, {pkzip::NowNs() + 3'600'000'000'000, 42}));
  EXPECT_FALSE(MarkOn(file).has_value());
}

// Marks every file settled or not, by its stored name; the tree taken on several threads
// when it has `takenInParallelFrom` files or more.
std::map<std::string, bool> SettledFiles(const TempDir& temp, std::optional<std::int64_t> before,
                                         std::size_t takenInParallelFrom) {
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  pkzip::ScanRequest request{.filePatterns = {"C:\\tree\\*.*"},
                             .storePaths = true,
                             .recurse = true,
                             .archive = std::nullopt,
                             .settledBeforeNs = before,
                             .filesTakenInParallel = takenInParallelFrom};
  pkzip::ScanResult scan = pkzip::ExpandFilePatterns(drives, request);
  std::map<std::string, bool> settled;
  for (const pkzip::FoundFile& file : scan.files) settled[scan.EntryName(file)] = file.settled;
  return settled;
}

TEST(SettledFilesTest, AFileOrADirectoryOnItsWayChangedSinceIsNotSettled) {
  TempDir temp;
  if (!MarksWork(temp)) GTEST_SKIP() << "no extended attributes or change times here";
  temp.Write("tree/top.txt", "top");
  temp.Write("tree/keep/old.txt", "old");
  temp.Write("tree/keep/deep/old.txt", "old");
  temp.Write("tree/keep/appended.txt", "old");
  temp.Write("tree/keep/chmod.txt", "old");
  temp.Write("tree/landing/here.txt", "old");
  temp.Write("outside/moved/x.txt", "old");
  temp.Write("outside/moved/inner/y.txt", "old");
  // File times come from a clock that lags the realtime clock by up to a tick.
  std::this_thread::sleep_for(50ms);
  const std::int64_t mark = pkzip::NowNs();
  std::this_thread::sleep_for(50ms);
  Append(temp.path() / "tree/keep/appended.txt", "new");
  fs::permissions(temp.path() / "tree/keep/chmod.txt", fs::perms::owner_read);
  // A file coming and going in the file pattern's own directory leaves the rest settled.
  temp.Write("tree/added.txt", "new");
  temp.Write("tree/copied-in-and-deleted.zip", "PK");
  fs::remove(temp.path() / "tree/copied-in-and-deleted.zip");
  // Moved in with their directory: the files themselves are as old as the others.
  fs::rename(temp.path() / "outside/moved", temp.path() / "tree/landing/moved");

  const std::map<std::string, bool> expected = {
      {"top.txt", true},
      {"added.txt", false},
      {"keep/old.txt", true},
      {"keep/deep/old.txt", true},
      {"keep/appended.txt", false},
      {"keep/chmod.txt", false},
      {"landing/here.txt", false},  // its directory took a new entry
      {"landing/moved/x.txt", false},
      {"landing/moved/inner/y.txt", false},
  };
  std::map<std::string, bool> none = expected;
  for (auto& [name, settled] : none) settled = false;
  for (const std::size_t takenInParallelFrom : {std::size_t{0}, SIZE_MAX}) {
    EXPECT_EQ(SettledFiles(temp, mark, takenInParallelFrom), expected) << takenInParallelFrom;
    EXPECT_EQ(SettledFiles(temp, std::nullopt, takenInParallelFrom), none) << takenInParallelFrom;
  }
}

TEST_F(PkzipTest, CleanRunsLeaveAMarkAndOthersLeaveNone) {
  if (!MarksWork(temp)) GTEST_SKIP() << "no extended attributes or change times here";
  WriteTree();
  const std::int64_t before = pkzip::NowNs();
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
  auto first = MarkOn(Host("OUT.zip"));
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(first->scanStartNs, before);

  // Nothing changed: the file stays as it was and the mark is renewed.
  std::string bytes = temp.Read("OUT.zip");
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
  auto renewed = MarkOn(Host("OUT.zip"));
  ASSERT_TRUE(renewed.has_value());
  EXPECT_GT(renewed->scanStartNs, first->scanStartNs);
  EXPECT_EQ(renewed->coverage, first->coverage);
  EXPECT_TRUE(temp.Read("OUT.zip") == bytes);

  // Another file pattern over the same archive covers other files: its own mark.
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.txt")}).status, 0);
  auto other = MarkOn(Host("OUT.zip"));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->coverage, first->coverage);

  // A run that met a problem, and runs that compare times only, leave none.
  temp.Write("tree/new.txt", "new");
  temp.Write("tree/Sub/back\\slash", "has no DOS name");
  EXPECT_NE(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
  EXPECT_FALSE(MarkOn(Host("OUT.zip")).has_value());
  fs::remove(Host("tree/Sub/back\\slash"));
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
  ASSERT_TRUE(MarkOn(Host("OUT.zip")).has_value());
  temp.Write("tree/newer.txt", "newer");
  ASSERT_EQ(Pkzip({"-ur", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
  EXPECT_FALSE(MarkOn(Host("OUT.zip")).has_value());
}

// Files older than the mark's margin, so that the re-run trusts what has not changed; the
// ones that did change, without their size or time showing it, must be stored again.
TEST_F(PkzipTest, ReRunAfterAMarkStoresEveryChangedFile) {
  if (!MarksWork(temp)) GTEST_SKIP() << "no extended attributes or change times here";
  const fs::file_time_type time = fs::file_time_type::clock::now() - 24h;
  auto write = [&](const std::string& name, const std::string& bytes) {
    temp.Write(name, bytes);
    fs::last_write_time(Host(name), time);
  };
  write("tree/same.txt", CompressibleText(5000, 1));
  write("tree/kept.txt", CompressibleText(5000, 2));
  write("tree/sub/deeper/x.txt", CompressibleText(5000, 3));
  write("tree/sub/kept.txt", CompressibleText(5000, 4));
  write("outside/sub/deeper/x.txt", CompressibleText(5000, 5));  // x.txt's size and time
  write("outside/sub/kept.txt", CompressibleText(5000, 4));
  std::this_thread::sleep_for(std::chrono::nanoseconds(pkzip::kSettleMarginNs) + 200ms);
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
  ASSERT_TRUE(MarkOn(Host("OUT.zip")).has_value());

  // Other bytes of the same size, the time put back.
  const std::string same = CompressibleText(5000, 11);
  write("tree/same.txt", same);
  // A directory swapped for another whose files have the old ones' names, sizes and times:
  // the move changes the directory moved, not those below it.
  fs::rename(Host("tree/sub"), Host("gone"));
  fs::rename(Host("outside/sub"), Host("tree/sub"));

  ProgramRun run = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Updating: same.txt  "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Updating: sub/deeper/x.txt  "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("kept.txt"), std::string::npos) << run.out;
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "same.txt"), same);
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "sub/deeper/x.txt"), temp.Read("tree/sub/deeper/x.txt"));
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "kept.txt"), temp.Read("tree/kept.txt"));
}

// After a checked run PKZIP plans from its own reading of the central directory, which
// takes only archives laid out as libzip writes them; any other archive with a mark that
// counts goes to libzip and is kept as it is just the same.
TEST_F(PkzipTest, AnArchiveTheShortReaderLeavesIsPlannedByLibzip) {
  if (!MarksWork(temp)) GTEST_SKIP() << "no extended attributes or change times here";
  WriteTree();
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
  auto mark = MarkOn(Host("OUT.zip"));
  ASSERT_TRUE(mark.has_value());
  // A second end record in the comment (on a line of its own above the directory's
  // record, which stays the last line), written as bytes since libzip refuses such a
  // comment; then the mark bound to the file again.
  std::string bytes = temp.Read("OUT.zip");
  const std::size_t end = bytes.rfind(std::string("PK\5\6", 4));
  ASSERT_NE(end, std::string::npos);
  const char kAdded[] = "PK\5\6 looks like an end record\n";
  const std::string added(kAdded, sizeof kAdded - 1);
  const std::size_t length = static_cast<unsigned char>(bytes[end + 20]) +
                             256u * static_cast<unsigned char>(bytes[end + 21]);
  ASSERT_EQ(end + 22 + length, bytes.size());
  bytes[end + 20] = static_cast<char>((length + added.size()) & 0xFF);
  bytes[end + 21] = static_cast<char>((length + added.size()) >> 8);
  bytes.insert(end + 22, added);
  temp.Write("OUT.zip", bytes);
  ASSERT_TRUE(LeaveMark(Host("OUT.zip"), *mark));
  int fd = ::open(Host("OUT.zip").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(pkzip::ReadCentralDirectory(fd).has_value());
  ::close(fd);

  const std::string before = temp.Read("OUT.zip");
  ProgramRun unchanged = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(unchanged.status, 0) << unchanged.err;
  EXPECT_EQ(unchanged.out.find("Adding:"), std::string::npos) << unchanged.out;
  EXPECT_EQ(unchanged.out.find("Updating:"), std::string::npos) << unchanged.out;
  EXPECT_TRUE(temp.Read("OUT.zip") == before);

  temp.Write("tree/top.txt", "changed since");
  ProgramRun changed = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_NE(changed.out.find("Updating: top.txt  "), std::string::npos) << changed.out;
  // Read with libzip: Info-ZIP's unzip takes the record in the comment for the real one.
  auto archive = pkzip::Archive::OpenForReading(Host("OUT.zip"));
  ASSERT_TRUE(archive) << archive.error();
  std::string read;
  for (const pkzip::StoredEntry& entry : archive->Entries()) {
    if (entry.name != "top.txt") continue;
    ASSERT_TRUE(archive->ReadData(entry, [&](const char* data, std::size_t count) {
      read.append(data, count);
      return platform::Status::Ok();
    }));
  }
  EXPECT_EQ(read, "changed since");
}

}  // namespace
}  // namespace bakrun::testing
