// PKUNZIP.EXE's command line on any words (the input cut at NUL bytes into argv; a word
// whose last byte is '#' names a directory that exists): an answer or a message, never a
// crash. An accepted line names an archive with an extension, and its target and file
// patterns are words as given, trimmed, never empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pkzip/archive/archive_name.h"
#include "pkzip/unzip/unzip_command_line.h"
#include "platform/dos_text.h"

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
  auto isDirectory = [](const std::string& word) {
    if (word.empty()) __builtin_trap();  // empty words are skipped before this
    return word.back() == '#';
  };
  auto options = ParseUnzipCommandLine(words, isDirectory);
  if (!options) {
    if (options.error().empty()) __builtin_trap();  // a refusal says why
    return 0;
  }
  if (options->help || options->version) return 0;
  if (options->zipFile.empty()) __builtin_trap();
  if (WithZipExtension(options->zipFile) != options->zipFile) __builtin_trap();
  auto given = [](const std::string& word) {
    return !word.empty() && bakrun::platform::TrimSpaces(word) == word;
  };
  if (!options->targetDirectory.empty() && !given(options->targetDirectory)) __builtin_trap();
  for (const std::string& pattern : options->filePatterns) {
    if (!given(pattern)) __builtin_trap();
  }
  return 0;
}
