/*
 * Leads one run through parsing, the informational switches, the drive table and a single command,
 * where each stage can end the run with its own exit code.
 */
#include "pkzip/zip/pkzip_program.h"

#include <cstdio>

#include "common/version.h"
#include "pkzip/archive/view_command.h"
#include "pkzip/base/dos_context.h"
#include "pkzip/zip/add_command.h"
#include "pkzip/zip/command_line.h"
#include "pkzip/zip/delete_command.h"

namespace bakrun::pkzip {

ExitCode RunPkzip(const std::vector<std::string>& words, Report& report) {
  auto options = ParseCommandLine(words);
  if (!options) {
    report.Problem(options.error() + " (PKZIP -h lists the options)");
    return kExitBadParameters;
  }
  // Version wins when help is asked for too. Both come before MakeDosDrives, so they work even
  // when the drive table cannot be made.
  if (options->version) {
    report.Text(VersionText("PKZIP.EXE"));
    return kExitOk;
  }
  if (options->help) {
    report.Text(UsageText());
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
      return RunView(options->zipFile, options->filePatterns, *drives, report);
    // These three share RunAdd, which gets the whole Options and with it the action.
    case Action::Add:
    case Action::Update:
    case Action::Freshen:
      break;
  }
  return RunAdd(*options, *drives, report);
}

}  // namespace bakrun::pkzip
