#pragma once
// The help file that winhelp.exe is asked to show: the name as the command line gives it
// (a DOS path, or a host path starting with "/"), the host file it maps to, and either the
// text read from it or a message that names the file and says why it cannot be shown.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos_drives.h"

namespace bakrun::winhelp {

struct HelpFile {
  std::string name;                // as named on the command line
  std::filesystem::path hostPath;  // empty when the name maps to no host file
  std::string text;                // the help text (Markdown) when it could be read
  std::string error;               // why it cannot be shown; empty when it can
  // A log ("*.log", such as Bakrun's backup log): plain text whose newest line is the
  // last, shown as it is and scrolled to its end.
  bool log = false;
  bool ok() const { return error.empty(); }
};

// The help file's name: the rest of the command line, one argument. A shell that split
// an unquoted name with spaces gives several words, which are joined again by one space.
std::string HelpFileArgument(int argc, const char* const* argv);

// Maps the name to its host file and reads it. A relative DOS name is taken from the
// drive table's current directory.
HelpFile OpenHelpFile(std::string_view name, const platform::DosDrives& drives);

}  // namespace bakrun::winhelp
