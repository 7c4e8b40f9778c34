#include "platform/session_report.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace bakrun::platform {
namespace {

namespace fs = std::filesystem;
using End = SessionReport::End;
using Program = SessionReport::Program;

TEST(SessionReport, LivesBesideItsBatchFile) {
  EXPECT_EQ(SessionReportPath("C:\\prog\\BAKRUN.bat"), "C:\\prog\\BAKRUN.sts");
  EXPECT_EQ(SessionReportPath("C:\\my.dir\\RUN"), "C:\\my.dir\\RUN.sts");
  EXPECT_EQ(SessionReportPath("JOB.BAT"), "JOB.sts");
}

// Every report reads back as written; a line of a known key with a value the session
// never writes makes the whole file no report, so a damaged or forged one is never
// taken for an archiver's success.
TEST(SessionReport, ReadsBackWhatItWroteAndRefusesAnythingElse) {
  const SessionReport reports[] = {
      {},
      {.end = End::Ended, .program = Program::Exited, .status = 0},
      {.end = End::Stopped, .program = Program::Exited, .status = 255},
      {.end = End::Stopped, .program = Program::Signalled, .status = 15},
      {.end = End::Ended, .program = Program::NotFound},
      {.end = End::Running, .program = Program::CannotStart, .copyFailed = true},
  };
  for (const SessionReport& report : reports) {
    EXPECT_EQ(ParseSessionReport(SessionReportLines(report)), report)
        << ::testing::PrintToString(SessionReportLines(report));
  }
  EXPECT_EQ(ParseSessionReport({"session ended", "program exit 18", "later key 1"}),
            (SessionReport{.end = End::Ended, .program = Program::Exited, .status = 18}));
  const TextLines broken[] = {
      {},
      {"program exit 0"},  // no session line
      {"session over"},
      {"session ended", "program exit 256"},
      {"session ended", "program exit -1"},
      {"session ended", "program exit 0x1"},
      {"session ended", "program exit 0 0"},
      {"session ended", "program signal 65"},
      {"session ended", "program gone"},
      {"session ended", "copy done"},
  };
  for (const TextLines& lines : broken) {
    EXPECT_EQ(ParseSessionReport(lines), std::nullopt) << ::testing::PrintToString(lines);
  }
}

TEST(SessionReport, IsWrittenOverALinkAndNeverReadThroughOne) {
  testing::TempDir temp;
  DosDrives drives;
  drives.MapDrive('C', temp.path());
  DosFiles files(drives);
  const SessionReport done{.end = End::Ended, .program = Program::Exited, .status = 0};

  temp.Write("elsewhere.txt", "the user's own");
  fs::create_symlink(temp.path() / "elsewhere.txt", temp.path() / "BAKRUN.sts");
  ASSERT_TRUE(WriteSessionReport(files, "C:\\BAKRUN.sts", done));
  EXPECT_FALSE(fs::is_symlink(temp.path() / "BAKRUN.sts"));
  EXPECT_EQ(temp.Read("elsewhere.txt"), "the user's own");
  EXPECT_EQ(ReadSessionReport(files, "C:\\BAKRUN.sts"), done);

  // A link to a report is not read: it could be anybody's.
  fs::rename(temp.path() / "BAKRUN.sts", temp.path() / "real.sts");
  fs::create_symlink(temp.path() / "real.sts", temp.path() / "BAKRUN.sts");
  EXPECT_EQ(ReadSessionReport(files, "C:\\BAKRUN.sts"), std::nullopt);
  EXPECT_EQ(ReadSessionReport(files, "C:\\missing.sts"), std::nullopt);
}

}  // namespace
}  // namespace bakrun::platform
