// PKUNZIP.EXE: restores (extracts), tests and lists the archives that PKZIP.EXE makes,
// with PKUNZIP's command line. The session runner starts it with the words of a script
// line as arguments, as it starts PKZIP.EXE.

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
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallInterruptHandlers();
  Report report(stdout, stderr, "PKUNZIP");
  return RunPkunzip(std::vector<std::string>(argv + 1, argv + argc), report);
}
