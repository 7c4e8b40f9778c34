// A wide directory's stats are shared among the listing's threads; what it gives must be
// what one thread gives: the names in order, each with its own facts, every problem and
// link target at its name, and the subdirectories in name order.

#include "pkzip/scan/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "support/temp_dir.h"

namespace bakrun::pkzip {
namespace {

namespace fs = std::filesystem;

// The listing as lines: per directory its items in order, then each subdirectory.
void Describe(const DirectoryListing& listing, std::vector<std::string>& lines) {
  for (const DirectoryListing::Item& item : listing.items) {
    if (item.problem) {
      lines.push_back("problem " + listing.problems[item.index].message);
      continue;
    }
    const DirectoryListing::File& file = listing.files[item.index];
    std::string line = (file.facts.symlink ? "link " : "file ") + listing.entryPrefix +
                       listing.Name(file) + " " + std::to_string(file.facts.size);
    if (auto target = listing.linkTargets.find(item.index); target != listing.linkTargets.end())
      line += " -> " + target->second;
    lines.push_back(line);
  }
  for (const auto& subdirectory : listing.subdirectories) {
    lines.push_back("directory " + subdirectory->entryPrefix);
    Describe(*subdirectory, lines);
  }
}

struct ExpectedLines {
  std::vector<std::string> flat;       // without -r
  std::vector<std::string> recursive;  // with -r
};

// Fills a directory with `count` names, each a number and most of them a regular file
// whose size is that number, so that facts put at the wrong name show. Among them, at
// fixed places: links (their size is their target's length), names with a backslash
// (reported where they stand), a FIFO (left out), the archive (left out) and two
// subdirectories, one of them wide too.
ExpectedLines WriteWideDirectory(const fs::path& host, const std::string& dos,
                                 const std::string& prefix, const std::string& pattern,
                                 std::size_t count, bool nested, FileIdentity& archive) {
  fs::create_directories(host);
  struct Name {
    std::string name;
    enum Kind { kFile, kLink, kBackslashFile, kBackslashDirectory, kSubdirectory } kind;
  };
  std::vector<Name> names;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    if (i % 397 == 7) {
      fs::create_symlink("target-" + number, host / number);
      names.push_back({number, Name::kLink});
    } else if (i % 601 == 5) {
      names.push_back({number + "\\x", Name::kBackslashFile});
      std::ofstream(host / names.back().name).close();
    } else if (i == 1000) {
      // Neither stored nor reported.
      if (::mkfifo((host / number).c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << number;
    } else if (i == 1200) {
      names.push_back({number + "\\d", Name::kBackslashDirectory});
      fs::create_directory(host / names.back().name);
    } else if (i == 1500 || (i == 1600 && nested)) {
      fs::create_directory(host / number);
      names.push_back({number, Name::kSubdirectory});
    } else {
      std::ofstream(host / number).close();
      fs::resize_file(host / number, i);
      if (i == 2000 && nested) {
        archive = ExamineName(host / number)->identity;
        continue;
      }
      names.push_back({number, Name::kFile});
    }
  }
  std::sort(names.begin(), names.end(),
            [](const Name& a, const Name& b) { return a.name < b.name; });

  ExpectedLines expected;
  std::vector<std::string> subdirectoryLines;
  for (const Name& name : names) {
    const bool matches = platform::MatchesDosPattern(pattern, name.name);
    const std::string backslash = "problem Can't add " + JoinHostPath(host, name.name) + " in " +
                                  dos + ": its name holds a backslash, which DOS takes for a path";
    switch (name.kind) {
      case Name::kFile:
      case Name::kLink: {
        const bool link = name.kind == Name::kLink;
        if (!matches) break;
        const std::string target = "target-" + name.name;
        std::string line = (link ? "link " : "file ") + prefix + name.name + " " +
                           (link ? std::to_string(target.size()) + " -> " + target : name.name);
        expected.flat.push_back(line);
        expected.recursive.push_back(line);
        break;
      }
      case Name::kBackslashFile:
        if (!matches) break;
        expected.flat.push_back(backslash);
        expected.recursive.push_back(backslash);
        break;
      case Name::kBackslashDirectory:
        expected.recursive.push_back(backslash);
        break;
      case Name::kSubdirectory: {
        subdirectoryLines.push_back("directory " + prefix + name.name + "/");
        const bool wide = name.name == "1600";
        ExpectedLines below = WriteWideDirectory(
            host / name.name, platform::JoinDos(dos, name.name), prefix + name.name + "/", pattern,
            wide ? kNamesExaminedInParallel + 300 : 20, false, archive);
        subdirectoryLines.insert(subdirectoryLines.end(), below.recursive.begin(),
                                 below.recursive.end());
        break;
      }
    }
  }
  expected.recursive.insert(expected.recursive.end(), subdirectoryLines.begin(),
                            subdirectoryLines.end());
  return expected;
}

TEST(DirectoryListingTest, WideDirectoriesAreListedAsOneThreadListsThem) {
  // Every name, and a pattern that takes about a fifth of them: the pattern is matched
  // where each name is examined, so a result given to the wrong name shows in either.
  for (const std::string pattern : {"*.*", "*7*"}) {
    testing::TempDir temp;
    FileIdentity archive;
    const ExpectedLines expected =
        WriteWideDirectory(temp.path() / "wide", "C:\\WIDE", "", pattern,
                           kNamesExaminedInParallel + 1000, true, archive);
    ASSERT_GT(expected.recursive.size(), 500u) << pattern;

    for (const bool recurse : {false, true}) {
      for (const unsigned threads : {1u, 2u, 3u, 8u, 16u}) {
        const ListingRequest request{pattern, recurse, archive, threads, nullptr};
        const auto listing = ListTree((temp.path() / "wide").string(), "C:\\WIDE", request);
        std::vector<std::string> lines;
        Describe(*listing, lines);
        const std::vector<std::string>& wanted = recurse ? expected.recursive : expected.flat;
        const std::string run =
            pattern + ", -r " + std::to_string(recurse) + ", threads " + std::to_string(threads);
        ASSERT_EQ(lines.size(), wanted.size()) << run;
        for (std::size_t i = 0; i < lines.size(); ++i)
          ASSERT_EQ(lines[i], wanted[i]) << "line " << i << ", " << run;
        EXPECT_TRUE(listing->matched) << run;
      }
    }
  }
}

// A subdirectory swapped for a link to another directory after its parent was listed:
// the listing must not follow it there (the tree's owner can make the swap, and a run as
// root would store files that owner may not read).
TEST(DirectoryListingTest, ADirectorySwappedForALinkWhileListedIsNotFollowed) {
  testing::TempDir temp;
  temp.Write("tree/a.txt", "a");
  temp.Write("tree/sub/mine.txt", "mine");
  temp.Write("tree/sub/deeper/mine.txt", "mine");
  temp.Write("secret/shadow.txt", "not for the tree's owner");
  const fs::path tree = temp.path() / "tree";
  for (const char* swapped : {"sub", "sub/deeper"}) {
    ListingRequest request{"*.*", true, std::nullopt, 4, nullptr};
    request.beforeOpening = [&](const std::string& path) {
      if (path != (tree / swapped).string()) return;
      fs::rename(tree / swapped, temp.path() / "moved-away");
      fs::create_directory_symlink(temp.path() / "secret", tree / swapped);
    };
    const auto listing = ListTree(tree.string(), "C:\\TREE", request);
    std::vector<std::string> lines;
    Describe(*listing, lines);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_EQ(all.find("shadow"), std::string::npos) << all;
    EXPECT_NE(all.find("another directory took its place while PKZIP ran"), std::string::npos)
        << all;
    EXPECT_NE(all.find("file a.txt"), std::string::npos) << all;
    // Back as it was for the next case.
    fs::remove(tree / swapped);
    fs::rename(temp.path() / "moved-away", tree / swapped);
  }
}

}  // namespace
}  // namespace bakrun::pkzip
