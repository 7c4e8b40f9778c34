// The run log writer: the line of a job, appending without following a link, and the
// cut to the newest lines.

#include "backup/run_log.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/local_time.h"
#include "support/temp_dir.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;
using backup::RunLogEntry;

// A time on 2026-12-30.
std::tm At(int hour, int minute, int second) {
  return ToTm({2026, 12, 30, hour, minute, second});
}

TEST(RunLogLine, HoldsTimeResultDirectoryAndDetailAndStaysOneLine) {
  EXPECT_EQ(backup::RunLogLine({At(4, 5, 6), true, "C:\\home\\ann\\notes",
                                backup::ArchiveDetail("C:\\prog\\notes.zip", 12, 3456, 2)}),
            "2026-12-30 04:05:06 | ok | C:\\home\\ann\\notes | C:\\prog\\notes.zip, 12 entries, "
            "3456 bytes, 2 s");
  // A count of one takes the singular "entry", while zero keeps the plural, as in "0 bytes".
  EXPECT_EQ(backup::ArchiveDetail("C:\\prog\\a.zip", 1, 0, 0),
            "C:\\prog\\a.zip, 1 entry, 0 bytes, 0 s");
  // The fifth argument counts special files left out. The calls above omit it, and their text then
  // says nothing of such files.
  EXPECT_EQ(backup::ArchiveDetail("C:\\prog\\a.zip", 2, 9, 1, 1),
            "C:\\prog\\a.zip, 2 entries, 9 bytes, 1 s, 1 special file left out");
  // A directory whose name holds a line break must not start a line of its own.
  EXPECT_EQ(backup::RunLogLine({At(23, 59, 59), false, "C:\\x\r\ny", "stopped"}),
            "2026-12-30 23:59:59 | failed | C:\\x??y | stopped");
}

TEST(RunLogLine, SecondsBetweenCountsAcrossMidnightAndNeverBackwards) {
  // The date counts as well as the clock: from 23:59:59 to 00:00:01 on the next day is 2 seconds.
  EXPECT_EQ(backup::SecondsBetween(At(23, 59, 59), ToTm({2026, 12, 31, 0, 0, 1})), 2);
  EXPECT_EQ(backup::SecondsBetween(At(4, 5, 6), At(4, 7, 6)), 120);
  // An end 6 seconds before the start, as after the clock was set back, gives 0 and not -6.
  EXPECT_EQ(backup::SecondsBetween(At(4, 5, 6), At(4, 5, 0)), 0);
}

class RunLogFileTest : public ::testing::Test {
 protected:
  RunLogFileTest() : host(temp.path()) { fs::create_directories(temp.path() / "prog"); }
  // Tests of the cut pass a small limit; the others use the program's own.
  platform::Status Append(const std::string& detail, int kept = backup::kRunLogKeptLines) {
    return backup::AppendToRunLog(host.Files(), "C:\\prog", {At(4, 5, 6), false, "C:\\d", detail},
                                  kept);
  }
  // Keep temp declared before host: members are initialised in this order, and host's constructor
  // takes temp's path.
  TempDir temp;
  FakeHost host;
};

TEST_F(RunLogFileTest, AppendsCrLfLinesNewestLast) {
  ASSERT_TRUE(Append("one"));
  ASSERT_TRUE(Append("two"));
  EXPECT_EQ(temp.Read("prog/bakrun.log"),
            "2026-12-30 04:05:06 | failed | C:\\d | one\r\n"
            "2026-12-30 04:05:06 | failed | C:\\d | two\r\n");
}

TEST_F(RunLogFileTest, NeverWritesThroughASymbolicLink) {
  temp.Write("secret", "root's file\n");
  fs::create_symlink(temp.path() / "secret", temp.path() / "prog" / "bakrun.log");
  // The append reports failure and the link's target keeps its bytes, so a log replaced by a link
  // cannot direct the write to another file.
  EXPECT_FALSE(Append("x"));
  EXPECT_EQ(temp.Read("secret"), "root's file\n");
}

TEST_F(RunLogFileTest, KeepsOnlyTheNewestLines) {
  // Thirty appends, numbered 0 to 29, with a limit of 20 drop the oldest ten, so the file runs
  // from 10 to 29.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Append(std::to_string(i), 20));
  auto lines = host.Files().ReadLines("C:\\prog\\bakrun.log");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 20u);
  EXPECT_EQ(lines->front(), "2026-12-30 04:05:06 | failed | C:\\d | 10");
  EXPECT_EQ(lines->back(), "2026-12-30 04:05:06 | failed | C:\\d | 29");
  EXPECT_EQ(temp.Read("prog/bakrun.log").substr(0, 2), "20");  // whole lines kept
}

}  // namespace
}  // namespace bakrun::testing
