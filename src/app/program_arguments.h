#pragma once
// bakrun's command line. Two exact words are options: "--help" and "--version", each
// alone. Everything else is the path of a schedule file to run unattended, joined again
// from the shell's words with single spaces; a leading "--" word only marks the rest as
// that path, so a schedule named "--help" can still be run.

#include <string>
#include <vector>

namespace bakrun {

struct ProgramArguments {
  enum class Request { Run, Help, Version };
  Request request = Request::Run;
  std::string schedulePath;  // empty: no schedule, the window opens
};

ProgramArguments ReadProgramArguments(const std::vector<std::string>& words);

// The text of bakrun --help; the man page is made from it too.
std::string ProgramHelpText();

}  // namespace bakrun
