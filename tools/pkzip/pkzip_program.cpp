/*
 * Turns PKZIP's argument words into one action and returns its exit code. Parsing needs no drives
 * here, so version and help are answered before the drives are set up. Only an archive action can
 * therefore fail on them.
 */
#include "pkzip_program.h"

#include <cstdio>

#include "add_command.h"
#include "command_line.h"
#include "common/version.h"
#include "delete_command.h"
#include "dos_context.h"
#include "view_command.h"

namespace bakrun::pkzip {

ExitCode RunPkzip(const std::vector<std::string>& words, Report& report) {
  auto options = ParseCommandLine(words);
  if (!options) {
    report.Problem(options.error() + " (PKZIP -h lists the options)");
    return kExitBadParameters;
  }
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
      return RunView(*options, *drives, report);
    // These three share RunAdd, which can still tell them apart by the action in the options.
    case Action::Add:
    case Action::Update:
    case Action::Freshen:
      break;
  }
  return RunAdd(*options, *drives, report);
}

}  // namespace bakrun::pkzip
