// Host names are case-sensitive: two files whose names differ only in letter case are two
// entries, and PKUNZIP.EXE gives both back. An update, a freshen and a delete match the
// stored name exactly; letter case is ignored only by wildcards and where no entry has
// the exact name (a file renamed from "README" to "readme" takes its entry).

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <map>

#include "pkunzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// Files of one name in several letter cases, with contents of their own, in directories
// that differ in case as well.
const std::map<std::string, std::string> kTwins = {
    {"include/xt_mark.h", "mark\n"},
    {"include/xt_MARK.h", "MARK target\n"},
    {"html/index.html", "<p>lower</p>\n"},
    {"html/Index.html", "<p>Upper</p>\n"},
    {"Docs/a.txt", "Docs a\n"},
    {"Docs/A.TXT", "Docs A\n"},
    {"docs/a.txt", "docs a\n"},
    {"README", "read me\n"},
};

void SetTime(const fs::path& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class LetterCaseTest : public PkunzipTest {
 protected:
  void WriteTwins() const {
    for (const auto& [name, text] : kTwins) temp.Write("tree/" + name, text);
  }
  // Every entry of the archive with its content.
  std::map<std::string, std::string> Stored(const std::string& archive) const {
    std::map<std::string, std::string> stored;
    for (const auto& [name, entry] : ZipEntries(Host(archive)))
      stored[name] = UnzipContent(Host(archive), name);
    return stored;
  }
};

TEST_F(LetterCaseTest, NamesThatDifferInLetterCaseAreStoredAndRestoredAsTwoFiles) {
  WriteTwins();
  ProgramRun zip = Pkzip({"-pr", Dos("twins.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(zip.status, 0) << zip.err;
  EXPECT_EQ(zip.err, "");
  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("twins.zip"), &report)) << report;
  EXPECT_EQ(Stored("twins.zip"), kTwins);

  // Again: nothing changed, nothing is written.
  ProgramRun again = Pkzip({"-pr", Dos("twins.zip"), Dos("tree\\*.*")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("Adding:"), std::string::npos) << again.out;
  EXPECT_EQ(again.out.find("Updating:"), std::string::npos) << again.out;

  ProgramRun unzip = Pkunzip({"-d", Dos("twins.zip"), Dos("out") + "\\"});
  ASSERT_EQ(unzip.status, 0) << unzip.err;
  EXPECT_EQ(TreeBelow(Host("out")), TreeBelow(Host("tree")));
  for (const auto& [name, text] : kTwins) EXPECT_EQ(temp.Read("out/" + name), text) << name;
}

struct ExactCase {
  const char* what;
  std::function<void()> change;                // of the tree, after the first backup
  std::vector<std::string> words;              // the second run's, before the archive
  std::vector<std::string> patterns;           // and after it, relative DOS paths
  std::map<std::string, std::string> changed;  // entries that differ from kTwins
  std::vector<std::string> gone;               // and entries no longer stored
};

TEST_F(LetterCaseTest, AnUpdateAFreshenAndADeleteMatchTheStoredNameExactly) {
  // A newer xt_mark.h beside its unchanged twin.
  auto changeLowerMark = [&] {
    temp.Write("tree/include/xt_mark.h", "mark, newer\n");
    SetTime(Host("tree/include/xt_mark.h"), std::time(nullptr) + 3600);
  };
  const std::vector<ExactCase> cases = {
      {"add replaces the changed twin only",
       changeLowerMark,
       {"-pr"},
       {"tree\\*.*"},
       {{"include/xt_mark.h", "mark, newer\n"}},
       {}},
      {"-u replaces the changed twin only",
       changeLowerMark,
       {"-u", "-pr"},
       {"tree\\*.*"},
       {{"include/xt_mark.h", "mark, newer\n"}},
       {}},
      {"-f replaces the changed twin only",
       changeLowerMark,
       {"-f", "-pr"},
       {"tree\\*.*"},
       {{"include/xt_mark.h", "mark, newer\n"}},
       {}},
      {"-d of a name deletes that name only",
       nullptr,
       {"-d"},
       {"xt_mark.h", "html/Index.html"},
       {},
       {"include/xt_mark.h", "html/Index.html"}},
      {"-d of a name stored in other letter cases only deletes them all",
       nullptr,
       {"-d"},
       {"XT_Mark.H"},
       {},
       {"include/xt_mark.h", "include/xt_MARK.h"}},
      {"-d of a wildcard ignores letter case",
       nullptr,
       {"-d"},
       {"docs\\A.*"},
       {},
       {"Docs/a.txt", "Docs/A.TXT", "docs/a.txt"}},
      {"a file renamed in letter case takes its entry",
       [&] { fs::rename(temp.path() / "tree/README", temp.path() / "tree/readme"); },
       {"-pr"},
       {"tree\\*.*"},
       {{"readme", "read me\n"}},
       {"README"}},
      {"a renamed file takes the entry of no twin that is still there",
       [&] { fs::rename(temp.path() / "tree/Docs/A.TXT", temp.path() / "tree/Docs/A.txt"); },
       {"-pr"},
       {"tree\\*.*"},
       {{"Docs/A.txt", "Docs A\n"}},
       {"Docs/A.TXT"}},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("tree"));
    fs::remove(Host("twins.zip"));
    WriteTwins();
    ASSERT_EQ(Pkzip({"-pr", Dos("twins.zip"), Dos("tree\\*.*")}).status, 0);
    if (c.change) c.change();
    std::vector<std::string> words = c.words;
    words.push_back(Dos("twins.zip"));
    for (const std::string& pattern : c.patterns)
      words.push_back(pattern.starts_with("tree") ? Dos(pattern) : pattern);
    ProgramRun run = Pkzip(words);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    std::map<std::string, std::string> expected = kTwins;
    for (const std::string& name : c.gone) expected.erase(name);
    for (const auto& [name, text] : c.changed) expected[name] = text;
    EXPECT_EQ(Stored("twins.zip"), expected);
    std::string report;
    EXPECT_TRUE(UnzipTestPasses(Host("twins.zip"), &report)) << report;
  }
}

}  // namespace
}  // namespace bakrun::testing
