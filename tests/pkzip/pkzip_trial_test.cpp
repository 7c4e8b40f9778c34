// Large files that deflate cannot shrink are stored after a trial on samples of them, without
// a full deflate; files that compress are deflated as before. Each case writes one file of
// text or random bytes with the other kind laid over chosen samples of the trial, and
// checks the entry's method and that the entry gives back the file (Info-ZIP's test checks
// its CRC-32). The samples are the ones the trial takes, so the files follow it when its
// samples change; above the whole-file limit they lie in the file's first chunk, which
// decides for all chunks.

#include <algorithm>
#include <vector>

#include "pkzip/compress/deflate_trial.h"
#include "pkzip/compress/parallel_compressor.h"
#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

enum class Bytes { Text, Random };

// Which of the trial's samples get the other kind of bytes.
// RunInLastSample lays a run of 64 equal bytes into the last sample: enough for the trial
// to find a gain, too little for deflate to shrink random bytes around it.
enum class Over { Nothing, EverySample, MiddleSample, LastSample, RunInLastSample };

struct TrialCase {
  const char* name;
  std::size_t size;
  Bytes bytes;
  Over over;
  const char* method;  // zipinfo's
};

void PrintTo(const TrialCase& c, std::ostream* os) {
  *os << c.name;
}

const pkzip::CompressionLimits kLimits;

std::string Fill(Bytes bytes, std::size_t size, unsigned seed) {
  return bytes == Bytes::Text ? CompressibleText(size, seed) : RandomBytes(size, seed);
}

std::string FileFor(const TrialCase& c) {
  std::string file = Fill(c.bytes, c.size, 11);
  if (c.over == Over::Nothing) return file;
  // The trial looks at a whole file, or at the first chunk of a larger one.
  std::vector<pkzip::DeflateTrialSample> samples = pkzip::DeflateTrialSamples(
      c.size > kLimits.wholeFileLimit ? static_cast<std::size_t>(kLimits.chunkSize) : c.size);
  if (samples.empty()) {
    ADD_FAILURE() << "no trial for " << c.size << " bytes";
    return file;
  }
  if (c.over == Over::RunInLastSample) {
    file.replace(samples.back().offset + 100, 64, std::string(64, 'q'));
    return file;
  }
  // The last sample lies at the end, the one before it in the middle.
  if (c.over == Over::MiddleSample) samples = {samples[samples.size() - 2]};
  if (c.over == Over::LastSample) samples = {samples.back()};
  const Bytes other = c.bytes == Bytes::Text ? Bytes::Random : Bytes::Text;
  unsigned seed = 12;
  for (const pkzip::DeflateTrialSample& sample : samples)
    file.replace(sample.offset, sample.length, Fill(other, sample.length, seed++));
  return file;
}

class PkzipTrialTest : public PkzipTest, public ::testing::WithParamInterface<TrialCase> {};

TEST_P(PkzipTrialTest, StoresWhatTheTrialFindsIncompressibleAndGivesTheFileBack) {
  const TrialCase& c = GetParam();
  const std::string file = FileFor(c);
  ASSERT_EQ(file.size(), c.size);
  temp.Write("tree/data.bin", file);
  ProgramRun run = Pkzip({Dos("OUT.zip"), Dos("tree\\data.bin")});
  ASSERT_EQ(run.status, 0) << run.err;
  auto entries = ZipEntries(Host("OUT.zip"));
  ASSERT_EQ(entries.count("data.bin"), 1u);
  EXPECT_EQ(entries["data.bin"].method, c.method);
  EXPECT_EQ(entries["data.bin"].size, c.size);
  std::string report;
  EXPECT_TRUE(UnzipTestPasses(Host("OUT.zip"), &report)) << report;
  EXPECT_TRUE(UnzipContent(Host("OUT.zip"), "data.bin") == file);
}

constexpr std::size_t kWhole = std::size_t{1} << 20;             // one unit, with a trial
constexpr std::size_t kChunked = (std::size_t{9} << 20) + 4321;  // above the whole-file limit

INSTANTIATE_TEST_SUITE_P(
    Files, PkzipTrialTest,
    ::testing::Values(TrialCase{.name = "RandomIsStored",
                                .size = kWhole,
                                .bytes = Bytes::Random,
                                .over = Over::Nothing,
                                .method = "stor"},
                      TrialCase{.name = "TextIsDeflated",
                                .size = kWhole,
                                .bytes = Bytes::Text,
                                .over = Over::Nothing,
                                .method = "defN"},
                      // The trial's one misjudgement, taken for its speed: the rest would compress.
                      TrialCase{.name = "TextWithRandomSamplesIsStored",
                                .size = kWhole,
                                .bytes = Bytes::Text,
                                .over = Over::EverySample,
                                .method = "stor"},
                      // Any sample that shrinks sends the file to the full deflate.
                      TrialCase{.name = "RandomWithTextInTheMiddleIsDeflated",
                                .size = kWhole,
                                .bytes = Bytes::Random,
                                .over = Over::MiddleSample,
                                .method = "defN"},
                      TrialCase{.name = "RandomWithTextAtTheEndIsDeflated",
                                .size = kWhole,
                                .bytes = Bytes::Random,
                                .over = Over::LastSample,
                                .method = "defN"},
                      // The first chunk's trial finds a gain, its deflate none: the later
                      // chunks, deflated meanwhile, must be stored with it.
                      TrialCase{.name = "ChunkedRandomThatTheTrialMisjudgesIsStored",
                                .size = kChunked,
                                .bytes = Bytes::Random,
                                .over = Over::RunInLastSample,
                                .method = "stor"},
                      TrialCase{.name = "ChunkedRandomIsStored",
                                .size = kChunked,
                                .bytes = Bytes::Random,
                                .over = Over::Nothing,
                                .method = "stor"},
                      TrialCase{.name = "ChunkedTextWithRandomSamplesIsStored",
                                .size = kChunked,
                                .bytes = Bytes::Text,
                                .over = Over::EverySample,
                                .method = "stor"},
                      TrialCase{.name = "ChunkedRandomWithTextInTheFirstChunksMiddleIsDeflated",
                                .size = kChunked,
                                .bytes = Bytes::Random,
                                .over = Over::MiddleSample,
                                .method = "defN"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace bakrun::testing
