#pragma once
// -v: lists the entries of an archive (those matching the file patterns, or all) through the
// ZIP information component, the same reader the archive viewer uses.

#include "command_line.h"
#include "exit_codes.h"
#include "platform/dos_drives.h"
#include "report.h"

namespace bakrun::pkzip {

ExitCode RunView(const Options& options, const platform::DosDrives& drives, Report& report);

}  // namespace bakrun::pkzip
