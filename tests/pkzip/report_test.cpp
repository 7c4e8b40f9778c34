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

}  // namespace
}  // namespace bakrun::pkzip
