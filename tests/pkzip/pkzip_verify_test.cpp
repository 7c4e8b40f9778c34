// PKZIP checks every entry it deflated before the new archive replaces the old one: a
// faulty compressor (a test hook flips a byte of one file's deflated units) must never
// replace a good archive. The run names the entry, fails, and leaves no temporary file.

#include <cstdio>
#include <memory>

#include "pkzip/compress/deflate_units.h"
#include "pkzip/zip/pkzip_program.h"
#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

struct BrokenUnitCase {
  const char* name;
  const char* file;  // below tree/
  std::size_t size;  // its size: whole-file limit 8 MB, chunks above it
  bool oldArchive;   // the run updates an archive that exists
};

void PrintTo(const BrokenUnitCase& c, std::ostream* os) {
  *os << c.name;
}

class PkzipVerifyTest : public PkzipTest, public ::testing::WithParamInterface<BrokenUnitCase> {
 protected:
  void TearDown() override { pkzip::BreakDeflateUnitsForTesting(""); }

  // Runs the archiver in this process, so that the test hook reaches its compressor.
  int RunInProcess(const std::vector<std::string>& words, std::string& errors) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
    pkzip::Report report(out.get(), err.get());
    int status = pkzip::RunPkzip(words, report);
    std::fflush(err.get());
    std::rewind(err.get());
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, err.get())) > 0;)
      errors.append(buffer, n);
    return status;
  }
};

TEST_P(PkzipVerifyTest, ABrokenDeflateUnitKeepsTheOldArchiveAndNamesTheEntry) {
  const BrokenUnitCase& c = GetParam();
  temp.Write("tree/kept.txt", CompressibleText(5000, 1));
  temp.Write(std::string("tree/") + c.file, CompressibleText(c.size, 2));
  std::string oldBytes;
  if (c.oldArchive) {
    ASSERT_EQ(Pkzip({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}).status, 0);
    oldBytes = temp.Read("OUT.zip");
    temp.Write(std::string("tree/") + c.file, CompressibleText(c.size + 10, 3));  // to redo
  }

  pkzip::BreakDeflateUnitsForTesting(c.file);
  std::string errors;
  int status = RunInProcess({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}, errors);
  EXPECT_EQ(status, pkzip::kExitZipFileError) << errors;
  EXPECT_NE(errors.find("Check failed for " + Dos(std::string("tree\\") + c.file)),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("an entry failed its check; it is not changed"), std::string::npos)
      << errors;
  if (c.oldArchive) {
    EXPECT_TRUE(temp.Read("OUT.zip") == oldBytes);
  } else {
    EXPECT_FALSE(fs::exists(Host("OUT.zip")));
  }
  EXPECT_EQ(FilesBelow(temp.path()).size(), c.oldArchive ? 3u : 2u)  // no temporary file
      << ::testing::PrintToString(FilesBelow(temp.path()));

  // The same run without the fault writes an archive that checks out.
  pkzip::BreakDeflateUnitsForTesting("");
  errors.clear();
  EXPECT_EQ(RunInProcess({"-pr", Dos("OUT.zip"), Dos("tree\\*.*")}, errors), 0) << errors;
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip")));
}

INSTANTIATE_TEST_SUITE_P(
    Units, PkzipVerifyTest,
    ::testing::Values(
        BrokenUnitCase{
            .name = "WholeFileNewArchive", .file = "small.txt", .size = 20000, .oldArchive = false},
        BrokenUnitCase{
            .name = "WholeFileUpdate", .file = "small.txt", .size = 20000, .oldArchive = true},
        BrokenUnitCase{
            .name = "ChunkedFileUpdate", .file = "large.txt", .size = 9 << 20, .oldArchive = true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace bakrun::testing
