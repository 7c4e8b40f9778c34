#pragma once
// A cheap look at data before it is deflated in full: data that does not compress (random
// bytes, files that are compressed already) is deflated only to be thrown away, at the
// full cost of deflate. A few samples spread over the data are deflated instead, by the
// same compressor; when none of them shrinks at all, the data is taken for incompressible
// and kept as it is. When any sample shrinks, the caller deflates in full as it would
// without the trial, so data that compresses gives the same bytes as ever. The trial can
// only be wrong one way: data whose samples do not compress but whose rest does is kept
// larger than deflate would have made it.

#include <cstddef>
#include <vector>

struct libdeflate_compressor;

namespace bakrun::pkzip {

struct DeflateTrialSample {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The samples the trial deflates, in the order it deflates them; none for data too small
// for the trial to pay.
std::vector<DeflateTrialSample> DeflateTrialSamples(std::size_t length);

// True when the data has samples and deflate shrinks none of them by a single byte.
bool DeflateTrialFindsNoGain(libdeflate_compressor* compressor, const unsigned char* data,
                             std::size_t length);

}  // namespace bakrun::pkzip
