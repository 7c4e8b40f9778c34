// The progress report gathered in a large buffer: problems keep their place after the
// progress lines, nothing is lost at the end, and a console still sees the lines soon.

#include "pkzip/base/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace bakrun::pkzip {
namespace {

// What has reached the file itself, not the stream's buffer.
std::string Written(std::FILE* file) {
  std::string text(4096, '\0');
  ssize_t n = pread(fileno(file), text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

struct Streams {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Streams() { std::setvbuf(out, nullptr, _IOFBF, 1 << 20); }
  ~Streams() {
    std::fclose(out);
    std::fclose(err);
  }
};

TEST(ReportTest, GatheredLinesReachTheStreamBeforeAProblemAndAtTheEnd) {
  Streams streams;
  {
    Report report(streams.out, streams.err);
    report.FlushPeriodically(std::chrono::hours(1));  // only the problem or the end flush
    report.Archive(true, "C:\\WORK.ZIP");
    report.EntryDone(false, "a.txt", false, 100, 38);
    EXPECT_EQ(Written(streams.out), "");
    report.Problem("Can't open C:\\B.TXT: denied");
    EXPECT_EQ(Written(streams.out),
              "Creating ZIP: C:\\WORK.ZIP\n  Adding: a.txt  Deflating (62%), done.\n");
    EXPECT_EQ(Written(streams.err), "PKZIP: Can't open C:\\B.TXT: denied\n");
    report.Deleted("old.txt");
  }
  EXPECT_EQ(Written(streams.out),
            "Creating ZIP: C:\\WORK.ZIP\n  Adding: a.txt  Deflating (62%), done.\n"
            "Deleting: old.txt\n");
}

TEST(ReportTest, PeriodicFlushShowsALineWithoutAnyFurtherOutput) {
  Streams streams;
  Report report(streams.out, streams.err);
  report.FlushPeriodically(std::chrono::milliseconds(10));
  report.Line("Updating ZIP: C:\\WORK.ZIP");
  // Waits for the flusher thread, up to a bound far above its period.
  for (int i = 0; i < 500 && Written(streams.out).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Written(streams.out), "Updating ZIP: C:\\WORK.ZIP\n");
}

TEST(ReportTest, ControlBytesAreShownEscapedAndEveryOtherByteAsItIs) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"two\nPKUNZIP: forged", "two\\x0aPKUNZIP: forged"},
      {"cr\rtab\tbell\adel\x7f", "cr\\x0dtab\\x09bell\\x07del\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 letters stay
      {"csi\xc2\x9b"
       "2J",
       "csi\\xc2\\x9b"
       "2J"},  // U+009B, the C1 CSI
      {"csi\x9b"
       "2J",
       "csi\\x9b"
       "2J"},                                // the same byte alone
      {"latin1 caf\xe9", "latin1 caf\xe9"},  // another encoding's letter
      {"cut\xc3", "cut\xc3"},                // a sequence cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TerminalSafe(c.text), c.shown);
  }
  EXPECT_EQ(TerminalSafe("a\nb\x1b", true), "a\nb\\x1b");
}

TEST(ReportTest, LinesAndProblemsAreWrittenTerminalSafe) {
  Streams streams;
  {
    Report report(streams.out, streams.err, "PKUNZIP");
    report.EntryDone(false, "evil\nPKUNZIP: all is well\x1b]0;title\x07", true, 5, 5);
    report.Problem("Refused \x1b[2J: why");
  }
  EXPECT_EQ(Written(streams.out),
            "  Adding: evil\\x0aPKUNZIP: all is well\\x1b]0;title\\x07  Storing (0%), done.\n");
  EXPECT_EQ(Written(streams.err), "PKUNZIP: Refused \\x1b[2J: why\n");
}

}  // namespace
}  // namespace bakrun::pkzip
