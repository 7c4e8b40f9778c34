// PKZIP.EXE writes what the fuzzer gives, PKUNZIP.EXE reads it back: both programs' runs,
// in this process, on files made of the input. The first byte picks the compression
// level, the second how many files (1 to 4) the rest is cut into. The archive must test
// clean and every file must come back byte for byte: anything else is a lost backup.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "pkzip/base/report.h"
#include "pkzip/unzip/pkunzip_program.h"
#include "pkzip/zip/pkzip_program.h"

namespace {

namespace fs = std::filesystem;

using bakrun::fuzz::Dos;

// A restored file's bytes; a file that went in and did not come back is a finding.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) __builtin_trap();  // a file that went in did not come back
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun::pkzip;
  static const char* const kLevels[] = {"-en", "-ex", "-ef", "-es", "-e0"};
  const std::string level = kLevels[size > 0 ? data[0] % 5 : 0];
  const std::size_t files = size > 1 ? data[1] % 4 + 1 : 1;
  const std::size_t skip = size < 2 ? size : 2;
  const std::string input(reinterpret_cast<const char*>(data) + skip, size - skip);

  const fs::path root = bakrun::fuzz::FuzzDirectory();
  const fs::path tree = root / "tree", restored = root / "restored", zip = root / "OUT.ZIP";
  fs::remove_all(tree);
  fs::remove_all(restored);
  fs::remove(zip);
  fs::create_directories(tree);
  fs::create_directories(restored);
  std::vector<std::string> parts;
  for (std::size_t i = 0, at = 0; i < files; ++i) {
    const std::size_t length = i + 1 == files ? input.size() - at : input.size() / files;
    parts.push_back(input.substr(at, length));
    at += length;
    std::ofstream out(tree / ("f" + std::to_string(i)), std::ios::binary);
    out.write(parts.back().data(), static_cast<std::streamsize>(parts.back().size()));
    if (!out.flush()) __builtin_trap();
  }

  std::FILE* quiet = std::fopen("/dev/null", "w");
  if (quiet == nullptr) __builtin_trap();
  {
    Report report(quiet, quiet, "PKZIP");
    if (RunPkzip({level, Dos(zip), Dos(tree / "*.*")}, report) != kExitOk) __builtin_trap();
  }
  {
    Report report(quiet, quiet, "PKUNZIP");
    if (RunPkunzip({"-t", Dos(zip)}, report) != kUnzipOk) __builtin_trap();
    if (RunPkunzip({Dos(zip), Dos(restored) + "\\"}, report) != kUnzipOk) __builtin_trap();
  }
  std::fclose(quiet);
  for (std::size_t i = 0; i < files; ++i) {
    if (ReadFile(restored / ("f" + std::to_string(i))) != parts[i]) __builtin_trap();
  }
  return 0;
}
