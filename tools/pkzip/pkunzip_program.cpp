/*
 * Runs one PKUNZIP command from its argument words to an exit code. Words are parsed into options;
 * version and help text end the run early, and otherwise control passes to viewing or extracting.
 * Failures before that point are reported and return kUnzipBadParameters.
 */
#include "pkunzip_program.h"

#include "command_line.h"
#include "common/version.h"
#include "dos_context.h"
#include "extract_command.h"
#include "platform/dos_files.h"
#include "unzip_command_line.h"
#include "view_command.h"

namespace bakrun::pkzip {
namespace {

// -v lists as PKZIP -v does; its status is told in PKUNZIP's numbers.
UnzipExitCode View(const UnzipOptions& unzipOptions, const platform::DosDrives& drives,
                   Report& report) {
  Options options;
  options.action = Action::View;
  options.zipFile = unzipOptions.zipFile;
  options.filePatterns = unzipOptions.filePatterns;
  // Any result other than success or a missing archive, bad parameters included, becomes
  // kUnzipArchiveError.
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

UnzipExitCode RunPkunzip(const std::vector<std::string>& words, Report& report) {
  // The drives come before parsing because the parser's callback looks up DOS paths through them,
  // so even -h fails when they can't be made.
  auto drives = MakeDosDrives();
  if (!drives) {
    report.Problem(drives.error());
    return kUnzipBadParameters;
  }
  platform::DosFiles files(*drives);
  auto options = ParseUnzipCommandLine(
      words, [&](const std::string& dosPath) { return files.IsDirectory(dosPath); });
  if (!options) {
    report.Problem(options.error() + " (PKUNZIP -h lists the options)");
    return kUnzipBadParameters;
  }
  if (options->version) {
    report.Text(VersionText("PKUNZIP.EXE"));
    return kUnzipOk;
  }
  if (options->help) {
    report.Text(UnzipUsageText());
    return kUnzipOk;
  }
  if (options->action == UnzipAction::View) return View(*options, *drives, report);
  return RunExtract(*options, *drives, report);
}

}  // namespace bakrun::pkzip
