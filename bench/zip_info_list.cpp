// Opens an archive through the ZIP information component and reads the name of every
// entry, as the archive viewer does when it fills its list. Timed against `unzip -Z1` by
// bench/zip_info_100k.sh.
//
//   zip_info_list [--names] [--tz-as-found] ARCHIVE
//
// Prints the number of entries and of name bytes read, or with --names every name, one a
// line, so the listing can be checked against unzip's. Like the programs that use the
// component, it first makes the time zone be read once per run (platform/time_zone.h);
// --tz-as-found leaves the environment alone, to show what that saves.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "components/zip_info.h"
#include "platform/dos_drives.h"
#include "platform/time_zone.h"

int main(int argc, char** argv) {
  bool printNames = false;
  bool timeZoneAsFound = false;
  const char* archive = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--names") == 0)
      printNames = true;
    else if (std::strcmp(argv[i], "--tz-as-found") == 0)
      timeZoneAsFound = true;
    else if (archive == nullptr)
      archive = argv[i];
    else
      archive = "";
  }
  if (archive == nullptr || *archive == '\0') {
    std::fprintf(stderr, "usage: zip_info_list [--names] [--tz-as-found] ARCHIVE\n");
    return 2;
  }
  if (!timeZoneAsFound) bakrun::platform::ReadTimeZoneOncePerRun();

  bakrun::platform::DosDrives drives;  // C: is the host root
  auto dosPath = drives.ToDos(std::filesystem::absolute(archive));
  if (!dosPath) {
    std::fprintf(stderr, "zip_info_list: %s has no DOS path\n", archive);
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
