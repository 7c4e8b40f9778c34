// Opens an archive through the ZIP information component and reads the name of every
// entry, as the archive viewer does when it fills its list. Timed against `unzip -Z1` by
// bench/zip_info_100k.sh.
//
//   zip_info_list [--names] ARCHIVE
//
// Prints the number of entries and of name bytes read, or with --names every name, one a
// line, so the listing can be checked against unzip's.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "components/zip_info.h"
#include "platform/dos_drives.h"

int main(int argc, char** argv) {
  bool printNames = argc == 3 && std::strcmp(argv[1], "--names") == 0;
  if (argc != 2 && !printNames) {
    std::fprintf(stderr, "usage: zip_info_list [--names] ARCHIVE\n");
    return 2;
  }
  bakrun::platform::DosDrives drives;  // C: is the host root
  auto dosPath = drives.ToDos(std::filesystem::absolute(argv[argc - 1]));
  if (!dosPath) {
    std::fprintf(stderr, "zip_info_list: %s has no DOS path\n", argv[argc - 1]);
    return 1;
  }

  bakrun::components::ZipInfo info(drives);
  info.SetZipFile(*dosPath);
  if (!info.LastError().empty()) {
    std::fprintf(stderr, "zip_info_list: %s\n", info.LastError().c_str());
    return 1;
  }
  unsigned long long nameBytes = 0;
  int failed = 0;
  for (int i = 0; i < info.ItemCount(); ++i) {
    auto name = info.ItemFileName(i);
    if (!name) {
      ++failed;
      continue;
    }
    nameBytes += name->size();
    if (printNames) std::printf("%s\n", name->c_str());
  }
  if (!printNames) std::printf("%d entries, %llu name bytes\n", info.ItemCount(), nameBytes);
  return failed == 0 ? 0 : 1;
}
