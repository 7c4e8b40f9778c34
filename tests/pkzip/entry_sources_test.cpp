// Every regular file of a run reaches libzip through one source, which tells the entries
// apart only by the order of libzip's commands. Commands in that order must give each
// entry its own file; any other order must fail rather than give one entry another's data.

#include "pkzip/archive/entry_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkzip/archive/archive.h"
#include "pkzip/base/report.h"
#include "pkzip/compress/parallel_compressor.h"
#include "pkzip/scan/file_patterns.h"
#include "pkzip/scan/scanned_files.h"
#include "platform/dos_drives.h"
#include "support/temp_dir.h"

namespace bakrun::pkzip {
namespace {

// Two files of different sizes, their compressor, and the run's source over them.
class EntrySourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Write("tree/a.txt", std::string(3000, 'a'));
    temp_.Write("tree/b.txt", "bb");
    drives_.MapDrive('C', temp_.path());
    ScanRequest request;
    request.filePatterns = {"C:\\TREE\\*.*"};
    scan_ = std::make_unique<ScanResult>(ExpandFilePatterns(drives_, request));
    ASSERT_EQ(scan_->files.size(), 2u);
    files_ = std::make_unique<ScannedFiles>(*scan_);
    for (std::size_t i = 0; i < scan_->files.size(); ++i) files_->Add(i);
    compressor_ = std::make_unique<ParallelCompressor>(*files_, 6, CompressionLimits{});
    compressor_->Start();
    sink_ = std::tmpfile();
    report_ = std::make_unique<Report>(sink_, sink_);
    sources_ =
        std::make_unique<EntrySources>(*compressor_, *scan_, *files_, 6, *report_, failures_);
    auto archive = Archive::Open(temp_.path() / "x.zip", true);
    ASSERT_TRUE(archive) << archive.error();
    archive_.emplace(std::move(*archive));
    for (int i = 0; i < 2; ++i) holds_.push_back(sources_->Next(*archive_, false));
    ASSERT_NE(holds_[0], nullptr);
  }
  void TearDown() override {
    for (zip_source_t* hold : holds_) zip_source_free(hold);  // never handed to libzip
    holds_.clear();
    archive_.reset();  // lets go of its directory's lock
    sources_.reset();
    compressor_.reset();
    report_.reset();
    if (sink_ != nullptr) std::fclose(sink_);
  }

  zip_int64_t Command(zip_source_cmd_t command) {
    unsigned char buffer[8192];
    zip_file_attributes_t attributes;
    zip_file_attributes_init(&attributes);
    switch (command) {
      case ZIP_SOURCE_STAT:
        stat_ = {};
        return EntrySources::Callback(sources_.get(), &stat_, sizeof(stat_), command);
      case ZIP_SOURCE_READ:
        return EntrySources::Callback(sources_.get(), buffer, sizeof(buffer), command);
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
        return EntrySources::Callback(sources_.get(), &attributes, sizeof(attributes), command);
      default:
        return EntrySources::Callback(sources_.get(), nullptr, 0, command);
    }
  }

  // One entry as libzip 1.7 writes it; the size its final stat gives.
  std::uint64_t WriteEntry() {
    EXPECT_GE(Command(ZIP_SOURCE_STAT), 0);
    EXPECT_EQ(Command(ZIP_SOURCE_OPEN), 0);
    while (Command(ZIP_SOURCE_READ) > 0) {
    }
    EXPECT_EQ(Command(ZIP_SOURCE_CLOSE), 0);
    EXPECT_GE(Command(ZIP_SOURCE_STAT), 0);
    const std::uint64_t size = stat_.size;
    EXPECT_GE(Command(ZIP_SOURCE_GET_FILE_ATTRIBUTES), 0);
    return size;
  }

  testing::TempDir temp_;
  platform::DosDrives drives_;
  std::unique_ptr<ScanResult> scan_;
  std::unique_ptr<ScannedFiles> files_;
  std::unique_ptr<ParallelCompressor> compressor_;
  std::FILE* sink_ = nullptr;
  std::unique_ptr<Report> report_;
  SourceFailures failures_;
  std::unique_ptr<EntrySources> sources_;
  std::optional<Archive> archive_;
  std::vector<zip_source_t*> holds_;
  zip_stat_t stat_{};
};

TEST_F(EntrySourcesTest, EachEntryInTurnGetsItsOwnFile) {
  // Every entry holds the same source.
  EXPECT_EQ(holds_[0], holds_[1]);
  EXPECT_EQ(WriteEntry(), 3000u);
  EXPECT_EQ(WriteEntry(), 2u);
  EXPECT_TRUE(failures_.first.empty()) << failures_.first;
}

TEST_F(EntrySourcesTest, ACommandOutOfTurnFailsTheRun) {
  struct Case {
    const char* what;
    std::vector<zip_source_cmd_t> before;  // accepted
    zip_source_cmd_t refused;
  };
  const std::vector<Case> cases = {
      {"data before it was opened", {ZIP_SOURCE_STAT}, ZIP_SOURCE_READ},
      {"opened twice", {ZIP_SOURCE_STAT, ZIP_SOURCE_OPEN}, ZIP_SOURCE_OPEN},
      {"a stat while reading", {ZIP_SOURCE_OPEN, ZIP_SOURCE_READ}, ZIP_SOURCE_STAT},
      {"attributes before the data", {ZIP_SOURCE_STAT}, ZIP_SOURCE_GET_FILE_ATTRIBUTES},
      {"closed before it was opened", {}, ZIP_SOURCE_CLOSE},
      // The next entry opened without the attributes that end this one.
      {"the next entry too soon",
       {ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT},
       ZIP_SOURCE_OPEN},
  };
  for (const Case& test : cases) {
    TearDown();
    failures_ = {};
    SetUp();
    for (zip_source_cmd_t command : test.before)
      ASSERT_GE(Command(command), 0) << test.what << ": command " << command;
    EXPECT_EQ(Command(test.refused), -1) << test.what;
    EXPECT_NE(failures_.first.find("out of turn"), std::string::npos) << test.what;
  }
}

TEST_F(EntrySourcesTest, NoCommandIsTakenPastTheLastEntry) {
  WriteEntry();
  WriteEntry();
  EXPECT_EQ(Command(ZIP_SOURCE_STAT), -1);
  EXPECT_NE(failures_.first.find("entry 3 of 2 out of turn"), std::string::npos) << failures_.first;
}

}  // namespace
}  // namespace bakrun::pkzip
