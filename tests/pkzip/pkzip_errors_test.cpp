// PKZIP.EXE's failures: a non-zero status, a message naming what failed, and never a
// broken or partial archive in place of the old one.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// An archive of one stored entry "a.txt" ("hello\n") whose sizes are in its ZIP64 extra
// fields, as given: all ones is what a broken or hostile writer leaves there.
std::string Zip64Archive(std::uint64_t size, std::uint64_t compressedSize) {
  std::string bytes;
  auto put = [&bytes](std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const std::string name = "a.txt", data = "hello\n";
  const std::uint32_t crc = 0x363A3020;
  auto extra = [&] { put(1, 2), put(16, 2), put(size, 8), put(compressedSize, 8); };
  put(0x04034b50, 4), put(45, 2), put(0, 2), put(0, 2), put(0, 2), put(0x21, 2), put(crc, 4);
  put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(name.size(), 2), put(20, 2);
  bytes += name;
  extra();
  bytes += data;
  const std::size_t directory = bytes.size();
  put(0x02014b50, 4), put(0x031e, 2), put(45, 2), put(0, 2), put(0, 2), put(0, 2), put(0x21, 2);
  put(crc, 4), put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(name.size(), 2), put(20, 2);
  put(0, 2), put(0, 2), put(0, 2), put(0100644u << 16, 4), put(0, 4);
  bytes += name;
  extra();
  const std::size_t directorySize = bytes.size() - directory;
  put(0x06054b50, 4), put(0, 2), put(0, 2), put(1, 2), put(1, 2), put(directorySize, 4);
  put(directory, 4), put(0, 2);
  return bytes;
}

struct ErrorCase {
  const char* name;
  std::string archiveBytes;        // written as OUT.zip before the run; empty: no archive
  std::vector<std::string> words;  // "@x" stands for the DOS path of x in the temporary directory
  int status;
  std::string message;  // in the error output; "@x" as in words
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class PkzipErrorTest : public PkzipTest, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  // "@x" in a word stands for the DOS path of x in the temporary directory.
  std::string Expand(const std::string& word) const {
    std::size_t at = word.find('@');
    return at == std::string::npos ? word : word.substr(0, at) + Dos(word.substr(at + 1));
  }
};

TEST_P(PkzipErrorTest, FailsNamingTheCauseAndLeavesTheArchiveAlone) {
  const ErrorCase& c = GetParam();
  WriteTree();
  if (!c.archiveBytes.empty()) temp.Write("OUT.zip", c.archiveBytes);
  bool existed = fs::exists(Host("OUT.zip"));
  std::string before = existed ? temp.Read("OUT.zip") : "";
  std::vector<std::string> words;
  for (const std::string& word : c.words) words.push_back(Expand(word));

  ProgramRun run = Pkzip(words);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_NE(run.err.find(Expand(c.message)), std::string::npos) << run.err;
  EXPECT_EQ(fs::exists(Host("OUT.zip")), existed);
  if (existed) {
    EXPECT_TRUE(temp.Read("OUT.zip") == before);
  }
  EXPECT_EQ(TemporaryFilesBelow(temp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PkzipErrorTest,
    ::testing::Values(ErrorCase{.name = "MissingPatternDirectory",
                                .archiveBytes = {},
                                .words = {"-pr", "@OUT.zip", "@nothere\\*.*"},
                                .status = 1,
                                .message = "Path not found: @nothere"},
                      ErrorCase{.name = "NothingMatches",
                                .archiveBytes = {},
                                .words = {"-pr", "@OUT.zip", "@tree\\*.xyz"},
                                .status = 12,
                                .message = "Nothing to do!"},
                      ErrorCase{.name = "UnknownOption",
                                .archiveBytes = {},
                                .words = {"-q", "@OUT.zip", "@tree"},
                                .status = 16,
                                .message = "Invalid option: -q"},
                      ErrorCase{.name = "NoArchiveNamed",
                                .archiveBytes = {},
                                .words = {"-pr"},
                                .status = 16,
                                .message = "No ZIP file name given"},
                      ErrorCase{.name = "ConflictingActions",
                                .archiveBytes = {},
                                .words = {"-ud", "@OUT.zip", "@tree"},
                                .status = 16,
                                .message = "Conflicting options"},
                      ErrorCase{.name = "ArchiveDirectoryMissing",
                                .archiveBytes = {},
                                .words = {"-pr", "@nodir\\OUT.zip", "@tree"},
                                .status = 14,
                                .message = "@nodir\\OUT.zip"},
                      ErrorCase{.name = "ArchiveIsNoZipFile",
                                .archiveBytes = "this is not a zip file, only text",
                                .words = {"-pr", "@OUT.zip", "@tree"},
                                .status = 3,
                                .message = "@OUT.zip"},
                      ErrorCase{.name = "FreshenWithoutArchive",
                                .archiveBytes = {},
                                .words = {"-f", "@OUT.zip", "@tree"},
                                .status = 13,
                                .message = "@OUT.zip"},
                      ErrorCase{.name = "DeleteWithoutArchive",
                                .archiveBytes = {},
                                .words = {"-d", "@OUT.zip", "*.*"},
                                .status = 13,
                                .message = "@OUT.zip"},
                      ErrorCase{.name = "ViewWithoutArchive",
                                .archiveBytes = {},
                                .words = {"-v", "@OUT.zip"},
                                .status = 13,
                                .message = "@OUT.zip"},
                      ErrorCase{.name = "ViewOfAnEntryWhoseZip64SizeOverflows",
                                .archiveBytes = Zip64Archive(~0ull, 6),
                                .words = {"-v", "@OUT.zip"},
                                .status = 3,
                                .message = "a.txt: its size (18446744073709551615 bytes) passes"},
                      ErrorCase{.name = "ViewOfAnEntryWhoseZip64CompressedSizeOverflows",
                                .archiveBytes = Zip64Archive(6, ~0ull),
                                .words = {"-v", "@OUT.zip"},
                                .status = 3,
                                .message = "the archive is broken"},
                      ErrorCase{.name = "AddToAnEntryWhoseZip64CompressedSizeOverflows",
                                .archiveBytes = Zip64Archive(6, ~0ull),
                                .words = {"", "@OUT.zip", "@tree\\top.txt"},
                                .status = 3,
                                .message = "@OUT.zip"}),
    [](const ::testing::TestParamInfo<ErrorCase>& test) { return std::string(test.param.name); });

// A FIFO under the archive's name blocked an add in open() for ever (and with it an
// unattended run). Whatever is not a regular file is refused by name, at once, by every
// command, and left as it is.
TEST_F(PkzipTest, AFifoOrADeviceNamedLikeTheArchiveIsRefusedAtOnce) {
  WriteTree();
  ASSERT_EQ(::mkfifo(Host("fifo.zip").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", Host("device.zip"));
  for (const char* special : {"fifo.zip", "device.zip"}) {
    const std::string zip = Dos(special);
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{zip, Dos("tree") + "\\*.*"},
                                               {"-u", zip, Dos("tree") + "\\*.*"},
                                               {"-f", zip, Dos("tree") + "\\*.*"},
                                               {"-d", zip, "*.*"},
                                               {"-v", zip}}) {
      SCOPED_TRACE(words[0] + " " + special);
      std::vector<std::string> argv{"timeout", "20"};
      for (const std::string& word : PkzipCommand(words)) argv.push_back(word);
      const auto start = std::chrono::steady_clock::now();
      ProgramRun run = RunProgram({argv, temp.path()});
      const auto took = std::chrono::steady_clock::now() - start;
      EXPECT_LT(took, std::chrono::seconds(5));
      EXPECT_NE(run.status, 0);
      EXPECT_NE(run.status, 124) << "still waiting after 20 s";
      EXPECT_NE(run.err.find(zip), std::string::npos) << run.err;
    }
  }
  EXPECT_TRUE(fs::is_fifo(Host("fifo.zip")));
  EXPECT_TRUE(fs::is_symlink(Host("device.zip")));
}

TEST_F(PkzipTest, UnwritableArchiveDirectoryFailsWithoutAnyFileThere) {
  WriteTree();
  fs::create_directory(Host("locked"));
  ASSERT_EQ(Pkzip({"-p", Dos("locked\\OLD.zip"), Dos("tree\\top.txt")}).status, 0);
  std::string old = temp.Read("locked/OLD.zip");
  fs::permissions(Host("locked"), fs::perms::owner_read | fs::perms::owner_exec);

  for (const char* archive : {"locked\\NEW.zip", "locked\\OLD.zip"}) {
    ProgramRun run;
    if (!PkzipBoundByPermissions({"-pr", Dos(archive), Dos("tree")}, run)) {
      GTEST_SKIP() << "running as root and cannot drop the capabilities that override permissions";
    }
    EXPECT_NE(run.status, 0) << archive;
    EXPECT_NE(run.err.find(Dos(archive)), std::string::npos) << run.err;
  }
  fs::permissions(Host("locked"), fs::perms::owner_all);
  EXPECT_EQ(FilesBelow(Host("locked")), std::vector<std::string>{"OLD.zip"});
  EXPECT_TRUE(temp.Read("locked/OLD.zip") == old);
}

TEST_F(PkzipTest, UnreadableFileIsNamedAndTheOthersAreStored) {
  WriteTree();
  fs::permissions(Host("tree/top.txt"), fs::perms::none);
  ProgramRun run;
  if (!PkzipBoundByPermissions({"-pr", Dos("OUT.zip"), Dos("tree")}, run)) {
    GTEST_SKIP() << "running as root and cannot drop the capabilities that override permissions";
  }
  fs::permissions(Host("tree/top.txt"), fs::perms::owner_all);
  EXPECT_EQ(run.status, 18) << run.out << run.err;
  EXPECT_NE(run.err.find(Dos("tree\\top.txt")), std::string::npos) << run.err;
  auto entries = ZipEntries(Host("OUT.zip"));
  EXPECT_EQ(entries.count("top.txt"), 0u);
  EXPECT_EQ(entries.count("Sub/inner.txt"), 1u);
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip")));
}

// A directory whose names can be read but not looked up (no search right): one problem
// names the directory, not one for each name in it, and the rest of the tree is stored.
TEST_F(PkzipTest, ADirectoryWithoutSearchRightIsNamedOnceAndTheOthersAreStored) {
  WriteTree();
  temp.Write("tree/locked/a.txt", "a");
  temp.Write("tree/locked/b.txt", "b");
  fs::permissions(Host("tree/locked"), fs::perms::owner_read | fs::perms::owner_write);
  ProgramRun run;
  const bool bound = PkzipBoundByPermissions({"-pr", Dos("OUT.zip"), Dos("tree")}, run);
  fs::permissions(Host("tree/locked"), fs::perms::owner_all);
  if (!bound) {
    GTEST_SKIP() << "running as root and cannot drop the capabilities that override permissions";
  }
  EXPECT_EQ(run.status, 18) << run.out << run.err;
  const std::string problem = "Can't read directory " + Dos("tree\\locked") + ": Permission denied";
  EXPECT_EQ(Lines(run.err), std::vector<std::string>{"PKZIP: " + problem}) << run.err;
  auto entries = ZipEntries(Host("OUT.zip"));
  EXPECT_EQ(entries.count("locked/a.txt"), 0u);
  EXPECT_EQ(entries.count("Sub/Deeper/leaf.txt"), 1u);
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip")));
}

// Under a file-size limit (ulimit -f) the write must fail and be reported, as on a full
// disk; the default SIGXFSZ would kill PKZIP midway and leave its temporary file behind.
TEST_F(PkzipTest, AFileSizeLimitFailsTheWriteAndLeavesNoTemporaryFile) {
  temp.Write("big/noise.bin", RandomBytes(2 << 20, 3));
  std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 256; exec \"$@\"", "sh"};
  for (std::string& word : PkzipCommand({"-e0", Dos("OUT.zip"), Dos("big")}))
    argv.push_back(std::move(word));
  ProgramRun run = RunProgram({.argv = argv, .workingDirectory = temp.path()});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.status, 128 + SIGXFSZ) << "killed by the limit";
  EXPECT_NE(run.err.find("OUT.zip"), std::string::npos) << run.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big"});
}

// Whenever the signal arrives, the archive is the old one or a complete new one, and no
// temporary file stays beside it.
TEST_F(PkzipTest, InterruptedRunLeavesTheOldArchiveOrACompleteNewOne) {
  WriteTree();
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree")}).status, 0);
  std::string old = temp.Read("OUT.zip");
  for (int i = 0; i < 6; ++i)
    temp.Write("tree/big" + std::to_string(i) + ".txt", CompressibleText(6 << 20, 20 + i));

  for (int delayMs : {30, 120, 400}) {
    StartedProgram started({.argv = PkzipCommand({"-pr", Dos("OUT.zip"), Dos("tree")}),
                            .workingDirectory = temp.path()});
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    started.Signal(SIGTERM);
    ProgramRun run = started.Wait();
    ASSERT_TRUE(run.status == 0 || run.status == 255) << run.status << run.err;
    if (run.status == 255) {
      EXPECT_TRUE(temp.Read("OUT.zip") == old) << delayMs;
      EXPECT_NE(run.err.find("Interrupted"), std::string::npos) << run.err;
    } else {
      EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip"))) << delayMs;
      old = temp.Read("OUT.zip");
    }
    EXPECT_EQ(TemporaryFilesBelow(temp.path()), std::vector<std::string>{}) << delayMs;
    // Something to do in the next round.
    temp.Write("tree/big0.txt", CompressibleText(6 << 20, 100 + delayMs));
  }
}

// Waits until a run has its temporary file beside the archive (it holds the lock then and
// is writing); false when the run ended first or nothing came within ten seconds.
bool WaitForTemporaryFile(const fs::path& directory) {
  for (int i = 0; i < 2000; ++i) {
    for (const auto& entry : fs::directory_iterator(directory)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".pkzip-") && name.size() == 13) return true;  // .pkzip-XXXXXX
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// kill -9 leaves the temporary file of a run that was writing; the next run on the
// archive removes it (and any other of PKZIP's), and leaves other files alone.
TEST_F(PkzipTest, TheNextRunRemovesWhatAKilledRunLeftBehind) {
  for (int i = 0; i < 4; ++i)
    temp.Write("tree/big" + std::to_string(i) + ".txt", CompressibleText(6 << 20, 40 + i));
  temp.Write("OUT.zip.backup", "the user's own file");
  temp.Write(".pkzip-notes.txt", "not a temporary name either");
  temp.Write(".pkzip-Ab12Cd", "the user's own, named like a temporary file");
  std::random_device seed;
  std::mt19937 random(seed());
  for (int round = 0; round < 3; ++round) {
    fs::remove(Host("OUT.zip"));
    StartedProgram started({.argv = PkzipCommand({"-ex", Dos("OUT.zip"), Dos("tree")}),
                            .workingDirectory = temp.path()});
    bool writing = WaitForTemporaryFile(temp.path());
    int delayMs = static_cast<int>(random() % 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    started.Signal(SIGKILL);
    ProgramRun killed = started.Wait();
    if (killed.status == 0) continue;  // it was done before the signal came
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    ASSERT_TRUE(writing) << "no temporary file seen";
    // Killed between its rename and its exit: the archive is whole and nothing is left.
    if (fs::exists(Host("OUT.zip"))) {
      EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip")));
      continue;
    }
    // Its own, beside the user's three look-alikes.
    ASSERT_EQ(TemporaryFilesBelow(temp.path()).size(), 4u) << "killed after " << delayMs << " ms";

    temp.Write("small/one.txt", "one\r\n");
    ProgramRun next = Pkzip({"", Dos("OUT.zip"), Dos("small")});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip")));
    // Only the user's look-alikes stay.
    EXPECT_EQ(TemporaryFilesBelow(temp.path()),
              (std::vector<std::string>{".pkzip-Ab12Cd", ".pkzip-notes.txt", "OUT.zip.backup"}))
        << "killed after " << delayMs << " ms";
  }
}

// Two runs on one archive at once: the second waits for the first and then adds to its
// result, so neither run's entries are lost and the first run's temporary file is never
// taken for a leftover. An archive that exists is read while the tree is listed, so the
// second run then waits beside its listing.
TEST_F(PkzipTest, ASecondRunOnTheSameArchiveWaitsForTheFirst) {
  for (int i = 0; i < 3; ++i)
    temp.Write("first/big" + std::to_string(i) + ".txt", CompressibleText(4 << 20, 60 + i));
  temp.Write("second/small.txt", "second run\r\n");
  temp.Write("zero/old.txt", "there before\r\n");
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "the archive exists" : "a new archive");
    fs::remove(Host("OUT.zip"));
    std::set<std::string> expected = {"big0.txt", "big1.txt", "big2.txt", "small.txt"};
    if (existing) {
      ASSERT_EQ(Pkzip({"", Dos("OUT.zip"), Dos("zero")}).status, 0);
      expected.insert("old.txt");
    }
    StartedProgram first({.argv = PkzipCommand({"-ex", Dos("OUT.zip"), Dos("first")}),
                          .workingDirectory = temp.path()});
    ASSERT_TRUE(WaitForTemporaryFile(temp.path()));
    ProgramRun second = Pkzip({"", Dos("OUT.zip"), Dos("second")});
    ProgramRun firstRun = first.Wait();
    ASSERT_EQ(firstRun.status, 0) << firstRun.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Waiting: another PKZIP is writing"), std::string::npos)
        << second.out;
    std::set<std::string> names;
    for (const auto& [name, entry] : ZipEntries(Host("OUT.zip"))) names.insert(name);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip")));
    EXPECT_EQ(TemporaryFilesBelow(temp.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace bakrun::testing
