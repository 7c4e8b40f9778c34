#pragma once
// -d: deletes the entries that the file patterns pick (PickedEntries, entry_names.h). Deleting
// every entry removes the archive file, as libzip does with an archive left empty.

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/report.h"
#include "pkzip/zip/command_line.h"
#include "platform/dos_drives.h"

namespace bakrun::pkzip {

ExitCode RunDelete(const Options& options, const platform::DosDrives& drives, Report& report);

}  // namespace bakrun::pkzip
