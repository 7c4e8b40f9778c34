// PKZIP.EXE: a PKZIP-compatible command-line archiver for the backup scripts. The
// session runner starts it with the words of the script line as arguments.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pkzip/base/host_files.h"
#include "pkzip/base/report.h"
#include "pkzip/zip/pkzip_program.h"
#include "platform/program_files.h"
#include "platform/time_zone.h"

int main(int argc, char** argv) {
  using namespace bakrun::pkzip;
  bakrun::platform::ReadTimeZoneOncePerRun();  // before any thread starts
  bakrun::platform::ResetInheritedSignals();
  // Progress lines gather in a large buffer that the report flushes every 100 ms: one
  // write a line would cost a system call for every file of a large tree.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
  InstallInterruptHandlers();
  ReturnLargeBuffersToSystem();
  Report report;
  report.FlushPeriodically(std::chrono::milliseconds(100));
  return RunPkzip(std::vector<std::string>(argv + 1, argv + argc), report);
}
