/*
 * Turns a host path into its DOS path through a drive table that is loaded on the first call and
 * kept for all later ones.
 */
#include "support/dos_path.h"

#include <stdexcept>

#include "platform/dos_drives.h"

namespace bakrun::testing {

std::string DosPathOf(const std::filesystem::path& host) {
  static const platform::DosDrives drives = [] {
    platform::DosDrives table;
    (void)table.LoadDriveTable(std::filesystem::path(BAKRUN_PROGRAM_DIR) / "drives.cfg");
    return table;
  }();
  auto dos = drives.ToDos(host);
  if (!dos) throw std::runtime_error("no DOS drive holds " + host.string());
  return *dos;
}

}  // namespace bakrun::testing
