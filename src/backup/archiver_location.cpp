/*
 * Looks for each program by appending its name straight to the directory, so a missing final
 * backslash would name another file.
 */
#include "backup/archiver_location.h"

#include "common/shared_values.h"

namespace bakrun::backup {

bool HoldsArchiver(const platform::DosFiles& files, const std::string& directory) {
  return FileExists(files, directory + "pkzip.exe");
}

bool HoldsRestorer(const platform::DosFiles& files, const std::string& directory) {
  return FileExists(files, directory + "pkunzip.exe");
}

}  // namespace bakrun::backup
