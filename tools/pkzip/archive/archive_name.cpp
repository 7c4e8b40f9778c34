/*
 * Only a dot after the last backslash, slash or colon counts as an extension, so "C:\A.B\WORK"
 * still becomes "C:\A.B\WORK.ZIP".
 */
#include "pkzip/archive/archive_name.h"

namespace bakrun::pkzip {

std::string WithZipExtension(std::string_view zipFile) {
  std::size_t nameStart = zipFile.find_last_of("\\/:");
  std::string_view name =
      nameStart == std::string_view::npos ? zipFile : zipFile.substr(nameStart + 1);
  std::string result(zipFile);
  if (name.find('.') == std::string_view::npos) result += ".ZIP";
  return result;
}

}  // namespace bakrun::pkzip
