// What PKUNZIP.EXE restores, keeps, tests and refuses on ordinary archives: existing
// files (-o, -n and the list of kept ones), times, permission bits, links and directories,
// the target directory and file patterns, testing, and failures that must leave no half file.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <thread>

#include "pkunzip_fixture.h"
#include "support/local_time.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

void SetTime(const fs::path& path, std::time_t when) {
  // The same second for access and modification time, with no nanoseconds, so that later
  // comparisons are exact to the second.
  const timespec times[2] = {{when, 0}, {when, 0}};
  // AT_SYMLINK_NOFOLLOW makes the call act on a link itself and not on the file it points to.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct stat LinkStat(const fs::path& path) {
  struct stat info {};
  // lstat describes a link and not its target. EXPECT is used because ASSERT cannot return from a
  // function with a result; on failure the caller gets the zeroed struct.
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// One option and its effect on the same three entries, a.txt, b.txt and new.txt; the test sets up
// the disk alike for each case.
struct ExistingCase {
  const char* name;
  std::string option;  // "" for none
  std::map<std::string, std::string> contents;
  // The order matters, because the expected list file is built from these names one after another
  // and compared whole.
  std::vector<std::string> kept;  // in the -k list, relative to the target
};

// Keeps the test output to the case's name, as GoogleTest would otherwise dump the struct's bytes.
void PrintTo(const ExistingCase& c, std::ostream* os) {
  *os << c.name;
}

class PkunzipExistingTest : public PkunzipTest,
                            public ::testing::WithParamInterface<ExistingCase> {};

// a.txt on disk is older than the archive's, b.txt newer; new.txt is not on disk.
TEST_P(PkunzipExistingTest, KeepsReplacesOrUpdatesExistingFilesAndListsTheKeptOnes) {
  const ExistingCase& c = GetParam();
  // Lies between the two disk times, 1999 for a.txt and 2020 for b.txt, so an update by age must
  // replace the first and keep the second.
  std::time_t archived = ToLocalTime({2001, 1, 1, 12});
  WriteArchive(Host("w.zip"), {{"a.txt", "archive a", kFileMode | 0644, archived},
                               {"b.txt", "archive b", kFileMode | 0644, archived},
                               {"new.txt", "archive new", kFileMode | 0644, archived}});
  // This also creates the target directory, which lets the command line below name it without a
  // trailing backslash.
  temp.Write("target/a.txt", "disk a");
  SetTime(Host("target/a.txt"), ToLocalTime({1999, 1, 1, 12}));
  temp.Write("target/b.txt", "disk b");
  SetTime(Host("target/b.txt"), ToLocalTime({2020, 1, 1, 12}));

  std::vector<std::string> words;
  // An empty string would otherwise reach the program as an argument of its own.
  if (!c.option.empty()) words.push_back(c.option);
  // The list's path is joined to -k in a single word, with no space between them.
  words.insert(words.end(), {"-k" + Dos("kept.lst"), Dos("w.zip"), Dos("target")});
  ProgramRun run = Pkunzip(words);
  // Keeping an existing file is no failure: the status is 0 even where files were skipped.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const auto& [name, bytes] : c.contents)
    EXPECT_EQ(temp.Read("target/" + name), bytes) << name;

  std::string list;
  for (const std::string& name : c.kept) {
    // Each kept file gives one line, its full DOS path ended by CR LF. For the case without an
    // option that makes two lines, a.txt and then b.txt; with -o the expected text is empty.
    list += Dos("target/" + name) + "\r\n";
    EXPECT_NE(run.out.find("Skipping: " + name), std::string::npos) << run.out;
  }
  // Compared whole, so an extra line, a missing line or another order fails too.
  EXPECT_EQ(temp.Read("kept.lst"), list);
  EXPECT_EQ(run.out.find("Skipping: new.txt"), std::string::npos) << run.out;
}

// Without an option both disk files stay, with -o neither does, and with -n only b.txt, which is
// newer than its entry. new.txt is written in each case because nothing is in its way.
INSTANTIATE_TEST_SUITE_P(Options, PkunzipExistingTest,
                         ::testing::Values(ExistingCase{.name = "KeptWithoutAnOption",
                                                        .option = "",
                                                        .contents = {{"a.txt", "disk a"},
                                                                     {"b.txt", "disk b"},
                                                                     {"new.txt", "archive new"}},
                                                        .kept = {"a.txt", "b.txt"}},
                                           ExistingCase{.name = "OverwrittenWithO",
                                                        .option = "-o",
                                                        .contents = {{"a.txt", "archive a"},
                                                                     {"b.txt", "archive b"},
                                                                     {"new.txt", "archive new"}},
                                                        .kept = {}},
                                           ExistingCase{.name = "OnlyOlderOnesReplacedWithN",
                                                        .option = "-n",
                                                        .contents = {{"a.txt", "archive a"},
                                                                     {"b.txt", "disk b"},
                                                                     {"new.txt", "archive new"}},
                                                        .kept = {"b.txt"}}));

TEST_F(PkunzipTest, RestoresTimesPermissionBitsLinksAndDirectories) {
  // The seconds are even because the DOS time in a zip entry counts in steps of two seconds; an
  // odd value might not come back exactly.
  std::time_t old = ToLocalTime({1999, 5, 5, 12, 30, 44});
  // Differs from the time of the files inside, so the directory's time cannot pass by having been
  // taken from them.
  std::time_t dirTime = ToLocalTime({2003, 3, 3, 12});
  WriteArchive(Host("w.zip"),
               {{"private.txt", "mine", kFileMode | 0640, old},
                {"tool", "#!/bin/sh\n", kFileMode | 04755, old},  // set-user-ID is dropped
                {"dos.txt", "from DOS", std::nullopt, old},
                {"d/", "", kDirectoryMode | 0700, dirTime},
                {"d/inner.txt", "inner", kFileMode | 0600, old},
                {"d/latest", "inner.txt", kLinkMode | 0777, old}});
  ProgramRun run = Pkunzip({"-d", Dos("w.zip"), Dos("out") + "\\"});
  // The checks below read the restored files, so the test stops here if the run failed.
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  struct stat info = LinkStat(Host("out/private.txt"));
  // The mask 07777 covers the set-ID and sticky bits as well as the nine permission bits, so an
  // unwanted extra bit would show.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_mtime, old);
  // The entry was stored with 04755; only 0755 may arrive on disk.
  EXPECT_EQ(LinkStat(Host("out/tool")).st_mode & 07777, 0755u);
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // This entry carries no Unix mode, so it gets the default for new files: with a mask of 022,
  // 0666 becomes 0644.
  EXPECT_EQ(LinkStat(Host("out/dos.txt")).st_mode & 07777, 0666u & ~mask);
  info = LinkStat(Host("out/d"));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  // Creating a file in a directory changes the directory's modification time, so a time set any
  // earlier would be lost.
  EXPECT_EQ(info.st_mtime, dirTime);  // set after the files inside were made
  info = LinkStat(Host("out/d/latest"));
  // Must hold before the next check, since read_symlink throws when the path is no link.
  ASSERT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(fs::read_symlink(Host("out/d/latest")), "inner.txt");
  // The time comes from lstat, so it is the link's own and not that of inner.txt.
  EXPECT_EQ(info.st_mtime, old);
  // Reading follows the link: the relative target resolves inside out/d, so the content is that of
  // d/inner.txt.
  EXPECT_EQ(temp.Read("out/d/latest"), "inner");
  EXPECT_NE(run.out.find("Linking: d/latest -> inner.txt"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Inflating: private.txt"), std::string::npos) << run.out;
}

TEST_F(PkunzipTest, WithoutDEveryFileLandsInTheTargetUnderItsOwnName) {
  WriteArchive(Host("w.zip"),
               {{"x/", "", kDirectoryMode | 0755}, {"x/one.txt", "x one"}, {"y/one.txt", "y one"}});
  ProgramRun run = Pkunzip({Dos("w.zip"), Dos("out") + "\\"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // x/one.txt and y/one.txt both shrink to one.txt. The first in archive order is written, the
  // second finds the name taken and is skipped, and the entry x/ creates no directory.
  EXPECT_EQ(TreeBelow(Host("out")), std::vector<std::string>{"one.txt"});
  EXPECT_EQ(temp.Read("out/one.txt"), "x one");
  EXPECT_NE(run.out.find("Skipping: y/one.txt  (exists"), std::string::npos) << run.out;
}

// A command line, run inside the work directory, and the complete tree it must leave there.
struct TargetCase {
  const char* name;
  std::vector<std::string> words;  // "@x": the DOS path of x; "ZIP": the archive's
  std::vector<std::string> tree;   // what the work directory holds afterwards, archive aside
};

// Names the case in the test output in place of a byte dump.
void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.name;
}

class PkunzipTargetTest : public PkunzipTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(PkunzipTargetTest, TellsTheTargetFromTheFilePatterns) {
  const TargetCase& c = GetParam();
  // The archive is written next to the work directory and not in it, so it never shows up in the
  // compared tree.
  WriteArchive(Host("w.zip"), {{"top.txt", "t"}, {"top.dat", "d"}, {"sub/low.txt", "l"}});
  // "there" exists before the run, which is what lets a case name it as the target without a
  // backslash.
  fs::create_directories(Host("work/there"));
  std::vector<std::string> words;
  for (const std::string& word : c.words) {
    // "ZIP" is passed as the path of w without its extension, so the program has to find w.zip by
    // itself. "@work\\there\\" loses its @ and becomes a full DOS path; other words go through
    // unchanged.
    words.push_back(word == "ZIP" ? Dos("w") : word[0] == '@' ? Dos(word.substr(1)) : word);
  }
  ProgramRun run = Pkunzip(words, Host("work"));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The tree is compared whole, so it also shows which entries a pattern left out.
  EXPECT_EQ(TreeBelow(Host("work")), c.tree);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PkunzipTargetTest,
    ::testing::Values(TargetCase{.name = "CurrentDirectory",
                                 .words = {"ZIP"},
                                 .tree = {"low.txt", "there/", "top.dat", "top.txt"}},
                      TargetCase{.name = "NewDirectoryWithABackslash",
                                 .words = {"-d", "ZIP", "new\\"},
                                 .tree = {"new/", "new/sub/", "new/sub/low.txt", "new/top.dat",
                                          "new/top.txt", "there/"}},
                      TargetCase{.name = "ExistingDirectoryWithoutABackslash",
                                 .words = {"ZIP", "there", "*.TXT"},
                                 .tree = {"there/", "there/low.txt", "there/top.txt"}},
                      TargetCase{.name = "FilePatternsOnly",
                                 .words = {"ZIP", "*.dat"},
                                 .tree = {"there/", "top.dat"}},
                      TargetCase{.name = "FilePatternWithAPath",
                                 .words = {"-d", "ZIP", "@work\\there\\", "sub\\*.*"},
                                 .tree = {"there/", "there/sub/", "there/sub/low.txt"}}));

TEST_F(PkunzipTest, TestChecksEveryEntryAndWritesNothing) {
  // bad.txt is stored uncompressed, so its text stands in the archive as it is and can be changed
  // there below.
  WriteArchive(Host("w.zip"), {{"good.txt", CompressibleText(50000)},
                               {"bad.txt", "payload-data", kFileMode | 0644, 946684800, false},
                               {"link", "good.txt", kLinkMode | 0777}});
  ProgramRun run = Pkunzip({"-t", Dos("w.zip")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Testing: good.txt  OK"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Testing: link  OK"), std::string::npos) << run.out;

  // One letter changes and the length stays, so the archive still opens and only the recorded CRC
  // no longer fits the data.
  PatchBytes(Host("w.zip"), "payload-data", "payload-dbta");
  run = Pkunzip({"-t", Dos("w.zip")});
  // Damaged data gives status 2, as opposed to 1 for entries that are skipped or refused.
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_NE(run.out.find("Testing: bad.txt  FAILED"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("PKUNZIP: bad.txt: CRC error"), std::string::npos) << run.err;
  // The archive is still the only name in the whole temporary directory after both runs with -t.
  EXPECT_EQ(TreeBelow(temp.path()), std::vector<std::string>{"w.zip"});

  // Extracting the damaged entry leaves no half file under its name, nor a temporary one.
  run = Pkunzip({Dos("w.zip"), Dos("out") + "\\", "bad.txt"});
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  // TreeBelow returns an empty list for a missing directory too, so this holds whether or not the
  // run created out.
  EXPECT_EQ(TreeBelow(Host("out")), std::vector<std::string>{});
}

TEST_F(PkunzipTest, SkipsEncryptedEntriesAndUnsupportedMethodsNamingThem) {
  WriteArchive(Host("w.zip"), {{"imploded.txt", "x", kFileMode | 0644, 946684800, false},
                               {"secret.txt", "scrambled"},
                               {"plain.txt", "plain"}});
  // Only the method number in the headers changes; the program has to turn the entry down by that
  // number, without trying to unpack the data.
  PatchMethod(Host("w.zip"), "imploded.txt", 6);
  PatchEncrypted(Host("w.zip"), "secret.txt");
  // Testing and extracting must report the same two entries and give the same status.
  for (const char* option : {"-t", "-o"}) {
    ProgramRun run = Pkunzip({option, Dos("w.zip"), Dos("out") + "\\"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("Skipped imploded.txt: its compression method 6 is not supported"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Skipped secret.txt: it is encrypted"), std::string::npos) << run.err;
  }
  // The run with -o extracts the one readable entry, so skipped entries do not hold up the rest
  // and leave no empty files under their names.
  EXPECT_EQ(TreeBelow(Host("out")), std::vector<std::string>{"plain.txt"});
}

// A command line that must fail before anything is restored, with the exit status and a part of
// the error text.
struct ErrorCase {
  const char* name;
  std::vector<std::string> words;  // "@x": the DOS path of x
  int status;
  std::string message;
};

// Lets GoogleTest name the case in its messages.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class PkunzipErrorTest : public PkunzipTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PkunzipErrorTest, FailsWithPkunzipsStatusAndNamesTheCause) {
  const ErrorCase& c = GetParam();
  WriteArchive(Host("w.zip"), {{"a.txt", "a"}});
  // The file exists and has the right extension, so only its content can make the program reject
  // it.
  temp.Write("text.zip", "this is no zip file at all, only a line of text");
  std::vector<std::string> words;
  for (const std::string& word : c.words)
    words.push_back(word[0] == '@' ? Dos(word.substr(1)) : word);
  ProgramRun run = Pkunzip(words);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // Stricter than an empty TreeBelow: the target directory itself must not have been created.
  EXPECT_FALSE(fs::exists(Host("out")));
}

// The statuses tell the causes apart: 9 for an archive that is not there, 3 for one that cannot be
// read, 10 for a faulty command line and 11 when no entry matches. "-tv" asks for two actions in
// one word. NothingMatches names a valid archive and target, so it shows that the target is not
// created ahead of the matching.
INSTANTIATE_TEST_SUITE_P(Failures, PkunzipErrorTest,
                         ::testing::Values(ErrorCase{.name = "NoSuchArchive",
                                                     .words = {"@missing.zip", "@out\\"},
                                                     .status = 9,
                                                     .message = "Can't find ZIP file"},
                                           ErrorCase{.name = "NoZipFile",
                                                     .words = {"@text.zip", "@out\\"},
                                                     .status = 3,
                                                     .message = "Can't read ZIP file"},
                                           ErrorCase{.name = "UnknownOption",
                                                     .words = {"-q", "@w.zip"},
                                                     .status = 10,
                                                     .message = "Invalid option: -q"},
                                           ErrorCase{.name = "ConflictingActions",
                                                     .words = {"-tv", "@w.zip"},
                                                     .status = 10,
                                                     .message = "Conflicting options"},
                                           ErrorCase{.name = "NoArchiveNamed",
                                                     .words = {"-d"},
                                                     .status = 10,
                                                     .message = "No ZIP file name given"},
                                           ErrorCase{.name = "NothingMatches",
                                                     .words = {"@w.zip", "@out\\", "*.xyz"},
                                                     .status = 11,
                                                     .message = "No file matches *.xyz"}));

TEST_F(PkunzipTest, AFailedWriteLeavesNoHalfFileAndNoTemporaryFile) {
  // Random bytes hardly compress and unpack to 300,000, well past the limit of 100,000; small.txt
  // stays far below it.
  WriteArchive(Host("w.zip"), {{"big.bin", RandomBytes(300000)}, {"small.txt", "small"}});
  // A file-size limit makes the write of big.bin fail midway.
  ProgramRun run =
      RunProgram({{"prlimit", "--fsize=100000", PKUNZIP_EXE, "-d", Dos("w.zip"), Dos("out") + "\\"},
                  temp.path()});
  // Writing past the limit raises SIGXFSZ, which by default ends a process, so a regular exit
  // status shows that the program lived on to clean up and report.
  EXPECT_EQ(run.status, 50) << run.out << run.err;
  EXPECT_NE(run.err.find("Can't restore big.bin: File too large"), std::string::npos) << run.err;
  // small.txt comes after the failed entry, so the run must have gone on to it.
  EXPECT_EQ(TreeBelow(Host("out")), std::vector<std::string>{"small.txt"});
}

// The names below a directory that start with ".pkunzip."; with `writtenOnly`, only the
// files that hold data already.
std::vector<std::string> TemporaryNamesBelow(const fs::path& directory, bool writtenOnly = false) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code given, a directory that does not exist yields the end iterator instead of
  // an exception.
  for (auto it = fs::recursive_directory_iterator(directory, ec); it != fs::end(it); ++it) {
    const std::string name = it->path().filename().string();
    // rfind with position 0 can match only at the start, so a name that merely contains
    // ".pkunzip." is passed over.
    if (name.rfind(".pkunzip.", 0) != 0) continue;
    // Tells a temporary file that has just been created from one that already receives data.
    if (writtenOnly && fs::file_size(it->path(), ec) == 0) continue;
    names.push_back(it->path().lexically_relative(directory));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A restore killed mid-write leaves its temporary file; the next restore into that
// directory takes it away, but never one that a live run holds, nor a user's own file
// that only has such a name: one of the user's, and one that a restore brought back.
TEST_F(PkunzipTest, ARestoreTakesAwayTheTemporaryFilesOfAKilledOneAndNoUsersFile) {
  // 256 MB of zeros deflate to little, and take long enough to write to be killed meanwhile.
  fs::create_directories(Host("tree"));
  // Grows the empty file to 268,435,456 bytes that read as zeros, without the test having to write
  // them.
  fs::resize_file(temp.Write("tree/zeros.bin", ""), 256 << 20);
  ASSERT_EQ(Pkzip({Dos("big.zip"), Dos("tree") + "\\*.*"}).status, 0);
  // These two only look like temporary files. They must outlast all the restores below, one in the
  // target itself and one in a directory under it.
  temp.Write("out/.pkunzip.99999.7", "mine");
  temp.Write("out/sub/.pkunzip.4242.2", "mine too");
  std::vector<std::string> leftover;
  // A restore may finish before the signal arrives and then leaves nothing, hence up to five
  // attempts. The wait ends when three files with data are seen, the two of the user's and the
  // restore's own, or after 20,000 pauses of at least 100 microseconds, about two seconds or more.
  for (int attempt = 0; attempt < 5 && leftover.empty(); ++attempt) {
    // -o matters from the second attempt on: if the one before ran to its end, zeros.bin exists
    // and would otherwise be skipped.
    StartedProgram restore({{PKUNZIP_EXE, "-o", Dos("big.zip"), Dos("out") + "\\"}, temp.path()});
    // Killed once it writes data: its temporary file bears its mark by then.
    for (int i = 0; i < 20000 && TemporaryNamesBelow(Host("out"), true).size() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    restore.Signal(SIGKILL);
    // The process must be gone before the directory is listed, so that the listing shows what it
    // really left.
    restore.Wait();
    leftover = TemporaryNamesBelow(Host("out"));
    // Takes out the two planted names, so that only what the killed run left remains.
    std::erase_if(leftover, [](const std::string& name) {
      return name == ".pkunzip.99999.7" || name == "sub/.pkunzip.4242.2";
    });
  }
  // The rest of the test needs a real leftover, so it stops here if no attempt produced one.
  ASSERT_EQ(leftover.size(), 1u) << "no restore was killed while it wrote";

  // The last entry has a name of the temporary kind although it is ordinary data; once restored it
  // must be treated as the user's file.
  WriteArchive(Host("w.zip"), {{"a.txt", "a"}, {"sub/b.txt", "b"}, {".pkunzip.5.5", "restored"}});
  temp.Write("out/.pkunzip.live.1", "held");
  // O_CLOEXEC keeps the descriptor, and the lock that goes with it, out of the program started
  // below; flock needs no write access.
  int held = ::open(Host("out/.pkunzip.live.1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The lock stands in for a live run. It belongs to this open file, so a separate open of the
  // same file by the program meets it as a conflict.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ProgramRun run = Pkunzip({"-d", Dos("w.zip"), Dos("out") + "\\"});
  ::close(held);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The name left by the killed run is missing from this list, so it has been removed, while the
  // locked file, the restored one and the user's two are still there.
  EXPECT_EQ(TemporaryNamesBelow(Host("out")),
            (std::vector<std::string>{".pkunzip.5.5", ".pkunzip.99999.7", ".pkunzip.live.1",
                                      "sub/.pkunzip.4242.2"}));
  // The file a restore brought back is the user's too: the next restore keeps it.
  fs::remove(Host("out/a.txt"));
  run = Pkunzip({"-d", Dos("w.zip"), Dos("out") + "\\"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The bytes are checked as well as the names, so a file replaced under its old name would be
  // noticed.
  EXPECT_EQ(temp.Read("out/.pkunzip.5.5"), "restored");
  EXPECT_EQ(temp.Read("out/.pkunzip.99999.7"), "mine");
  EXPECT_EQ(temp.Read("out/sub/.pkunzip.4242.2"), "mine too");
}

TEST_F(PkunzipTest, ATargetThatCannotTakeFilesFailsWithoutWriting) {
  WriteArchive(Host("w.zip"), {{"a.txt", "a"}});
  fs::create_directories(Host("locked"));
  // Without write permission the directory can be listed and entered, but no file can be created
  // in it.
  fs::permissions(Host("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<std::string> argv{PKUNZIP_EXE, Dos("w.zip"), Dos("locked") + "\\"};
  // For root the option is first tried on the harmless command "true"; where that fails, the test
  // is skipped rather than run with permissions that would not bind.
  if (::geteuid() == 0) {
    // Root passes permissions unless it drops the capability that overrides them.
    if (RunProgram({{"setpriv", "--bounding-set=-dac_override,-dac_read_search", "true"}}).status !=
        0)
      GTEST_SKIP() << "setpriv cannot drop capabilities here";
    // Put in front of the program's path, so that setpriv starts it with the reduced capabilities.
    argv.insert(argv.begin(), {"setpriv", "--bounding-set=-dac_override,-dac_read_search"});
  }
  ProgramRun run = RunProgram({argv, temp.path()});
  // Write access comes back before the checks, so that the directory can be removed afterwards
  // whatever their outcome.
  fs::permissions(Host("locked"), fs::perms::owner_all);
  // The same status as for a write that fails midway.
  EXPECT_EQ(run.status, 50) << run.out << run.err;
  EXPECT_NE(run.err.find("Can't restore a.txt"), std::string::npos) << run.err;
  // No temporary file either, although the failure comes before any data is written.
  EXPECT_EQ(TreeBelow(Host("locked")), std::vector<std::string>{});
}

}  // namespace
}  // namespace bakrun::testing
