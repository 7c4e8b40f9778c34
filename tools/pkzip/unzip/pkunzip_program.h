#pragma once
// PKUNZIP.EXE's run after the process is set up: the words of its command line to an exit
// status. The drive table and the working directory, the parse (which needs to know
// which words name directories), the usage text for -h, then extracting, testing or
// viewing. main() adds only what belongs to a process.

#include <string>
#include <vector>

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/report.h"

namespace bakrun::pkzip {

UnzipExitCode RunPkunzip(const std::vector<std::string>& words, Report& report);

}  // namespace bakrun::pkzip
