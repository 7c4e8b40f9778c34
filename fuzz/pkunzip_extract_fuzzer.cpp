// PKUNZIP.EXE restores whatever archive the fuzzer gives, with -d -o (where a restore
// reaches farthest), into a target that holds a link to a directory outside it: nothing
// outside the target may change, and no temporary file of the restore may be left in it,
// whatever the archive's names, links, sizes, methods or damage.

#include <sys/xattr.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz_file.h"
#include "pkzip/base/report.h"
#include "pkzip/unzip/pkunzip_program.h"

namespace {

namespace fs = std::filesystem;
using bakrun::fuzz::Dos;
using bakrun::fuzz::ReadFile;

std::set<std::string> NamesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// A temporary file of the restore: it bears the restore's mark, which a restored file never
// does (its name proves nothing: an entry may be named ".pkunzip.1234.5").
bool IsTemporaryFile(const fs::directory_entry& entry) {
  return !entry.is_symlink() &&
         ::getxattr(entry.path().c_str(), "user.pkunzip.temporary", nullptr, 0) >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun::pkzip;
  const fs::path root = bakrun::fuzz::FuzzDirectory();
  const fs::path outside = root / "outside", target = root / "target", zip = root / "in.zip";
  fs::remove_all(target);
  fs::create_directories(outside);
  fs::create_directories(target);
  { std::ofstream(outside / "precious.txt", std::ios::binary | std::ios::trunc) << "precious"; }
  fs::create_directory_symlink(outside, target / "planted");
  bakrun::fuzz::WriteInput("in.zip", data, size);

  std::FILE* quiet = std::fopen("/dev/null", "w");
  if (quiet == nullptr) __builtin_trap();
  {
    Report report(quiet, quiet, "PKUNZIP");
    (void)RunPkunzip({"-d", "-o", Dos(zip), Dos(target) + "\\"}, report);
  }
  std::fclose(quiet);

  // Nothing outside the target changed or appeared.
  if (NamesIn(root) != std::set<std::string>{"in.zip", "outside", "target"}) __builtin_trap();
  if (NamesIn(outside) != std::set<std::string>{"precious.txt"}) __builtin_trap();
  if (ReadFile(outside / "precious.txt") != "precious") __builtin_trap();
  if (!fs::is_symlink(target / "planted")) __builtin_trap();
  // No temporary file is left below the target (links are not followed).
  for (const auto& entry : fs::recursive_directory_iterator(target)) {
    if (IsTemporaryFile(entry)) __builtin_trap();
  }
  return 0;
}
