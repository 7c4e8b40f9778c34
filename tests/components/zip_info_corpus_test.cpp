// The regression archives of another ZIP project: valid, odd and deliberately broken ones.
// Every archive that Python's zipfile lists must list the same here, entry for entry; the
// few where libzip and zipfile part ways for a reason are named, with the reason, in
// zip_corpus_exceptions.txt. No archive may bring the component down.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "components/zip_info.h"
#include "support/dos_path.h"
#include "support/test_data.h"
#include "zip_test_support.h"

namespace bakrun::components {
namespace {

namespace fs = std::filesystem;
using testing::ComponentRows;
using testing::PythonListings;

fs::path CorpusDir() {
  return bakrun::testing::ZipCorpusDirectory();
}

std::vector<fs::path> CorpusArchives(const fs::path& dir) {
  std::vector<fs::path> archives;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".zip")
      archives.push_back(entry.path());
  std::sort(archives.begin(), archives.end());
  return archives;
}

// Archive name -> reason, from lines "name reason..."; '#' starts a comment line.
std::map<std::string, std::string> Exceptions() {
  std::map<std::string, std::string> exceptions;
  std::ifstream in(std::string(BAKRUN_SOURCE_DIR) + "/tests/components/zip_corpus_exceptions.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, reason;
    fields >> name;
    std::getline(fields >> std::ws, reason);
    exceptions[name] = reason;
  }
  return exceptions;
}

class ZipInfoCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = CorpusDir();
    if (!fs::is_directory(dir_))
      GTEST_SKIP() << "no ZIP corpus at " << dir_
                   << "; set BAKRUN_TESTDATA_DIR to the directory that holds zip-corpus/";
    archives_ = CorpusArchives(dir_);
    ASSERT_FALSE(archives_.empty()) << dir_;
  }

  fs::path dir_;
  std::vector<fs::path> archives_;
  platform::DosDrives drives_;  // C: is the host root, as for DosPathOf
};

TEST_F(ZipInfoCorpus, EveryArchiveAnswersEveryPropertyWithoutCrashing) {
  for (const auto& archive : archives_) {
    SCOPED_TRACE(archive.filename().string());
    ZipInfo info(drives_);
    info.SetZipFile(bakrun::testing::DosPathOf(archive));
    if (info.ItemCount() == 0 && !info.LastError().empty()) {
      EXPECT_NE(info.LastError().find(bakrun::testing::DosPathOf(archive)), std::string::npos)
          << info.LastError();
    }
    // Each property is a value or an error with a message; reading past either end too.
    for (int i = -1; i <= info.ItemCount(); ++i) {
      bool inside = i >= 0 && i < info.ItemCount();
      auto name = info.ItemFileName(i);
      EXPECT_EQ(name.ok(), inside);
      if (!name) {
        EXPECT_NE(name.error(), "");
      }
      ComponentRows(info);  // every other property of every entry
    }
  }
}

TEST_F(ZipInfoCorpus, ListsEveryArchiveThatZipfileListsTheSameWay) {
  auto python = PythonListings(archives_);
  ASSERT_EQ(python.size(), archives_.size()) << "zip_listing.py did not run";
  auto exceptions = Exceptions();

  int compared = 0;
  std::set<std::string> stillExceptions;
  for (const auto& archive : archives_) {
    std::string name = archive.filename().string();
    SCOPED_TRACE(name);
    const auto& listing = python[archive.string()];
    if (!listing.listed) {
      EXPECT_EQ(exceptions.count(name), 0u) << "zipfile does not list it: " << listing.reason;
      continue;
    }
    ZipInfo info(drives_);
    info.SetZipFile(bakrun::testing::DosPathOf(archive));
    auto rows = ComponentRows(info);
    bool same = info.LastError().empty() && rows == listing.rows;
    if (auto exception = exceptions.find(name); exception != exceptions.end()) {
      // A recorded exception must still differ, so the list says what is true.
      EXPECT_FALSE(same) << "listed as an exception (" << exception->second
                         << ") but now agrees with zipfile; remove its line";
      stillExceptions.insert(name);
      continue;
    }
    EXPECT_EQ(info.LastError(), "");
    EXPECT_EQ(info.ItemCount(), static_cast<int>(listing.rows.size()));
    EXPECT_EQ(rows, listing.rows);
    ++compared;
  }
  for (const auto& [name, reason] : exceptions)
    EXPECT_TRUE(stillExceptions.count(name)) << name << " is an exception but not in the corpus";
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace bakrun::components
