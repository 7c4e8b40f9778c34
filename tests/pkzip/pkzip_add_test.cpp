// What PKZIP.EXE stores for a script line: which files, under which names, with what
// content; checked with Info-ZIP.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "components/archive_note.h"
#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kWholeTreeWithPaths = {
    "top.txt",    "empty.dat",     "name with spaces.txt", "Grüße café.txt",
    "random.bin", "Sub/inner.txt", "Sub/notes.TXT",        "Sub/Deeper/leaf.txt"};
const std::set<std::string> kTopFiles = {"top.txt", "empty.dat", "name with spaces.txt",
                                         "Grüße café.txt", "random.bin"};

struct AddCase {
  const char* name;
  std::string switches;          // one word, as the script writes it ("" is the empty switch word)
  std::string filePattern;       // relative to the temporary directory; empty: none given
  std::string workingDirectory;  // relative to the temporary directory
  std::set<std::string> expected;
  // Where each stored name's file lies, relative to the temporary directory.
  std::string sourcePrefix;
};

void PrintTo(const AddCase& c, std::ostream* os) {
  *os << c.name;
}

class PkzipAddTest : public PkzipTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(PkzipAddTest, StoresTheExpectedFilesUnderTheExpectedNames) {
  const AddCase& c = GetParam();
  WriteTree();
  std::vector<std::string> words{c.switches, Dos("OUT.zip")};
  if (!c.filePattern.empty()) {
    words.push_back(c.workingDirectory.empty() ? Dos(c.filePattern) : c.filePattern);
  }
  ProgramRun run = Pkzip(words, c.workingDirectory.empty() ? fs::path() : Host(c.workingDirectory));
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip"), &report)) << report;
  auto entries = ZipEntries(Host("OUT.zip"));
  std::set<std::string> names;
  for (const auto& [name, entry] : entries) names.insert(name);
  EXPECT_EQ(names, c.expected);

  for (const auto& [name, entry] : entries) {
    // Without -p the stored name is a base name: find the file it came from.
    std::string source = c.sourcePrefix + name;
    if (!fs::exists(Host(source))) {
      for (const std::string& file : FilesBelow(Host("tree"))) {
        if (fs::path(file).filename() == name) source = "tree/" + file;
      }
    }
    EXPECT_EQ(entry.size, fs::file_size(Host(source))) << name;
    EXPECT_EQ(UnzipContent(Host("OUT.zip"), name), temp.Read(source)) << name;
    EXPECT_TRUE(run.out.find(": " + name + "  ") != std::string::npos) << name << "\n" << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ScriptLines, PkzipAddTest,
    ::testing::Values(AddCase{.name = "PathsAndRecursion",
                              .switches = "-pr",
                              .filePattern = "tree\\*.*",
                              .workingDirectory = "",
                              .expected = kWholeTreeWithPaths,
                              .sourcePrefix = "tree/"},
                      AddCase{.name = "PathsWithoutRecursionTakesTheTopFiles",
                              .switches = "-p",
                              .filePattern = "tree\\*.*",
                              .workingDirectory = "",
                              .expected = kTopFiles,
                              .sourcePrefix = "tree/"},
                      AddCase{.name = "EmptySwitchWordStoresBaseNamesOfTheTopFiles",
                              .switches = "",
                              .filePattern = "tree\\*.*",
                              .workingDirectory = "",
                              .expected = kTopFiles,
                              .sourcePrefix = "tree/"},
                      AddCase{.name = "RecursionWithoutPathsStoresBaseNames",
                              .switches = "-r",
                              .filePattern = "tree\\Sub\\*.*",
                              .workingDirectory = "",
                              .expected = {"inner.txt", "notes.TXT", "leaf.txt"},
                              .sourcePrefix = "tree/Sub/"},
                      AddCase{.name = "WildcardMatchesExtensionsInAnyCase",
                              .switches = "-pr",
                              .filePattern = "tree\\*.txt",
                              .workingDirectory = "",
                              .expected = {"top.txt", "name with spaces.txt", "Grüße café.txt",
                                           "Sub/inner.txt", "Sub/notes.TXT", "Sub/Deeper/leaf.txt"},
                              .sourcePrefix = "tree/"},
                      AddCase{.name = "DirectoryMeansAllItsFiles",
                              .switches = "-pr",
                              .filePattern = "tree",
                              .workingDirectory = "",
                              .expected = kWholeTreeWithPaths,
                              .sourcePrefix = "tree/"},
                      AddCase{.name = "DosPathInOtherCaseFindsTheDirectory",
                              .switches = "-pr",
                              .filePattern = "TREE\\SUB\\*.*",
                              .workingDirectory = "",
                              .expected = {"inner.txt", "notes.TXT", "Deeper/leaf.txt"},
                              .sourcePrefix = "tree/Sub/"},
                      AddCase{.name = "RelativePatternIsTakenFromTheCurrentDirectory",
                              .switches = "-p",
                              .filePattern = "*.*",
                              .workingDirectory = "tree/Sub",
                              .expected = {"inner.txt", "notes.TXT"},
                              .sourcePrefix = "tree/Sub/"},
                      AddCase{.name = "NoPatternMeansAllFilesOfTheCurrentDirectory",
                              .switches = "-pr",
                              .filePattern = "",
                              .workingDirectory = "tree",
                              .expected = kWholeTreeWithPaths,
                              .sourcePrefix = "tree/"}),
    [](const ::testing::TestParamInfo<AddCase>& test) { return std::string(test.param.name); });

TEST_F(PkzipTest, DeflatesTextAndStoresWhatDeflateCannotShrink) {
  WriteTree();
  ProgramRun run = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(run.status, 0) << run.err;
  auto entries = ZipEntries(Host("OUT.zip"));
  EXPECT_EQ(entries["top.txt"].method, "defN");
  EXPECT_EQ(entries["Sub/inner.txt"].method, "defN");
  EXPECT_EQ(entries["random.bin"].method, "stor");
  EXPECT_EQ(entries["empty.dat"].method, "stor");
  EXPECT_NE(run.out.find("  Adding: top.txt  Deflating ("), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  Adding: random.bin  Storing (0%), done."), std::string::npos)
      << run.out;
}

// The level switches as a backup script or a user writes them, alone and grouped. Plain
// -e is -ex: the same method and the same bytes. In a group the letter after e is read as
// a level first (-ef is fast, not -e with freshen); one that names no level (-epr) leaves
// plain -e.
TEST_F(PkzipTest, LevelOptionsSetTheDeflateLevelOrStore) {
  WriteTree();
  const struct {
    const char* switches;
    const char* archive;
    const char* method;  // zipinfo's
  } levels[] = {
      {.switches = "-ex", .archive = "MAX.zip", .method = "defX"},
      {.switches = "-e", .archive = "E.zip", .method = "defX"},
      {.switches = "-epr", .archive = "EPR.zip", .method = "defX"},
      {.switches = "-en", .archive = "NORMAL.zip", .method = "defN"},
      {.switches = "-ef", .archive = "FAST.zip", .method = "defF"},
      {.switches = "-es", .archive = "SUPER.zip", .method = "defS"},
      {.switches = "-e0", .archive = "STORE.zip", .method = "stor"},
  };
  for (const auto& level : levels) {
    SCOPED_TRACE(level.switches);
    ProgramRun run = Pkzip({level.switches, Dos(level.archive), Dos("tree\\top.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    auto entries = ZipEntries(Host(level.archive));
    ASSERT_EQ(entries.size(), 1u);  // -epr took no other file and, as -p, no path
    EXPECT_EQ(entries["top.txt"].method, level.method);
    EXPECT_TRUE(UnzipTestPasses(Host(level.archive)));
    EXPECT_EQ(UnzipContent(Host(level.archive), "top.txt"), temp.Read("tree/top.txt"));
  }
  // Same method and size as -ex, where -en's size differs: plain -e deflates at -ex's level.
  EXPECT_NE(fs::file_size(Host("NORMAL.zip")), fs::file_size(Host("MAX.zip")));
  EXPECT_EQ(fs::file_size(Host("E.zip")), fs::file_size(Host("MAX.zip")));
  EXPECT_EQ(fs::file_size(Host("EPR.zip")), fs::file_size(Host("MAX.zip")));
}

// Text of words made of random letters, few of them repeated: unlike CompressibleText, it
// leaves deflate little to find in a small file.
std::string VariedWords(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> vocabulary;
  for (int w = 0; w < 200; ++w) {
    std::string word;
    for (auto letters = 2 + random() % 8; letters > 0; --letters)
      word += static_cast<char>('a' + random() % 26);
    vocabulary.push_back(word);
  }
  std::string text;
  while (text.size() < size) {
    text += vocabulary[random() % (1 + random() % vocabulary.size())];
    text += random() % 9 == 0 ? ".\n" : " ";
  }
  text.resize(size);
  return text;
}

// Near-optimal parsing (-ex) makes some small texts larger than the normal level does; -ex
// keeps the smaller of the two, so that none of its entries is larger than the normal
// level's, and each still says -ex.
TEST_F(PkzipTest, MaximalLevelIsNeverLargerThanTheNormalLevelEntryByEntry) {
  constexpr unsigned kFiles = 40;
  for (unsigned i = 0; i < kFiles; ++i)
    temp.Write("small/t" + std::to_string(i) + ".txt", VariedWords(100 + 37 * i, i + 1));
  ProgramRun normalRun = Pkzip({"-en", Dos("NORMAL.zip"), Dos("small\\*.*")});
  ASSERT_EQ(normalRun.status, 0) << normalRun.err;
  ProgramRun maximalRun = Pkzip({"-ex", Dos("MAX.zip"), Dos("small\\*.*")});
  ASSERT_EQ(maximalRun.status, 0) << maximalRun.err;
  auto normal = ZipEntries(Host("NORMAL.zip"));
  auto maximal = ZipEntries(Host("MAX.zip"));
  ASSERT_EQ(normal.size(), kFiles);
  ASSERT_EQ(maximal.size(), kFiles);
  for (const auto& [name, entry] : maximal) {
    EXPECT_LE(entry.compressedSize, normal[name].compressedSize) << name;
    EXPECT_EQ(entry.method, "defX") << name;
  }
  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("MAX.zip"), &report)) << report;
}

// Files above the whole-file limit (8 MiB) are deflated in chunks that are joined into one
// stream, at the normal and at the near-optimal maximal level; with -e0, or when deflate
// does not shrink them (random bytes), they are stored chunk by chunk.
TEST_F(PkzipTest, LargeFilesComeBackWholeFromChunks) {
  std::string text = CompressibleText(21 << 20, 7);
  std::string noise = RandomBytes((9 << 20) + 12345, 8);
  temp.Write("big/text.txt", text);
  temp.Write("big/noise.bin", noise);
  const std::map<std::string, std::string> methods = {
      {"-en", "defN"}, {"-ex", "defX"}, {"-e0", "stor"}};
  for (const auto& [level, method] : methods) {
    fs::remove(Host("BIG.zip"));
    ProgramRun run = Pkzip({level, Dos("BIG.zip"), Dos("big")});
    ASSERT_EQ(run.status, 0) << level << run.err;
    std::string report;
    EXPECT_TRUE(UnzipTestPasses(Host("BIG.zip"), &report)) << level << report;
    EXPECT_TRUE(UnzipContent(Host("BIG.zip"), "text.txt") == text) << level;
    EXPECT_TRUE(UnzipContent(Host("BIG.zip"), "noise.bin") == noise) << level;
    auto entries = ZipEntries(Host("BIG.zip"));
    EXPECT_EQ(entries["text.txt"].method, method) << level;
    // What deflate cannot shrink is stored, also when it is cut into chunks.
    EXPECT_EQ(entries["noise.bin"].method, "stor") << level;
    EXPECT_NE(run.out.find("Adding: noise.bin  Storing (0%)"), std::string::npos) << run.out;
  }
  EXPECT_LT(fs::file_size(Host("BIG.zip")), text.size() + noise.size() + 1000);
}

// Without -p two files of one base name would share an entry: the first is stored, the
// second named as not stored, and the run fails so that a script can see it.
// A name in other letter case is a name of its own.
TEST_F(PkzipTest, RecursionWithoutPathsKeepsTheFirstOfTwoEqualNames) {
  temp.Write("tree/report.txt", "top\r\n");
  temp.Write("tree/Sub/report.txt", "below\r\n");
  temp.Write("tree/Sub/REPORT.TXT", "upper\r\n");
  ProgramRun run = Pkzip({"-r", Dos("OUT.zip"), Dos("tree")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Duplicate name report.txt: " + Dos("tree\\Sub\\report.txt")),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("REPORT.TXT"), std::string::npos) << run.err;
  auto entries = ZipEntries(Host("OUT.zip"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "report.txt"), "top\r\n");
  EXPECT_EQ(UnzipContent(Host("OUT.zip"), "REPORT.TXT"), "upper\r\n");
}

// A host name holding a backslash has no DOS form: stored, "..\\..\\x" would be a path
// out of the target directory for a DOS or Windows tool. Such a file or directory is
// named and left out, the rest is stored, and the run fails so that a script sees it.
TEST_F(PkzipTest, NamesHoldingABackslashAreLeftOutAndFailTheRun) {
  temp.Write("tree/good.txt", "good\r\n");
  temp.Write("tree/..\\..\\evil.txt", "evil\r\n");
  temp.Write("tree/a\\b/inner.txt", "inner\r\n");
  ProgramRun run = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  EXPECT_EQ(run.status, 18);
  EXPECT_NE(run.err.find("evil.txt"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("a\\b"), std::string::npos) << run.err;
  auto entries = ZipEntries(Host("OUT.zip"));
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.count("good.txt"), 1u);
}

// Builds a chain of directories whose full path is longer than the system takes, with a
// file at the bottom, through directory handles; RemoveDeepChain takes it down again.
constexpr int kDeepLevels = 25;  // 25 x 201 characters: past PATH_MAX (4096)
const std::string kDeepName(200, 'n');
void MakeDeepChain(const fs::path& top) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < kDeepLevels; ++level) {
    ASSERT_EQ(::mkdirat(fd, kDeepName.c_str(), 0755), 0);
    int below = ::openat(fd, kDeepName.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(below, 0);
    fd = below;
  }
  int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "deep", 4), 4);
  ::close(file);
  ::close(fd);
}
void RemoveDeepChain(int parent, int levelsLeft) {
  int fd = ::openat(parent, kDeepName.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  if (levelsLeft > 1) RemoveDeepChain(fd, levelsLeft - 1);
  ::unlinkat(fd, "deep.txt", 0);
  ::close(fd);
  ::unlinkat(parent, kDeepName.c_str(), AT_REMOVEDIR);
}

// PKUNZIP restores a tree of any depth; PKZIP failed on a directory whose path passed
// the system's 4,096 bytes (exit 18). It walks such a path by directory handle, so both
// reach the same depth, and an update of the archive reads the files again.
TEST_F(PkzipTest, ADirectoryDeeperThanThePathLimitIsBackedUp) {
  temp.Write("tree/top.txt", "top\r\n");
  MakeDeepChain(temp.path() / "tree");
  std::string stored;
  for (int level = 0; level < kDeepLevels; ++level) stored += kDeepName + "/";
  stored += "deep.txt";
  ProgramRun run = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  temp.Write("tree/top.txt", "changed\r\n");
  ProgramRun again = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")});
  int top = ::open((temp.path() / "tree").c_str(), O_RDONLY | O_DIRECTORY);
  RemoveDeepChain(top, kDeepLevels);
  ::close(top);
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 300);
  EXPECT_EQ(again.status, 0) << again.err.substr(0, 300);
  // Python reads names of any length (unzip cuts them).
  ProgramRun read = RunPython(
      "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
      "for n in sorted(z.namelist()): print(len(n), z.read(n).decode().strip())",
      {Host("OUT.zip").string()});
  EXPECT_EQ(read.out, std::to_string(stored.size()) + " deep\n7 changed\n");
}

// The archive file is replaced as DOS would write it: a read-only archive is refused and
// left as it is; through a symbolic link the file it names is updated and the link stays;
// another user's archive stays theirs, with its mode.
TEST_F(PkzipTest, TheArchiveFileKeepsItsReadOnlyBitLinkOwnerAndMode) {
  WriteTree();
  ASSERT_EQ(Pkzip({"-p", Dos("RO.zip"), Dos("tree\\top.txt")}).status, 0);
  fs::permissions(Host("RO.zip"), fs::perms::owner_read | fs::perms::group_read);
  std::string before = temp.Read("RO.zip");
  ProgramRun readOnly = Pkzip({"-pr", Dos("RO.zip"), Dos("tree\\*.*")});
  EXPECT_EQ(readOnly.status, 3);
  EXPECT_NE(readOnly.err.find("read-only"), std::string::npos) << readOnly.err;
  EXPECT_EQ(temp.Read("RO.zip"), before);

  fs::create_directories(Host("real"));
  ASSERT_EQ(Pkzip({"-p", Dos("real\\REAL.zip"), Dos("tree\\top.txt")}).status, 0);
  fs::create_symlink(Host("real/REAL.zip"), Host("LINK.zip"));
  ASSERT_EQ(Pkzip({"-pr", Dos("LINK.zip"), Dos("tree\\*.*")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(Host("LINK.zip")));
  EXPECT_EQ(ZipEntries(Host("real/REAL.zip")).size(), kWholeTreeWithPaths.size());

  ASSERT_EQ(::chmod(Host("real/REAL.zip").c_str(), 0640), 0);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(Host("real/REAL.zip").c_str(), 65534, 65534), 0);
  }
  temp.Write("tree/top.txt", "changed\r\n");
  ASSERT_EQ(Pkzip({"-pr", Dos("real\\REAL.zip"), Dos("tree\\*.*")}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(Host("real/REAL.zip").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
}

// A root backup of a user's tree must not read a file outside it through a link: every
// symbolic link is stored as a link (its target path, stored, with the Unix link mode),
// whatever it names, and -r never descends through one.
TEST_F(PkzipTest, SymbolicLinksAreStoredAsLinksAndNothingIsReadThroughThem) {
  const std::string secret = "SECRET-CONTENT-OF-ANOTHER-USER";
  temp.Write("outside/shadow", secret);
  temp.Write("outside/deeper/key", secret);
  ASSERT_EQ(::chmod(Host("outside/shadow").c_str(), 0600), 0);
  temp.Write("tree/plain.txt", "plain\r\n");
  fs::create_directories(Host("tree/sub"));
  const std::map<std::string, std::string> links = {{"to-file", "../outside/shadow"},
                                                    {"to-dir", "../outside"},
                                                    {"dangling", "nothing/here"},
                                                    {"absolute", Host("outside/shadow").string()},
                                                    {"sub/up", "../../outside/deeper"}};
  for (const auto& [name, target] : links) fs::create_symlink(target, Host("tree/" + name));

  ProgramRun run = Pkzip({"-e0", "-pr", Dos("OUT.zip"), Dos("tree")});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(temp.Read("OUT.zip").find(secret), std::string::npos) << "read through a link";
  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip"), &report)) << report;

  ProgramRun info = RunProgram({.argv = {"zipinfo", Host("OUT.zip").string()}});
  std::set<std::string> names;
  for (const auto& [name, entry] : ZipEntries(Host("OUT.zip"))) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"plain.txt", "to-file", "to-dir", "dangling", "absolute",
                                          "sub/up"}));
  for (const auto& [name, target] : links) {
    EXPECT_EQ(UnzipContent(Host("OUT.zip"), name), target) << name;
    bool shownAsLink = false;
    for (const std::string& line : Lines(info.out)) {
      if (line.ends_with(" " + name))
        shownAsLink = line.starts_with("lrwxrwxrwx") && line.find(" unx ") != std::string::npos &&
                      line.find(" stor ") != std::string::npos;
    }
    EXPECT_TRUE(shownAsLink) << name << "\n" << info.out;
  }

  // Info-ZIP's unzip makes them links again.
  fs::create_directories(Host("restored"));
  ASSERT_EQ(RunProgram({.argv = {"unzip", "-q", Host("OUT.zip").string()},
                        .workingDirectory = Host("restored")})
                .status,
            0);
  for (const auto& [name, target] : links) {
    EXPECT_TRUE(fs::is_symlink(Host("restored/" + name))) << name;
    EXPECT_EQ(fs::read_symlink(Host("restored/" + name)).string(), target) << name;
  }
}

// A backup holds the private files of its directory: a new archive is its owner's only,
// whatever the umask (an existing one keeps its mode, see above).
TEST_F(PkzipTest, ANewArchiveIsReadableByItsOwnerOnly) {
  WriteTree();
  for (const char* umask : {"000", "022", "077"}) {
    std::string archive = std::string("U") + umask + ".zip";
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     std::string("umask ") + umask + "; exec \"$@\"", "sh"};
    for (std::string& word : PkzipCommand({"-pr", Dos(archive), Dos("tree")}))
      argv.push_back(std::move(word));
    ASSERT_EQ(RunProgram({.argv = argv, .workingDirectory = temp.path()}).status, 0) << umask;
    struct stat st {};
    ASSERT_EQ(::stat(Host(archive).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "umask " << umask;
  }
}

// The archive of a directory with a long name has a long name too (up to 255 bytes); the
// temporary file beside it must still fit (libzip's added ".XXXXXX" to the whole name).
TEST_F(PkzipTest, AnArchiveNameOfUpTo255BytesCanBeWritten) {
  WriteTree();
  for (std::size_t length : {245u, 251u}) {
    std::string archive = std::string(length, 'd') + ".zip";
    ProgramRun run = Pkzip({"-pr", Dos(archive), Dos("tree")});
    ASSERT_EQ(run.status, 0) << length << run.err;
    EXPECT_TRUE(UnzipTestPasses(Host(archive))) << length;
    temp.Write("tree/top.txt", "changed " + std::to_string(length));
    ProgramRun update = Pkzip({"-pr", Dos(archive), Dos("tree")});
    ASSERT_EQ(update.status, 0) << length << update.err;
    EXPECT_EQ(UnzipContent(Host(archive), "top.txt"), "changed " + std::to_string(length));
  }
  EXPECT_EQ(TemporaryFilesBelow(temp.path()), std::vector<std::string>{});
}

TEST_F(PkzipTest, ArchiveNameWithoutExtensionGetsZip) {
  WriteTree();
  ProgramRun run = Pkzip({"-p", Dos("NAMED"), Dos("tree\\top.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(Host("NAMED.ZIP")));
  EXPECT_FALSE(fs::exists(Host("NAMED")));
}

TEST_F(PkzipTest, ArchiveInsideTheTreeIsNeverStored) {
  WriteTree();
  for (int run = 0; run < 2; ++run) {
    temp.Write("tree/top.txt", CompressibleText(20000, 10 + run));  // something to update
    ProgramRun result = Pkzip({"-pr", Dos("tree\\SELF.zip"), Dos("tree\\*.*")});
    ASSERT_EQ(result.status, 0) << result.err;
    auto entries = ZipEntries(Host("tree/SELF.zip"));
    EXPECT_EQ(entries.size(), kWholeTreeWithPaths.size());
    EXPECT_EQ(entries.count("SELF.zip"), 0u);
  }
}

// FIFOs, sockets and devices hold no data to store: they are left out, and the run says
// how many, on its output and in the note it leaves on the archive for the job's log.
TEST_F(PkzipTest, SpecialFilesAreLeftOutAndCounted) {
  temp.Write("tree/plain.txt", "plain");
  temp.Write("tree/sub/deeper.txt", "deeper");
  ASSERT_EQ(::mkfifo(Host("tree/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Host("tree/sub/fifo.txt").c_str(), 0600), 0);
  int specials = 2;
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Host("tree/sub/sock").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    ++specials;
  if (::mknod(Host("tree/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) ++specials;  // root

  auto note = [&]() -> std::string {
    char value[64] = {};
    const ssize_t length =
        ::getxattr(Host("OUT.zip").c_str(), components::kLeftOutNoteName, value, sizeof value);
    return length < 0 ? std::string() : std::string(value, static_cast<std::size_t>(length));
  };
  ProgramRun run = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree") + "\\*.*"});
  if (socket >= 0) ::close(socket);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Left out: " + std::to_string(specials) +
                         " special files (FIFOs, sockets, devices)"),
            std::string::npos)
      << run.out;
  auto entries = ZipEntries(Host("OUT.zip"));
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.count("plain.txt") + entries.count("sub/deeper.txt"), 2u);
  EXPECT_EQ(note(), std::to_string(specials));

  // Once they are gone, so is the note, also when nothing else changed.
  for (const char* special : {"tree/fifo", "tree/sub/fifo.txt", "tree/sub/sock", "tree/null"})
    fs::remove(Host(special));
  ProgramRun again = Pkzip({"-pr", Dos("OUT.zip"), Dos("tree") + "\\*.*"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("Left out"), std::string::npos) << again.out;
  EXPECT_EQ(note(), "");
}

TEST_F(PkzipTest, ViewListsTheEntriesThroughTheZipReader) {
  WriteTree();
  ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree")}).status, 0);
  ProgramRun view = Pkzip({"-v", Dos("out")});  // another case, and ".ZIP" added
  ASSERT_EQ(view.status, 0) << view.err;
  std::vector<std::string> lines = Lines(view.out);
  for (const auto& stored : ZipEntries(Host("OUT.zip"))) {
    // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
    const std::string& name = stored.first;
    const auto& entry = stored.second;
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.size() > name.size() &&
             l.compare(l.size() - name.size() - 2, std::string::npos, "  " + name) == 0;
    });
    ASSERT_NE(line, lines.end()) << name << "\n" << view.out;
    std::istringstream fields(*line);
    std::uint64_t length = 0;
    std::string method;
    fields >> length >> method;
    EXPECT_EQ(length, entry.size) << *line;
    EXPECT_EQ(method, entry.method == "stor" ? "Stored" : "Deflated") << *line;
  }
  EXPECT_NE(view.out.find("8 files"), std::string::npos) << view.out;

  ProgramRun filtered = Pkzip({"-v", Dos("OUT.zip"), "*.txt"});
  EXPECT_NE(filtered.out.find("Sub/Deeper/leaf.txt\n"), std::string::npos) << filtered.out;
  EXPECT_EQ(filtered.out.find("random.bin"), std::string::npos) << filtered.out;
}

}  // namespace
}  // namespace bakrun::testing
