// PKZIP.EXE's command line on any words (the input cut at NUL bytes into argv): an answer
// or a message, never a crash; an accepted line names an archive with an extension.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pkzip/archive/archive_name.h"
#include "pkzip/zip/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun::pkzip;
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) words.clear();
  auto options = ParseCommandLine(words);
  if (!options) {
    if (options.error().empty()) __builtin_trap();  // a refusal says why
    return 0;
  }
  if (options->help || options->version) return 0;
  if (options->zipFile.empty()) __builtin_trap();
  if (WithZipExtension(options->zipFile) != options->zipFile) __builtin_trap();
  return 0;
}
