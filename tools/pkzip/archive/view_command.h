#pragma once
// -v: lists the entries of an archive (those matching the file patterns, or all) through the
// ZIP information component, the same reader the archive viewer uses.

#include <string>
#include <vector>

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/report.h"
#include "platform/dos_drives.h"

namespace bakrun::pkzip {

ExitCode RunView(const std::string& zipFile, const std::vector<std::string>& filePatterns,
                 const platform::DosDrives& drives, Report& report);

}  // namespace bakrun::pkzip
