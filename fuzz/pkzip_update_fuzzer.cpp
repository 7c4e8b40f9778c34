// PKZIP.EXE updates whatever old archive the fuzzer gives with the files of a small tree.
// Whatever the run's status, the archive it leaves is the old one byte for byte, or one
// that its own listing (-v) takes whole; no temporary file is left beside it; and a run
// that ends 0 has stored every file of the tree. (An update once carried an entry of
// impossible size into an archive that -v then called broken, with status 0.)

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "components/zip_info.h"
#include "fuzz_file.h"
#include "pkzip/base/report.h"
#include "pkzip/zip/pkzip_program.h"
#include "platform/dos_drives.h"

namespace {

namespace fs = std::filesystem;
using bakrun::fuzz::Dos;
using bakrun::fuzz::ReadFile;

bool Holds(const fs::path& zip, const std::string& name) {
  bakrun::platform::DosDrives drives;
  bakrun::components::ZipInfo info(drives);
  info.SetZipFile(Dos(zip));
  for (int i = 0; i < info.ItemCount(); ++i) {
    if (auto stored = info.ItemFileName(i); stored && *stored == name) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun::pkzip;
  const fs::path root = bakrun::fuzz::FuzzDirectory();
  const fs::path tree = root / "tree", zip = root / "old.zip";
  if (!fs::exists(tree / "b.txt")) {
    fs::create_directories(tree / "sub");
    std::ofstream(tree / "a.txt", std::ios::binary) << "alpha alpha alpha alpha";
    std::ofstream(tree / "sub" / "b.txt", std::ios::binary) << "bravo";
  }
  // A file of its own each time: no mark of an earlier run counts on it.
  fs::remove(zip);
  bakrun::fuzz::WriteInput("old.zip", data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);

  std::FILE* quiet = std::fopen("/dev/null", "w");
  if (quiet == nullptr) __builtin_trap();
  ExitCode status = kExitOk;
  {
    Report report(quiet, quiet, "PKZIP");
    status = static_cast<ExitCode>(RunPkzip({"-pr", Dos(zip), Dos(tree / "*.*")}, report));
  }
  const bool unchanged = fs::exists(zip) && ReadFile(zip) == before;
  if (!unchanged || status == kExitOk) {
    Report report(quiet, quiet, "PKZIP");
    if (RunPkzip({"-v", Dos(zip)}, report) != kExitOk) __builtin_trap();
  }
  std::fclose(quiet);
  if (status == kExitOk && (!Holds(zip, "a.txt") || !Holds(zip, "sub/b.txt"))) __builtin_trap();
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().filename().string().rfind(".pkzip-", 0) == 0) __builtin_trap();
  }
  return 0;
}
