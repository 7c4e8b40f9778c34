// A large listed tree is taken into the scan on several threads; whatever it holds, the
// scan must be the one a single thread takes: the files in walk order with their facts,
// link targets and flags, and every problem in the order the walk meets it, a name taken
// twice among them.

#include "pkzip/scan/file_patterns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "support/temp_dir.h"

namespace bakrun::pkzip {
namespace {

namespace fs = std::filesystem;

// The scan as lines: its files in order, each with what the archive takes from it, then
// its problems in order.
std::vector<std::string> Describe(const ScanResult& scan) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < scan.files.size(); ++i) {
    const FoundFile& file = scan.files[i];
    std::string line = scan.EntryName(file) + " " + std::to_string(file.size) + " " +
                       std::to_string(file.mtime) + " " + std::to_string(file.permissions) +
                       (file.settled ? " settled" : "") + (file.otherDevice ? " mounted" : "") +
                       " in " + scan.DirectoryOf(file).dosPath + " class " +
                       std::to_string(scan.DirectoryOf(file).prefixClass);
    if (file.symlink) line += " -> " + scan.LinkTarget(i);
    lines.push_back(line);
  }
  for (const Problem& problem : scan.problems)
    lines.push_back("problem " + std::to_string(problem.code) + " " + problem.message);
  return lines;
}

// Twelve directories, two of them nested and one wide (several pieces of work), each with
// files whose sizes differ, a link, and a name with a backslash (a problem where it stands).
void WriteTree(const fs::path& tree) {
  for (int d = 0; d < 12; ++d) {
    const fs::path directory = tree / (d == 5   ? "d4/inner"
                                       : d == 6 ? "d4/inner/deep"
                                                : "d" + std::to_string(d));
    fs::create_directories(directory);
    const int files = d == 3 ? 5000 : 150;
    for (int f = 0; f < files; ++f) {
      const fs::path file = directory / ("f" + std::to_string(f) + ".txt");
      std::ofstream(file).close();
      fs::resize_file(file, static_cast<std::uintmax_t>((d * 131 + f) % 500));
    }
    fs::create_symlink("target-" + std::to_string(d), directory / "link");
    std::ofstream(directory / ("back\\slash" + std::to_string(d))).close();
  }
}

ScanResult Scan(const fs::path& root, std::vector<std::string> patterns, bool storePaths,
                std::size_t takenInParallelFrom) {
  platform::DosDrives drives;
  drives.MapDrive('C', root);
  // Every directory older than this: the flags must come out the same either way too.
  const std::int64_t future = std::int64_t{4'000'000'000} * 1'000'000'000;
  ScanRequest request{.filePatterns = std::move(patterns),
                      .storePaths = storePaths,
                      .recurse = true,
                      .archive = std::nullopt,
                      .settledBeforeNs = future,
                      .filesTakenInParallel = takenInParallelFrom};
  return ExpandFilePatterns(drives, request);
}

struct Case {
  const char* what;
  std::vector<std::string> patterns;
  bool storePaths;
  const char* extraFile;    // a file written late in the walk
  std::size_t duplicates;   // "Duplicate name" problems the scan reports
  std::size_t files;        // and the files it takes
  std::size_t backslashes;  // names reported for their backslash
};

TEST(FileScanTest, ATreeTakenOnSeveralThreadsIsTakenAsOneThreadTakesIt) {
  // 12 directories of 150 files and a link, one of them of 5,000 files and a link.
  constexpr std::size_t kTree = 12 * 151 + 4850;
  const std::vector<Case> cases = {
      {"every name its own", {"C:\\TREE\\*.*"}, true, nullptr, 0, kTree, 12},
      // Host names are compared exactly: F3.TXT beside f3.txt is a file of its own.
      {"two names that differ in letter case",
       {"C:\\TREE\\*.*"},
       true,
       "d9/F3.TXT",
       0,
       kTree + 1,
       12},
      {"the same tree twice", {"C:\\TREE\\*.*", "C:\\TREE\\*.*"}, true, nullptr, 0, kTree, 24},
      // The second pattern's files are taken after the first's, under names of their own.
      {"a tree, then a directory of it",
       {"C:\\TREE\\*.*", "C:\\TREE\\D3\\*.*"},
       true,
       nullptr,
       0,
       kTree + 5001,
       13},
      {"no paths: names taken in many directories",
       {"C:\\TREE\\*.*"},
       false,
       nullptr,
       1661,
       kTree + 1 - 1662,
       12},
  };
  for (const Case& test : cases) {
    testing::TempDir temp;
    WriteTree(temp.path() / "tree");
    if (test.extraFile) std::ofstream(temp.path() / "tree" / test.extraFile).close();
    const ScanResult parallel = Scan(temp.path(), test.patterns, test.storePaths, 0);
    const ScanResult serial = Scan(temp.path(), test.patterns, test.storePaths, SIZE_MAX);
    const std::vector<std::string> expected = Describe(serial);
    const std::vector<std::string> taken = Describe(parallel);
    ASSERT_EQ(taken.size(), expected.size()) << test.what;
    for (std::size_t i = 0; i < taken.size(); ++i)
      ASSERT_EQ(taken[i], expected[i]) << "line " << i << ", " << test.what;

    // And the one-thread scan is what the tree holds.
    std::size_t duplicates = 0, backslashes = 0;
    for (const Problem& problem : serial.problems) {
      duplicates += problem.message.starts_with("Duplicate name");
      backslashes += problem.message.find("holds a backslash") != std::string::npos;
    }
    EXPECT_EQ(duplicates, test.duplicates) << test.what;
    EXPECT_EQ(backslashes, test.backslashes) << test.what;
    EXPECT_EQ(serial.files.size(), test.files) << test.what;
    EXPECT_EQ(serial.EntryName(serial.files.front()), test.storePaths ? "d0/f0.txt" : "f0.txt")
        << test.what;
  }
}

}  // namespace
}  // namespace bakrun::pkzip
