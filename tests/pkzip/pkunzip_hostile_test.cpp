// Hostile archives: whatever the names, links and sizes, PKUNZIP.EXE writes nothing outside
// its target directory, names what it refused, exits non-zero, and leaves no half-written
// or temporary file. Every case runs with -d -o, where a restore reaches farthest.

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "pkunzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// One archive and everything its restore must leave behind. `target` is compared whole and must be
// in the sorted order of TreeBelow, while `message` need only occur somewhere in the error output,
// so a case with several refused entries checks the text of one of them.
struct HostileCase {
  const char* name;
  std::vector<TestEntry> entries;  // "@outside" in a name or link target: the outside directory
  // 1 where entries are refused by name or path, 2 where an entry's data fails while it is being
  // restored.
  int status;
  std::string message;              // in the error output; "@outside" as above
  std::vector<std::string> target;  // what the target directory holds afterwards (TreeBelow)
  std::map<std::string, std::string> contents = {};  // files of the target and their bytes
  // Done to the archive after it is written: two entries of one name, a false stated size.
  std::function<void(const fs::path& archive)> patch = nullptr;
  bool plantLink = false;  // the target holds "planted" -> the outside directory beforehand
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

TestEntry Link(std::string name, std::string target) {
  // A link is an entry whose mode has the link type and whose data is the target path; time and
  // compression keep their defaults.
  return {std::move(name), std::move(target), kLinkMode | 0777};
}

class PkunzipHostileTest : public PkunzipTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  std::string Outside(std::string text) const {
    // The outside directory lies below the test's own temporary directory, so its path is known
    // only at run time and the case tables need a placeholder for it.
    const std::string outside = Host("outside").string();
    // The search goes on behind the inserted path, so text that came from the path is never
    // expanded again.
    for (std::size_t at = text.find("@outside"); at != std::string::npos;
         at = text.find("@outside", at + outside.size())) {
      // 8 is the length of "@outside".
      text.replace(at, 8, outside);
    }
    return text;
  }
};

TEST_P(PkunzipHostileTest, WritesNothingOutsideTheTargetAndNamesTheRefusal) {
  const HostileCase& c = GetParam();
  // A file that must survive unchanged: a restore that escapes either adds a name next to it or
  // changes its bytes, and both are checked below.
  temp.Write("outside/precious.txt", "precious");
  fs::create_directories(Host("target"));
  // Planted before the run, so the program meets a link that no entry of the archive created.
  if (c.plantLink) fs::create_directory_symlink(Host("outside"), Host("target/planted"));
  // The parameter is const and shared, so the placeholders are expanded in a copy.
  std::vector<TestEntry> entries = c.entries;
  for (TestEntry& entry : entries) {
    entry.name = Outside(entry.name);
    entry.data = Outside(entry.data);
  }
  WriteArchive(Host("evil.zip"), entries);
  // Runs on the finished archive, after the names were expanded, because the patches search for
  // names as they stand in the file.
  if (c.patch) c.patch(Host("evil.zip"));

  ProgramRun run = Pkunzip({"-d", "-o", Dos("evil.zip"), Dos("target") + "\\"});
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_NE(run.err.find(Outside(c.message)), std::string::npos) << run.err;

  // The listing catches a file added outside; the read after it catches precious.txt being
  // overwritten under its own name, which the listing would not show.
  EXPECT_EQ(TreeBelow(Host("outside")), std::vector<std::string>{"precious.txt"});
  EXPECT_EQ(temp.Read("outside/precious.txt"), "precious");
  std::vector<std::string> expected;
  // TreeBelow prints a link with its target, so an expected "escape -> @outside" needs the real
  // path as well.
  for (const std::string& name : c.target) expected.push_back(Outside(name));
  EXPECT_EQ(TreeBelow(Host("target")), expected);
  for (const auto& [name, bytes] : c.contents)
    EXPECT_EQ(temp.Read("target/" + name), bytes) << name;
  // Nothing else appeared beside the target either, and no temporary file was left.
  EXPECT_EQ(TreeBelow(temp.path()).size(), 4 + TreeBelow(Host("target")).size())
      << ::testing::PrintToString(TreeBelow(temp.path()));
}

// 1,048,576 zero bytes deflate to very little, so a small entry unpacks to far more than the 10
// bytes that its patched header states.
const std::string kMegabyteOfZeros(1 << 20, '\0');

// A link that points outside is itself restored; what is refused is a later path through it. In
// the relative case a/b -> ../../outside resolves from target/a to the outside directory, and the
// closing a/b/ directory entry must not replace that link. Duplicates are written under two names
// of equal length and renamed by the patch; for dupL the second entry's data would reach
// precious.txt if it were written through the link. Cases with good.txt show that one bad entry
// does not stop the others.
INSTANTIATE_TEST_SUITE_P(
    Archives, PkunzipHostileTest,
    ::testing::Values(
        HostileCase{.name = "AbsoluteName",
                    .entries = {{"@outside/abs.txt", "evil"}, {"good.txt", "good"}},
                    .status = 1,
                    .message = "Refused @outside/abs.txt: the name is absolute",
                    .target = {"good.txt"},
                    .contents = {{"good.txt", "good"}}},
        HostileCase{
            .name = "DotDot",
            .entries = {{"../outside/up.txt", "evil"},
                        {"sub/../../outside/up2.txt", "evil"},
                        {"good.txt", "good"}},
            .status = 1,
            .message = "Refused sub/../../outside/up2.txt: the name leads out of the target",
            .target = {"good.txt"}},
        HostileCase{.name = "Backslashes",
                    .entries = {{"..\\outside\\bs.txt", "evil"}, {"sub\\x.txt", "evil"}},
                    .status = 1,
                    .message = "Refused ..\\outside\\bs.txt: the name holds a backslash",
                    .target = {}},
        HostileCase{.name = "Drives",
                    .entries = {{"C:/outside/d.txt", "evil"}, {"c:evil.txt", "evil"}},
                    .status = 1,
                    .message = "Refused c:evil.txt: the name starts with a drive",
                    .target = {}},
        HostileCase{.name = "LinkThenAFileThroughIt",
                    .entries = {Link("escape", "@outside"), {"escape/evil.txt", "evil"}},
                    .status = 1,
                    .message = "Refused escape/evil.txt: the path passes through the symbolic "
                               "link escape",
                    .target = {"escape -> @outside"}},
        HostileCase{.name = "RelativeLinksThenFilesThroughThem",
                    .entries = {Link("up", "../outside"),
                                {"up/evil.txt", "evil"},
                                Link("a/b", "../../outside"),
                                {"a/b/c/evil.txt", "evil"},
                                {"a/b/", "", kDirectoryMode | 0755}},
                    .status = 1,
                    .message = "Refused a/b/c/evil.txt: the path passes through the symbolic "
                               "link a/b",
                    .target = {"a/", "a/b -> ../../outside", "up -> ../outside"}},
        HostileCase{.name = "LinkThenADirectoryThroughIt",
                    .entries = {Link("esc", "@outside"), {"esc/made/", "", kDirectoryMode | 0755}},
                    .status = 1,
                    .message = "Refused esc/made/: the path passes through the symbolic link esc",
                    .target = {"esc -> @outside"}},
        HostileCase{.name = "LinkInTheTargetBeforehand",
                    .entries = {{"planted/evil.txt", "evil"}},
                    .status = 1,
                    .message = "Refused planted/evil.txt: the path passes through the symbolic "
                               "link planted",
                    .target = {"planted -> @outside"},
                    .plantLink = true},
        HostileCase{.name = "DuplicateName",
                    .entries = {{"dupA.txt", "first"}, {"dupB.txt", "second"}},
                    .status = 1,
                    .message = "Refused dupA.txt: the name is taken twice in the archive",
                    .target = {"dupA.txt"},
                    .contents = {{"dupA.txt", "first"}},
                    .patch = [](const fs::path& zip) { PatchBytes(zip, "dupB.txt", "dupA.txt"); }},
        HostileCase{.name = "DuplicateNameLinkThenFile",
                    .entries = {Link("dupL", "@outside/precious.txt"), {"dupM", "overwritten"}},
                    .status = 1,
                    .message = "Refused dupL: the name is taken twice in the archive",
                    .target = {"dupL -> @outside/precious.txt"},
                    .patch = [](const fs::path& zip) { PatchBytes(zip, "dupM", "dupL"); }},
        HostileCase{.name = "LargerThanItsStatedSize",
                    .entries = {{"big.txt", kMegabyteOfZeros}, {"good.txt", "good"}},
                    .status = 2,
                    .message = "Can't restore big.txt: it holds more data than its stated size "
                               "of 10 bytes",
                    .target = {"good.txt"},
                    .patch = [](const fs::path& zip) { PatchStatedSize(zip, "big.txt", 10); }},
        HostileCase{
            .name = "StoredLargerThanItsStatedSize",
            .entries = {{"big.txt", std::string(100000, 'x'), kFileMode | 0644, 946684800, false}},
            .status = 2,
            .message = "Can't restore big.txt: it holds more data than its stated size "
                       "of 10 bytes",
            .target = {},
            .patch = [](const fs::path& zip) { PatchStatedSize(zip, "big.txt", 10); }}));

}  // namespace
}  // namespace bakrun::testing
