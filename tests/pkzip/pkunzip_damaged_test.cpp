// Archives that no ZIP library writes, built byte by byte: entries whose data overlap (a ZIP
// bomb) are refused before anything is written; an archive whose central directory is
// whole but whose end or one record is damaged gives its good entries back and names the
// bad one.

#include "pkunzip_fixture.h"
#include "support/raw_zip.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

struct BombCase {
  const char* name;
  std::vector<RawEntry> entries;
  std::string why;  // in the message that calls the archive unsafe
};

void PrintTo(const BombCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<RawEntry> RecordsSharingOneEntry(int copies) {
  std::vector<RawEntry> entries{{.name = "big.bin", .data = std::string(64 << 10, 'x')}};
  for (int i = 0; i < copies; ++i)
    entries.push_back({.name = "copy" + std::to_string(i) + ".bin", .dataOf = 0});
  return entries;
}

class PkunzipBombTest : public PkunzipTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(PkunzipBombTest, RefusesTheArchiveAsUnsafeWithNothingWritten) {
  const BombCase& c = GetParam();
  temp.Write("bomb.zip", RawZip(c.entries));
  for (const char* action : {"-d", "-t"}) {
    SCOPED_TRACE(action);
    ProgramRun run = Pkunzip({action, "-o", Dos("bomb.zip"), Dos("target") + "\\"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_NE(run.err.find("Can't read ZIP file " + Dos("bomb.zip") + ": it is unsafe: " + c.why),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("Inflating"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Extracting"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Testing"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(Host("target")));
  }
}

RawEntry StatedAs(RawEntry entry, std::uint32_t size) {
  entry.statedSizes = size;
  return entry;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, PkunzipBombTest,
    ::testing::Values(
        BombCase{.name = "TwoHundredRecordsOfOneEntry",
                 .entries = RecordsSharingOneEntry(200),
                 .why = "the data of big.bin and of copy0.bin overlap"},
        BombCase{.name = "DataThatHoldsTheNextEntry",
                 .entries = {StatedAs({.name = "a.txt", .data = std::string(100, 'a')}, 150),
                             {.name = "b.txt", .data = std::string(100, 'b')}},
                 .why = "the data of a.txt and of b.txt overlap"},
        BombCase{.name = "DataThatRunsIntoTheDirectory",
                 .entries = {{.name = "a.txt", .data = "alpha"},
                             StatedAs({.name = "b.txt", .data = "bravo"}, 60)},
                 .why = "the data of b.txt overlaps the central directory"}));

// The same entries without overlap restore as any archive does.
TEST_F(PkunzipTest, RestoresEntriesThatEachHaveTheirOwnData) {
  temp.Write("plain.zip", RawZip({{.name = "a.txt", .data = "alpha"},
                                  {.name = "b.txt", .data = "bravo"},
                                  {.name = "empty.txt"}}));
  ProgramRun run = Pkunzip({"-d", Dos("plain.zip"), Dos("target") + "\\"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(TreeBelow(Host("target")), (std::vector<std::string>{"a.txt", "b.txt", "empty.txt"}));
  EXPECT_EQ(temp.Read("target/b.txt"), "bravo");
}

}  // namespace
}  // namespace bakrun::testing
