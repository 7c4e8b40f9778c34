// PKUNZIP.EXE: restores (extracts), tests and lists the archives that PKZIP.EXE makes,
// with PKUNZIP's command line. The session runner starts it with the words of a script
// line as arguments, as it starts PKZIP.EXE.

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "dos_context.h"
#include "exit_codes.h"
#include "host_files.h"
#include "platform/dos_files.h"
#include "platform/program_files.h"
#include "platform/time_zone.h"
#include "report.h"
#include "unzip_command.h"
#include "unzip_command_line.h"
#include "view_command.h"

using namespace bakrun::pkzip;

namespace {

// -v lists as PKZIP -v does; its status is told in PKUNZIP's numbers.
UnzipExitCode View(const UnzipOptions& unzipOptions, const bakrun::platform::DosDrives& drives,
                   Report& report) {
  Options options;
  options.action = Action::View;
  options.zipFile = unzipOptions.zipFile;
  options.filePatterns = unzipOptions.fileSpecs;
  switch (RunView(options, drives, report)) {
    case kExitOk:
      return kUnzipOk;
    case kExitZipNotFound:
      return kUnzipNotFound;
    default:
      return kUnzipArchiveError;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bakrun::platform::ReadTimeZoneOncePerRun();
  bakrun::platform::ResetInheritedSignals();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallInterruptHandlers();
  Report report(stdout, stderr, "PKUNZIP");

  auto drives = MakeDosDrives();
  if (!drives) {
    report.Problem(drives.error());
    return kUnzipBadParameters;
  }
  bakrun::platform::DosFiles files(*drives);
  std::vector<std::string> words(argv + 1, argv + argc);
  auto options = ParseUnzipCommandLine(
      words, [&](const std::string& dosPath) { return files.IsDirectory(dosPath); });
  if (!options) {
    report.Problem(options.error() + " (PKUNZIP -h lists the options)");
    return kUnzipBadParameters;
  }
  if (options->help) {
    std::fputs(UnzipUsageText().c_str(), stdout);
    return kUnzipOk;
  }
  if (options->action == UnzipAction::View) return View(*options, *drives, report);
  return RunUnzip(*options, *drives, report);
}
