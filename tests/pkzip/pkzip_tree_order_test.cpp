// The tree is listed on several threads; the archive must still hold its files in the
// order of a walk on one thread (per directory its files by name, then its subdirectories
// by name), and of two files with one stored name the first in that order wins.

#include <algorithm>
#include <functional>

#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// Writes a tree three levels deep with names whose byte order differs from their letter
// order, and returns its files in walk order, relative to the tree.
std::vector<std::string> WriteWideTree(const TempDir& temp) {
  const std::vector<std::string> files = {"10.txt", "2.txt", "B.txt", "a.txt", "same.txt"};
  const std::vector<std::string> directories = {"c", "A", "b", "Z"};
  std::vector<std::string> order;
  std::function<void(const std::string&, int)> write = [&](const std::string& at, int depth) {
    std::vector<std::string> sortedFiles = files;
    std::sort(sortedFiles.begin(), sortedFiles.end());
    for (const std::string& name : sortedFiles) {
      const std::string relative = at + name;
      temp.Write("tree/" + relative, relative + "\r\n");
      order.push_back(relative);
    }
    if (depth == 3) return;
    std::vector<std::string> sortedDirectories = directories;
    std::sort(sortedDirectories.begin(), sortedDirectories.end());
    for (const std::string& directory : sortedDirectories) write(at + directory + "/", depth + 1);
  };
  write("", 0);
  return order;
}

std::vector<std::string> EntriesInOrder(const fs::path& archive) {
  return Lines(RunProgram({.argv = {"unzip", "-Z1", archive.string()}}).out);
}

TEST_F(PkzipTest, EntriesFollowTheTreeOrderWhateverThreadListedThem) {
  const std::vector<std::string> order = WriteWideTree(temp);
  for (int run = 0; run < 3; ++run) {
    const std::string archive = "paths" + std::to_string(run) + ".zip";
    ProgramRun withPaths = Pkzip({"-pr", Dos(archive), Dos("tree\\*.*")});
    ASSERT_EQ(withPaths.status, 0) << withPaths.err;
    EXPECT_EQ(EntriesInOrder(Host(archive)), order) << "run " << run;
  }

  // Without paths every directory's "same.txt" shares one name: the first in walk order
  // is stored, and every other one is named in walk order.
  ProgramRun flat = Pkzip({"-r", Dos("flat.zip"), Dos("tree\\same.txt")});
  EXPECT_EQ(flat.status, 1) << flat.err;
  EXPECT_EQ(UnzipContent(Host("flat.zip"), "same.txt"), "same.txt\r\n");
  std::vector<std::string> reported;
  for (const std::string& line : Lines(flat.err)) {
    std::size_t from = line.find("Duplicate name"), to = line.find(" is not stored");
    if (from != std::string::npos && to != std::string::npos)
      reported.push_back(line.substr(from, to - from));
  }
  std::vector<std::string> expected;
  for (const std::string& file : order) {
    if (file == "same.txt" || !file.ends_with("/same.txt")) continue;
    std::string dos = file;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    expected.push_back("Duplicate name same.txt: " + Dos("tree\\" + dos));
  }
  EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace bakrun::testing
