// Archives that no ZIP library writes, built byte by byte: entries whose data overlap (a ZIP
// bomb) are refused before anything is written; an archive whose central directory is
// whole but whose end or one record is damaged gives its good entries back and names the
// bad one.

#include <functional>

#include "pkunzip_fixture.h"
#include "support/raw_zip.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// One archive that must be refused. The entries go to RawZip as they stand, and the test looks for
// the refusal with `why` directly after "it is unsafe: ", so `why` must repeat the program's
// wording, including which entry is named first.
struct BombCase {
  const char* name;
  std::vector<RawEntry> entries;
  std::string why;  // in the message that calls the archive unsafe
};

// GoogleTest finds this through the type's namespace and prints the case's name for a failing
// parameter instead of dumping the struct.
void PrintTo(const BombCase& c, std::ostream* os) {
  *os << c.name;
}

// Returns copies + 1 records, of which only the first carries data; the others point at entry 0 by
// its index in the list. With 200 copies, 201 records lead to one block of 64 KiB, so about 13 MB
// would be restored from it.
std::vector<RawEntry> RecordsSharingOneEntry(int copies) {
  std::vector<RawEntry> entries{{.name = "big.bin", .data = std::string(64 << 10, 'x')}};
  for (int i = 0; i < copies; ++i)
    entries.push_back({.name = "copy" + std::to_string(i) + ".bin", .dataOf = 0});
  return entries;
}

// WithParamInterface adds only the parameter, because PkunzipTest is a fixture already and a
// second ::testing::Test base would make the class ambiguous.
class PkunzipBombTest : public PkunzipTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(PkunzipBombTest, RefusesTheArchiveAsUnsafeWithNothingWritten) {
  const BombCase& c = GetParam();
  temp.Write("bomb.zip", RawZip(c.entries));
  // The test action must refuse just as the restore does, since both would have to read the
  // overlapping data.
  for (const char* action : {"-d", "-t"}) {
    SCOPED_TRACE(action);
    ProgramRun run = Pkunzip({action, "-o", Dos("bomb.zip"), Dos("target") + "\\"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_NE(run.err.find("Can't read ZIP file " + Dos("bomb.zip") + ": it is unsafe: " + c.why),
              std::string::npos)
        << run.err;
    // A progress line for even one entry would mean the check came after work had begun.
    EXPECT_EQ(run.out.find("Inflating"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Extracting"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Testing"), std::string::npos) << run.out;
    // Not even the empty target directory may be made, so the refusal has to come before the
    // directory is created.
    EXPECT_FALSE(fs::exists(Host("target")));
  }
}

// Takes the entry by value, so that a case can build one and restate its size inside an
// initializer list. Only the stated size changes, not the data: "bravo" stated as 60 bytes claims
// 55 bytes past its end, which for the last entry reach into the central directory.
RawEntry StatedAs(RawEntry entry, std::uint32_t size) {
  entry.statedSizes = size;
  return entry;
}

// The first case shares one block of data on purpose, while the other two overlap through a size
// that is too large. There a.txt has 100 bytes and states 150, so its claim runs over the local
// header of b.txt that follows it.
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
  // The entry without data matters here: its range is empty and must not be taken for an overlap
  // with a neighbour.
  temp.Write("plain.zip", RawZip({{.name = "a.txt", .data = "alpha"},
                                  {.name = "b.txt", .data = "bravo"},
                                  {.name = "empty.txt"}}));
  ProgramRun run = Pkunzip({"-d", Dos("plain.zip"), Dos("target") + "\\"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(TreeBelow(Host("target")), (std::vector<std::string>{"a.txt", "b.txt", "empty.txt"}));
  EXPECT_EQ(temp.Read("target/b.txt"), "bravo");
}

// `lost` must not exceed the size, as the subtraction is unsigned and would wrap. An end record
// without a comment is 22 bytes long, its last two being the comment's length. Losing 1 byte
// halves that field; losing 5 takes the whole field and three bytes of the central directory's
// offset before it.
std::string WithoutLast(std::string bytes, std::size_t lost) {
  bytes.resize(bytes.size() - lost);
  return bytes;
}

// Rewrites the comment length in the end of central directory record, two bytes at offset 20, low
// byte first. The search runs from the back because that record stands last, and the bytes must
// hold its signature. With 0xFFFF the record promises 65535 bytes of comment that the file does
// not have.
std::string StatingComment(std::string bytes, std::uint16_t length) {
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  bytes[end + 20] = static_cast<char>(length & 0xFF);
  bytes[end + 21] = static_cast<char>(length >> 8);
  return bytes;
}

// One way to damage a good archive and what both runs must make of it. The defaults describe a run
// without complaint, so a case states only what differs.
struct DamagedCase {
  const char* name;
  // The archive's bytes from those of PKZIP.EXE's archive of tree/ (a.txt, b.txt, c.txt).
  std::function<std::string(const std::string& made)> damage;
  std::string warning = {};  // on standard error; empty: none
  // Kept apart from the test's status because they can differ: when only the archive's end is
  // damaged, the restore returns 0 with every file back, while the test returns 1.
  int restoreStatus = 0;
  int testStatus = 0;
  std::vector<std::string> restored = {};
  std::string named = {};  // the damaged entry's message
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

class PkunzipDamagedTest : public PkunzipTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(PkunzipDamagedTest, RestoresAndTestsTheGoodEntriesAndSaysWhatIsDamaged) {
  const DamagedCase& c = GetParam();
  temp.Write("tree/a.txt", CompressibleText(20000, 1));
  temp.Write("tree/b.txt", "bravo");
  temp.Write("tree/c.txt", CompressibleText(3000, 3));
  ASSERT_EQ(Pkzip({Dos("made.zip"), Dos("tree") + "\\*.*"}).status, 0);
  // The damage works on a copy of the bytes under another name, starting from an archive that was
  // just made with status 0, so whatever the runs report comes from the damage alone.
  temp.Write("damaged.zip", c.damage(temp.Read("made.zip")));

  ProgramRun test = Pkunzip({"-t", Dos("damaged.zip")});
  EXPECT_EQ(test.status, c.testStatus) << test.out << test.err;
  ProgramRun restore = Pkunzip({"-d", Dos("damaged.zip"), Dos("target") + "\\"});
  EXPECT_EQ(restore.status, c.restoreStatus) << restore.out << restore.err;
  for (const ProgramRun* run : {&test, &restore}) {
    if (c.warning.empty()) {
      // A case without a warning also proves that a bad record in the directory is not reported as
      // a damaged end.
      EXPECT_EQ(run->err.find("Warning"), std::string::npos) << run->err;
    } else {
      EXPECT_NE(run->err.find("Warning: the end of ZIP file " + Dos("damaged.zip") +
                              " is damaged: " + c.warning),
                std::string::npos)
          << run->err;
    }
    if (!c.named.empty()) {
      EXPECT_NE(run->err.find(c.named), std::string::npos) << run->err;
    }
  }
  // The whole tree is compared, so a damaged entry may not leave even an empty file behind.
  EXPECT_EQ(TreeBelow(Host("target")), c.restored);
  for (const std::string& name : c.restored)
    EXPECT_EQ(temp.Read("target/" + name), temp.Read("tree/" + name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, PkunzipDamagedTest,
    ::testing::Values(
        DamagedCase{.name = "LastByteLost",
                    .damage = [](const std::string& made) { return WithoutLast(made, 1); },
                    .warning = "its comment is cut short",
                    .restoreStatus = 0,
                    .testStatus = 1,
                    .restored = {"a.txt", "b.txt", "c.txt"}},
        DamagedCase{.name = "FiveBytesLost",
                    .damage = [](const std::string& made) { return WithoutLast(made, 5); },
                    .warning = "its comment is cut short",
                    .restoreStatus = 0,
                    .testStatus = 1,
                    .restored = {"a.txt", "b.txt", "c.txt"}},
        DamagedCase{.name = "CommentLengthPastTheFile",
                    .damage = [](const std::string& made) { return StatingComment(made, 0xFFFF); },
                    .warning = "its comment is cut short",
                    .restoreStatus = 0,
                    .testStatus = 1,
                    .restored = {"a.txt", "b.txt", "c.txt"}},
        DamagedCase{.name = "AnUnknownMethodWithoutItsExtraField",
                    .damage =
                        [](const std::string& made) {
                          // b.txt's central record says AES (99) and has no AES field.
                          std::string bytes = made;
                          const std::string central("PK\x01\x02", 4);
                          // The name also stands in the entry's local header, so the search starts
                          // at the first central record. From the name, the search back for the
                          // signature finds the start of the record that holds it.
                          const std::size_t name = bytes.find("b.txt", bytes.find(central));
                          const std::size_t record = bytes.rfind(central, name);
                          // The compression method is the two bytes at offset 10 of a central
                          // record, low byte first, so 99 is written as 99, 0. The local header
                          // keeps the real method.
                          bytes[record + 10] = 99;
                          bytes[record + 11] = 0;
                          return bytes;
                        },
                    .restoreStatus = 3,
                    .testStatus = 3,
                    .restored = {"a.txt", "c.txt"},
                    .named = "Entry 2, b.txt, is damaged: its method is AES encryption (99)"}));

// An entry's data is checked as it is read, whether whole (up to 4 MiB) or a piece at a
// time (larger ones): a size other than the stated one, or bytes that do not give the
// stated CRC-32, fail that entry alone, in the test and in the restore, and no file of it
// is left behind.
struct DataCase {
  // Becomes the last part of the test's name, so it must be unique and free of spaces and
  // punctuation.
  std::string name;
  // The real length of the data; the stated one is 1000 bytes less or more in the size cases.
  std::size_t size;
  bool deflate;
  enum class Damage { StatedSmaller, StatedLarger, ByteFlipped } damage;
  std::string message;  // after "bad.bin: "
};

void PrintTo(const DataCase& c, std::ostream* os) {
  *os << c.name;
}

// Gives ten cases: for each of two sizes, both methods with a size stated too small and too large,
// and one flipped byte in stored data. The sizes lie on either side of the 4 MiB limit, so both
// ways of reading are covered. For 100000 bytes the messages name 99000 and 101000 as the stated
// sizes.
std::vector<DataCase> DataCases() {
  std::vector<DataCase> cases;
  for (std::size_t size : {std::size_t{100000}, std::size_t{6} << 20}) {
    const std::string kind = size > (std::size_t{4} << 20) ? "Large" : "Small";
    for (bool deflate : {true, false}) {
      const std::string method = deflate ? "Deflated" : "Stored";
      cases.push_back(
          {kind + method + "StatedSmaller", size, deflate, DataCase::Damage::StatedSmaller,
           "it holds more data than its stated size of " + std::to_string(size - 1000) + " bytes"});
      cases.push_back({kind + method + "StatedLarger", size, deflate,
                       DataCase::Damage::StatedLarger,
                       "it holds " + std::to_string(size) + " bytes, not its stated " +
                           std::to_string(size + 1000)});
    }
    // A stored entry's bytes are its file's: one of them changed is a CRC error.
    cases.push_back(
        {kind + "StoredByteFlipped", size, false, DataCase::Damage::ByteFlipped, "CRC error"});
  }
  return cases;
}

class PkunzipDataTest : public PkunzipTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(PkunzipDataTest, ADamagedEntryFailsAloneAndLeavesNoFile) {
  const DataCase& c = GetParam();
  const std::string data = c.deflate ? CompressibleText(c.size, 5) : RandomBytes(c.size, 5);
  // A good entry on each side of the bad one shows that the run neither loses what came before nor
  // stops at the failure.
  WriteArchive(Host("w.zip"), {{"good.txt", "good"},
                               {"bad.bin", data, kFileMode | 0644, 946684800, c.deflate},
                               {"after.txt", "after"}});
  switch (c.damage) {
    case DataCase::Damage::StatedSmaller:
      PatchStatedSize(Host("w.zip"), "bad.bin", static_cast<std::uint32_t>(c.size - 1000));
      break;
    case DataCase::Damage::StatedLarger:
      PatchStatedSize(Host("w.zip"), "bad.bin", static_cast<std::uint32_t>(c.size + 1000));
      break;
    case DataCase::Damage::ByteFlipped: {
      std::string bytes = temp.Read("w.zip");
      // The data is stored as it is, so 64 bytes from its middle can be found again in the
      // archive; random bytes make a match elsewhere practically impossible.
      const std::size_t at = bytes.find(data.substr(c.size / 2, 64));
      ASSERT_NE(at, std::string::npos);
      // Flipping one bit always changes the byte and keeps the length, so the size check passes
      // and only the CRC-32 can fail.
      bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
      temp.Write("w.zip", bytes);
      break;
    }
  }
  ProgramRun test = Pkunzip({"-t", Dos("w.zip")});
  EXPECT_EQ(test.status, 2) << test.out << test.err;
  // The verdict on each entry goes to standard output, the reason for a failure to standard error.
  EXPECT_NE(test.out.find("Testing: bad.bin  FAILED"), std::string::npos) << test.out;
  EXPECT_NE(test.out.find("Testing: after.txt  OK"), std::string::npos) << test.out;
  EXPECT_NE(test.err.find("bad.bin: " + c.message), std::string::npos) << test.err;

  ProgramRun restore = Pkunzip({"-d", Dos("w.zip"), Dos("target") + "\\"});
  EXPECT_EQ(restore.status, 2) << restore.out << restore.err;
  EXPECT_NE(restore.err.find("Can't restore bad.bin: " + c.message), std::string::npos)
      << restore.err;
  // Neither bad.bin nor a partly written file under another name may remain, although some of its
  // data may have been read before the error showed.
  EXPECT_EQ(TreeBelow(Host("target")), (std::vector<std::string>{"after.txt", "good.txt"}));
  EXPECT_EQ(temp.Read("target/after.txt"), "after");
}

INSTANTIATE_TEST_SUITE_P(Entries, PkunzipDataTest, ::testing::ValuesIn(DataCases()),
                         [](const ::testing::TestParamInfo<DataCase>& test) {
                           return test.param.name;
                         });

}  // namespace
}  // namespace bakrun::testing
