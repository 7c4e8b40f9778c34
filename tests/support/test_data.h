#pragma once
// Where the shared test data lies: $BAKRUN_TESTDATA_DIR, else the directory the build
// was configured with (../shared/testdata beside the source tree). The corpus of odd ZIP
// archives is not part of the repository, so tests that read it skip when it is absent.

#include <cstdlib>
#include <filesystem>

namespace bakrun::testing {

inline std::filesystem::path ZipCorpusDirectory() {
  const char* fromEnvironment = std::getenv("BAKRUN_TESTDATA_DIR");
  std::filesystem::path testdata = fromEnvironment && *fromEnvironment
                                       ? std::filesystem::path(fromEnvironment)
                                       : std::filesystem::path(BAKRUN_TESTDATA_DIR);
  return testdata / "zip-corpus";
}

}  // namespace bakrun::testing
