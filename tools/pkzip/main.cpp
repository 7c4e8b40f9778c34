// PKZIP.EXE: a PKZIP-compatible command-line archiver for the backup scripts. The
// session runner starts it with the words of the script line as arguments.

#include <cstdio>
#include <string>
#include <vector>

#include "add_command.h"
#include "command_line.h"
#include "delete_command.h"
#include "dos_context.h"
#include "exit_codes.h"
#include "host_files.h"
#include "platform/program_files.h"
#include "platform/time_zone.h"
#include "report.h"
#include "view_command.h"

using namespace bakrun::pkzip;

int main(int argc, char** argv) {
  bakrun::platform::ReadTimeZoneOncePerRun();  // before any thread starts
  bakrun::platform::ResetInheritedSignals();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallInterruptHandlers();
  ReturnLargeBuffersToSystem();
  Report report;

  std::vector<std::string> words(argv + 1, argv + argc);
  auto options = ParseCommandLine(words);
  if (!options) {
    report.Problem(options.error() + " (PKZIP -h lists the options)");
    return kExitBadParameters;
  }
  if (options->help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  auto drives = MakeDosDrives();
  if (!drives) {
    report.Problem(drives.error());
    return kExitBadParameters;
  }
  switch (options->action) {
    case Action::Delete:
      return RunDelete(*options, *drives, report);
    case Action::View:
      return RunView(*options, *drives, report);
    default:
      return RunAdd(*options, *drives, report);
  }
}
