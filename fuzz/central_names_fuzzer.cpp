// The archiver's own reader of a central directory on any bytes taken for an archive:
// the stored names it puts back over libzip's, and the whole directory an update plans
// from. Every name must be the bytes that stand in the file where the reader says, the
// two readings must agree, and a broken file gives nothing, never a crash or a read
// outside the file.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_file.h"
#include "pkzip/archive/central_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun::pkzip;
  bakrun::fuzz::WriteInput("fuzz.zip", data, size);
  const int fd = ::open((bakrun::fuzz::FuzzDirectory() / "fuzz.zip").c_str(), O_RDONLY);
  if (fd < 0) __builtin_trap();
  const auto count = CentralEntryCount(fd);
  const auto all = ReadCentralNames(fd, [](std::size_t, std::string_view) { return true; });
  const auto odd =
      ReadCentralNames(fd, [](std::size_t ordinal, std::string_view) { return ordinal % 2 == 1; });
  const auto directory = ReadCentralDirectory(fd);
  ::close(fd);

  if (all) {
    if (!count || all->size() != *count) __builtin_trap();  // every record, in order
    for (std::size_t i = 0; i < all->size(); ++i) {
      const CentralName& name = (*all)[i];
      if (name.ordinal != i) __builtin_trap();
      if (name.nameOffset > size || name.name.size() > size - name.nameOffset) __builtin_trap();
      if (std::memcmp(data + name.nameOffset, name.name.data(), name.name.size()) != 0)
        __builtin_trap();
    }
    // Picking fewer records reads the same ones.
    if (!odd) __builtin_trap();
    std::size_t next = 0;
    for (const CentralName& name : *all) {
      if (name.ordinal % 2 == 0) continue;
      if (next >= odd->size() || (*odd)[next].name != name.name ||
          (*odd)[next].nameOffset != name.nameOffset) {
        __builtin_trap();
      }
      ++next;
    }
    if (next != odd->size()) __builtin_trap();
  }
  if (directory) {
    // A directory laid out as libzip writes one is a directory whose names can be read.
    if (!all || directory->entries.size() != all->size() ||
        directory->nameOffsets.size() != all->size()) {
      __builtin_trap();
    }
    for (std::size_t i = 0; i < all->size(); ++i) {
      if (directory->entries[i].index != i) __builtin_trap();
      if (directory->nameOffsets[i] >= directory->names.size()) __builtin_trap();
      if (directory->Name(i) != AsLibzipReadsIt((*all)[i].name)) __builtin_trap();
    }
  }
  return 0;
}
