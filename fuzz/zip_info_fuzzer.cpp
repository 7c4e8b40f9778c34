// The ZIP information reader on any bytes taken for an archive: every property of every
// entry is asked, as the viewer and PKZIP.EXE -v ask them. A broken archive may give
// errors, never a crash, a hang or a read outside the file.

#include <cstddef>
#include <cstdint>

#include "components/zip_info.h"
#include "fuzz_file.h"
#include "platform/dos_drives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun;
  fuzz::WriteInput("fuzz.zip", data, size);
  platform::DosDrives drives;
  drives.MapDrive('C', fuzz::FuzzDirectory());
  components::ZipInfo info(drives);
  info.SetZipFile("C:\\fuzz.zip");
  const int count = info.ItemCount();
  if (count < 0 || (count > 0 && !info.LastError().empty())) __builtin_trap();
  for (int i = -1; i <= count; ++i) {
    (void)info.ItemFileName(i);
    (void)info.ItemCRC(i);
    (void)info.ItemCompressed(i);
    (void)info.ItemUncompressed(i);
    (void)info.ItemMethod(i);
    (void)info.ItemDate(i);
    (void)info.ItemTime(i);
    (void)info.ItemFileComment(i);
  }
  // Out of range is an error, never an answer.
  if (info.ItemFileName(-1) || info.ItemFileName(count)) __builtin_trap();
  return 0;
}
