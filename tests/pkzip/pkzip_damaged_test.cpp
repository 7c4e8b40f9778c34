// An update of an archive whose central directory is whole but whose end is damaged writes it
// anew, whole; entries that libzip would carry along broken (a damaged record, sizes no file
// can have) are left out and named in the words of -v, never carried into an archive that
// PKZIP's own reading then refuses. -v lists such archives and says what is wrong.

#include <functional>

#include "pkzip_fixture.h"
#include "support/raw_zip.h"

namespace bakrun::testing {
namespace {

std::string WithoutLast(std::string bytes, std::size_t lost) {
  bytes.resize(bytes.size() - lost);
  return bytes;
}

std::string StatingComment(std::string bytes, std::uint16_t length) {
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  bytes[end + 20] = static_cast<char>(length & 0xFF);
  bytes[end + 21] = static_cast<char>(length >> 8);
  return bytes;
}

// b.txt's central record says AES (99) and has no AES extra field.
std::string AesWithoutItsField(std::string bytes) {
  const std::string central("PK\x01\x02", 4);
  const std::size_t record = bytes.rfind(central, bytes.find("b.txt", bytes.find(central)));
  bytes[record + 10] = 99;
  bytes[record + 11] = 0;
  return bytes;
}

struct UpdateCase {
  const char* name;
  bool recorded = true;  // made from the directory's files (a record), or from named files
  std::function<std::string(const std::string& made)> damage = {};
  std::string warning = {};  // of a damaged end
  std::string leftOut = {};  // the message of an entry left out
  int status = 0;
};

void PrintTo(const UpdateCase& c, std::ostream* os) {
  *os << c.name;
}

class PkzipDamagedUpdateTest : public PkzipTest, public ::testing::WithParamInterface<UpdateCase> {
 protected:
  std::vector<std::string> Patterns(bool recorded) const {
    if (recorded) return {Dos("tree") + "\\*.*"};
    return {Dos("tree\\a.txt"), Dos("tree\\b.txt"), Dos("tree\\c.txt")};
  }
};

TEST_P(PkzipDamagedUpdateTest, WritesTheArchiveAnewWholeAndSaysWhatWasDamaged) {
  const UpdateCase& c = GetParam();
  temp.Write("tree/a.txt", CompressibleText(20000, 1));
  temp.Write("tree/b.txt", "bravo");
  temp.Write("tree/c.txt", CompressibleText(3000, 3));
  std::vector<std::string> words{Dos("w.zip")};
  for (const std::string& pattern : Patterns(c.recorded)) words.push_back(pattern);
  ASSERT_EQ(Pkzip(words).status, 0);
  const std::string comment = c.recorded ? "Backup of " + Dos("tree") : "";
  temp.Write("w.zip", c.damage(temp.Read("w.zip")));

  // -v lists it and says what is wrong.
  ProgramRun view = Pkzip({"-v", Dos("w.zip")});
  EXPECT_EQ(view.status, c.leftOut.empty() ? 0 : 3) << view.out << view.err;
  EXPECT_NE(view.out.find("a.txt"), std::string::npos) << view.out;
  EXPECT_NE(view.out.find("c.txt"), std::string::npos) << view.out;

  // The backup's next run, with nothing changed in the tree.
  ProgramRun run = Pkzip(words);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  if (!c.warning.empty()) {
    EXPECT_NE(
        view.err.find("Warning: the end of ZIP file " + Dos("w.zip") + " is damaged: " + c.warning),
        std::string::npos)
        << view.err;
    EXPECT_NE(
        run.err.find("Warning: the end of ZIP file " + Dos("w.zip") + " is damaged: " + c.warning),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; it is written anew from its central directory"), std::string::npos)
        << run.err;
  }
  if (!c.leftOut.empty()) {
    EXPECT_NE(run.err.find(c.leftOut), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": the archive is broken; the entry is left out"), std::string::npos)
        << run.err;
  }

  // Whole again: every file in it, the record too, and -v and unzip find nothing wrong.
  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("w.zip"), &report)) << report;
  auto entries = ZipEntries(Host("w.zip"));
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(UnzipContent(Host("w.zip"), "b.txt"), "bravo");
  ProgramRun after = Pkzip({"-v", Dos("w.zip")});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.err, "");
  ProgramRun comments = RunProgram({.argv = {"unzip", "-z", Host("w.zip").string()}});
  std::vector<std::string> lines = Lines(comments.out);
  EXPECT_EQ(lines.size() >= 2 ? lines[1] : std::string(), comment);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, PkzipDamagedUpdateTest,
    ::testing::Values(
        UpdateCase{.name = "LastByteLost",
                   .damage = [](const std::string& made) { return WithoutLast(made, 1); },
                   .warning = "its comment is cut short"},
        UpdateCase{.name = "FiveBytesLost",
                   .damage = [](const std::string& made) { return WithoutLast(made, 5); },
                   .warning = "its comment is cut short"},
        UpdateCase{.name = "CommentLengthPastTheFile",
                   .damage = [](const std::string& made) { return StatingComment(made, 0xFFFF); },
                   .warning = "its comment is cut short"},
        UpdateCase{.name = "EndRecordLostItsCommentLength",
                   .recorded = false,
                   .damage = [](const std::string& made) { return WithoutLast(made, 1); },
                   .warning = "its end record lost its last 1 of 22 bytes"},
        UpdateCase{.name = "AnUnknownMethodWithoutItsExtraField",
                   .damage = AesWithoutItsField,
                   .leftOut = "b.txt: its record is damaged: its method is AES encryption (99)",
                   .status = 3}));

// An entry of ZIP64 size 2^63 is carried into no new archive: the update leaves it out in
// the words -v uses, and the archive it writes is one its own reading takes.
TEST_F(PkzipTest, AnUpdateLeavesOutAnEntryOfImpossibleSizeAndSaysSo) {
  std::string zip64(4, '\0');
  zip64[0] = 1;   // ZIP64 extra field
  zip64[2] = 16;  // two values
  for (std::uint64_t value : {std::uint64_t{1} << 63, std::uint64_t{5}})
    for (int i = 0; i < 8; ++i) zip64.push_back(static_cast<char>(value >> (8 * i)));
  temp.Write(
      "w.zip",
      RawZip(
          {{.name = "huge.bin", .data = "small", .centralExtra = zip64, .statedSizes = 0xFFFFFFFF},
           {.name = "kept.txt", .data = "kept"}}));
  const std::string words = "its size (9223372036854775808 bytes) passes what a file can hold";

  ProgramRun view = Pkzip({"-v", Dos("w.zip")});
  EXPECT_EQ(view.status, 3);
  EXPECT_NE(view.err.find("huge.bin: " + words + ": the archive is broken"), std::string::npos)
      << view.err;

  temp.Write("tree/new.txt", "new");
  ProgramRun run = Pkzip({Dos("w.zip"), Dos("tree\\new.txt")});
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_NE(run.err.find("huge.bin: " + words + ": the archive is broken; the entry is left out"),
            std::string::npos)
      << run.err;
  ProgramRun after = Pkzip({"-v", Dos("w.zip")});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(UnzipTestPasses(Host("w.zip")));
  auto entries = ZipEntries(Host("w.zip"));
  EXPECT_EQ(entries.count("huge.bin"), 0u);
  EXPECT_EQ(entries.count("kept.txt"), 1u);
  EXPECT_EQ(entries.count("new.txt"), 1u);
}

}  // namespace
}  // namespace bakrun::testing
