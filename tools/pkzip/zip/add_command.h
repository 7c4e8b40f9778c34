#pragma once
// Adding files to an archive: add (the default), -u update and -f freshen.
//
// A file whose entry exists is compared with it first. In add mode an entry whose file
// has the same size, the same DOS time and the same CRC-32 is kept exactly as stored (libzip
// copies it raw), any other is replaced; -u and -f replace an entry only when the file is
// newer. Entries are matched by name without regard to letter case, as in DOS.

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/report.h"
#include "pkzip/zip/command_line.h"
#include "platform/dos_drives.h"

namespace bakrun::pkzip {

ExitCode RunAdd(const Options& options, const platform::DosDrives& drives, Report& report);

}  // namespace bakrun::pkzip
