// PKZIP.EXE: a PKZIP-compatible command-line archiver for the backup scripts. The
// session runner starts it with the words of the script line as arguments.

#include <cstdio>
#include <string>
#include <vector>

#include "host_files.h"
#include "pkzip_program.h"
#include "platform/program_files.h"
#include "platform/time_zone.h"
#include "report.h"

int main(int argc, char** argv) {
  using namespace bakrun::pkzip;
  bakrun::platform::ReadTimeZoneOncePerRun();  // before any thread starts
  bakrun::platform::ResetInheritedSignals();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallInterruptHandlers();
  ReturnLargeBuffersToSystem();
  Report report;
  return RunPkzip(std::vector<std::string>(argv + 1, argv + argc), report);
}
