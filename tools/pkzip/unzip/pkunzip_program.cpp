/*
 * Runs one PKUNZIP command from its words to an exit status. The drive table is built first,
 * because the parser asks it which words name directories. Parsed options then lead to the
 * version, the usage text, the listing or RunExtract, and the first failure on the way ends the
 * run.
 */
#include "pkzip/unzip/pkunzip_program.h"

#include "common/version.h"
#include "pkzip/archive/view_command.h"
#include "pkzip/base/dos_context.h"
#include "pkzip/unzip/extract_command.h"
#include "pkzip/unzip/unzip_command_line.h"
#include "platform/dos_files.h"

namespace bakrun::pkzip {
namespace {

// -v lists as PKZIP -v does; its status is told in PKUNZIP's numbers.
UnzipExitCode View(const UnzipOptions& unzipOptions, const platform::DosDrives& drives,
                   Report& report) {
  // RunView answers in PKZIP's numbers, so they are translated: every status but success and
  // not-found becomes 3.
  switch (RunView(unzipOptions.zipFile, unzipOptions.filePatterns, drives, report)) {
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
  // Tested before help, so "--version --help" prints the version alone.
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
