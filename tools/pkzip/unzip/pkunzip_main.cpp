// PKUNZIP.EXE: restores (extracts), tests and lists the archives that PKZIP.EXE makes,
// with PKUNZIP's command line. The session runner starts it with the words of a script
// line as arguments, as it starts PKZIP.EXE.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pkzip/base/host_files.h"
#include "pkzip/base/report.h"
#include "pkzip/unzip/pkunzip_program.h"
#include "platform/program_files.h"
#include "platform/time_zone.h"

int main(int argc, char** argv) {
  using namespace bakrun::pkzip;
  bakrun::platform::ReadTimeZoneOncePerRun();
  bakrun::platform::ResetInheritedSignals();
  // As PKZIP's: the lines of a large restore gather in a large buffer that the report
  // flushes every 100 ms (and before every problem), not one write a line.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
  InstallInterruptHandlers();
  Report report(stdout, stderr, "PKUNZIP");
  report.FlushPeriodically(std::chrono::milliseconds(100));
  return RunPkunzip(std::vector<std::string>(argv + 1, argv + argc), report);
}
