#include "pkzip/compress/deflate_trial.h"

#include <libdeflate.h>

#include <array>

namespace bakrun::pkzip {
namespace {

// Chosen by measurement (libdeflate 1.14, normal level, the files of 64 KiB or more of
// the benchmark trees): on the generated tree three 16 KiB samples cost about a seventh of
// the full deflates they save on its random files, and they judge every file of it and of
// the real tree as the full deflate does. Of 168 gzip and PNG files they keep 12 as they
// are that deflate would have shrunk by 0.1 % (5,949 bytes of 5.3 MB); 8 KiB samples
// missed 14 (7,904 bytes) to save a further 7 %, five 16 KiB samples 8 (4,639 bytes) for
// 1.6 times the time. At the smallest size tried the samples cover three quarters of the
// data; below it a trial saves too little.
constexpr std::size_t kSampleBytes = std::size_t{16} * 1024;
constexpr std::size_t kSmallestTried = std::size_t{64} * 1024;
// Data that compresses nearly always shrinks already in its first kilobyte (599 of the
// 601 files of the real tree), so the trial begins there: that costs it a tenth of a
// first 16 KiB sample (0.01 s against 0.10 s on the real tree, for 1.4 s of deflate). A
// sample more can only keep more data deflated, never keep compressible data as it is.
constexpr std::size_t kProbeBytes = 1024;

}  // namespace

std::vector<DeflateTrialSample> DeflateTrialSamples(std::size_t length) {
  if (length < kSmallestTried) return {};
  const std::size_t last = length - kSampleBytes;
  return {{0, kProbeBytes}, {0, kSampleBytes}, {last / 2, kSampleBytes}, {last, kSampleBytes}};
}

bool DeflateTrialFindsNoGain(libdeflate_compressor* compressor, const unsigned char* data,
                             std::size_t length) {
  const std::vector<DeflateTrialSample> samples = DeflateTrialSamples(length);
  if (samples.empty()) return false;
  // Room for one byte less than the sample: libdeflate gives 0 when it does not fit.
  std::array<unsigned char, kSampleBytes - 1> room;
  for (const DeflateTrialSample& sample : samples) {
    if (libdeflate_deflate_compress(compressor, data + sample.offset, sample.length, room.data(),
                                    sample.length - 1) != 0)
      return false;
  }
  return true;
}

}  // namespace bakrun::pkzip
