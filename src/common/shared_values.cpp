/*
 * Judges a file by one length query, whose value is read only on success.
 */
#include "common/shared_values.h"

#include "platform/dos_files.h"

namespace bakrun {

bool FileExists(const platform::DosFiles& files, std::string_view path) {
  auto length = files.FileLength(path);
  return length && *length != 0;
}

}  // namespace bakrun
