// Stored names may hold any byte: an escape sequence or a line break in one reaches no
// terminal from PKZIP.EXE or PKUNZIP.EXE (each is shown as \xHH), while the files restored
// and the entries stored keep every byte of their names. A name with a NUL byte, which no
// file can have, is refused by name.

#include <zip.h>

#include <set>

#include "pkunzip_fixture.h"
#include "support/raw_zip.h"

namespace bakrun::testing {
namespace {

const std::vector<std::pair<std::string, std::string>> kNames = {
    // stored, as the output shows it
    {"esc\x1b[31mred.txt", "esc\\x1b[31mred.txt"},
    {"line\nPKUNZIP: forged.txt", "line\\x0aPKUNZIP: forged.txt"},
    {"title\x1b]0;owned\x07.txt", "title\\x1b]0;owned\\x07.txt"},
    {"csi\xc2\x9b"
     "2J.txt",
     "csi\\xc2\\x9b"
     "2J.txt"},
};

// Any byte that a terminal acts on, other than the line ends of the output's own lines.
bool HoldsControlBytes(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F))
      return true;
  }
  return false;
}

void ExpectTerminalSafe(const ProgramRun& run, bool namesShown) {
  EXPECT_FALSE(HoldsControlBytes(run.out)) << run.out;
  EXPECT_FALSE(HoldsControlBytes(run.err)) << run.err;
  EXPECT_EQ(run.out.find("\nPKUNZIP: forged"), std::string::npos) << run.out;
  if (!namesShown) return;
  for (const auto& [stored, shown] : kNames)
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
}

TEST_F(PkunzipTest, NamesReachTheTerminalEscapedAndTheFilesKeepTheirBytes) {
  std::vector<RawEntry> entries;
  entries.reserve(kNames.size());
  for (const auto& [stored, shown] : kNames) entries.push_back({.name = stored, .data = "x"});
  temp.Write("names.zip", RawZip(entries));

  ProgramRun restore = Pkunzip({"-d", Dos("names.zip"), Dos("target") + "\\"});
  EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
  ExpectTerminalSafe(restore, true);
  for (const auto& [stored, shown] : kNames)
    EXPECT_TRUE(std::filesystem::exists(Host("target") / stored)) << shown;

  // Every line of a refusal too: a second restore without -o keeps the files and says so.
  ProgramRun again = Pkunzip({"-d", Dos("names.zip"), Dos("target") + "\\"});
  ExpectTerminalSafe(again, true);
  ProgramRun test = Pkunzip({"-t", Dos("names.zip")});
  ExpectTerminalSafe(test, true);
  ProgramRun listing = Pkunzip({"-v", Dos("names.zip")});
  EXPECT_EQ(listing.status, 0) << listing.err;
  ExpectTerminalSafe(listing, true);
  ProgramRun zipListing = Pkzip({"-v", Dos("names.zip")});
  EXPECT_EQ(zipListing.status, 0) << zipListing.err;
  ExpectTerminalSafe(zipListing, true);
}

TEST_F(PkunzipTest, PkzipShowsHostNamesEscapedAndStoresThemAsTheyAre) {
  for (const auto& [stored, shown] : kNames) temp.Write("tree/" + stored, "data");
  ProgramRun run = Pkzip({Dos("out.zip"), Dos("tree") + "\\*.*"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  ExpectTerminalSafe(run, true);

  int error = 0;
  zip_t* zip = zip_open(Host("out.zip").c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  std::set<std::string> names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
    names.insert(zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
  zip_discard(zip);
  for (const auto& [stored, shown] : kNames) EXPECT_EQ(names.count(stored), 1u) << shown;
}

// A listing's line held 512 bytes, and names past about 443 bytes were cut short.
TEST_F(PkunzipTest, ListingsShowLongNamesWhole) {
  std::string longName;
  while (longName.size() < 3000) longName += "a-directory-of-forty-bytes-in-its-name/";
  longName += "file.txt";
  temp.Write("long.zip", RawZip({{.name = longName, .data = "x"}}));
  for (const ProgramRun& run : {Pkzip({"-v", Dos("long.zip")}), Pkunzip({"-v", Dos("long.zip")})}) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  " + longName + "\n"), std::string::npos) << run.out;
  }
}

// libzip reads a NUL byte as a space: "te\0t" must not replace a user's "te t", nor a name
// of one NUL byte become a file named " ".
TEST_F(PkunzipTest, RefusesNamesWithANulByteByName) {
  temp.Write("target/te t", "mine");
  temp.Write("nul.zip", RawZip({{.name = std::string("te\0t", 4), .data = "evil"},
                                {.name = std::string(1, '\0'), .data = "evil"},
                                {.name = std::string("dir\0/x", 6), .data = "evil"},
                                {.name = "good.txt", .data = "good"}}));
  ProgramRun run = Pkunzip({"-d", "-o", Dos("nul.zip"), Dos("target") + "\\"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  for (const char* refused : {"te\\x00t", "\\x00", "dir\\x00/x"}) {
    EXPECT_NE(run.err.find("Refused " + std::string(refused) + ": the name holds a NUL byte"),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(TreeBelow(Host("target")), (std::vector<std::string>{"good.txt", "te t"}));
  EXPECT_EQ(temp.Read("target/te t"), "mine");
  EXPECT_EQ(temp.Read("target/good.txt"), "good");
}

}  // namespace
}  // namespace bakrun::testing
