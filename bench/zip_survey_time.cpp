// Times the survey of an archive's central directory (components/zip_survey.h: the overlap
// check, the damaged end and records) beside libzip's own opening of the same archive,
// which every reader pays anyway. Timed by bench/pkunzip_survey_100k.sh.
//
//   zip_survey_time ARCHIVE [RUNS]
//
// Prints the median of RUNS (default 21) of each, in milliseconds, and what the survey found.

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "components/central_directory.h"
#include "components/zip_survey.h"

namespace {

template <typename Work>
double MedianMs(int runs, const Work& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zip_survey_time ARCHIVE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  bakrun::components::ArchiveFileBytes file(argv[1]);
  bakrun::components::ZipSurvey survey;
  const double surveyMs = MedianMs(runs, [&] { survey = bakrun::components::SurveyZip(file); });
  std::uint64_t entries = 0;
  const double openMs = MedianMs(runs, [&] {
    int error = 0;
    zip_t* zip = zip_open(argv[1], ZIP_RDONLY, &error);
    if (zip == nullptr) std::exit(1);
    entries = static_cast<std::uint64_t>(zip_get_num_entries(zip, 0));
    zip_discard(zip);
  });
  std::printf(
      "entries %llu: survey %.2f ms, libzip open %.2f ms (medians of %d); whole %d, "
      "unsafe \"%s\"\n",
      static_cast<unsigned long long>(entries), surveyMs, openMs, runs,
      survey.directoryWhole ? 1 : 0, survey.unsafe.c_str());
  return 0;
}
