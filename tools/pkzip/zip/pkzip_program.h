#pragma once
// PKZIP.EXE's run after the process is set up: the words of its command line to an exit
// status. The usage text for -h, a failing parse with its message, the drive table beside
// the program and the host's working directory, then the command that the options name.
// main() adds only what belongs to a process (signals, the time zone, line-buffered output).

#include <string>
#include <vector>

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/report.h"

namespace bakrun::pkzip {

ExitCode RunPkzip(const std::vector<std::string>& words, Report& report);

}  // namespace bakrun::pkzip
