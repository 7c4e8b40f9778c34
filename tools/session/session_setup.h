#pragma once
// Getting a DOS session ready, before any window: the command line of dossession, the
// PIF it names, the directory the script runs in and the program the PIF names.
//
//   dossession [--style=1|2] [--quiet] [--pause-timeout=SECONDS] PIF
//                                    (style 1: normal window with the focus, 2: minimised)

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/status.h"
#include "session/batch_interpreter.h"
#include "session/pif.h"

namespace bakrun::session {

struct SessionOptions {
  enum class Request { Run, Help, Version };
  Request request = Request::Run;  // --help or --version, alone, print and end at once
  int style = 1;
  // Without a window: the output is kept until the session ends and written to standard
  // output only when the session failed (Bakrun's unattended runs, whose good nights
  // must send cron no mail).
  bool quiet = false;
  // With a window: how long PAUSE waits for a key before it goes on by itself; none for
  // as long as it takes (--pause-timeout=SECONDS, for a run that nobody watches).
  std::optional<int> pauseTimeoutSeconds;
  std::filesystem::path pifFile;
};

platform::Result<SessionOptions> ParseSessionArguments(const std::vector<std::string>& arguments);

// The text of dossession --help.
std::string SessionUsageText();

struct SessionPlan {
  Pif pif;
  std::string program;  // full DOS path of the file the PIF names
  bool batch = false;   // a .BAT runs in the interpreter; anything else as a program
};

// Reads the PIF (a name that differs only in case from the file on disk finds it, as on
// DOS), makes the host working directory the DOS current directory, enters the PIF's
// start-up directory when it names one (host and DOS alike), and finds the program.
// Fails with a message for an unreadable PIF, a start-up directory that is not there,
// or a program file that is missing.
platform::Result<SessionPlan> PrepareSession(platform::DosDrives& drives,
                                             const std::filesystem::path& pifFile);

// Runs what the plan names. A batch file's run is reported beside it as it goes (the
// report of platform/session_report.h), from "running" before its first line to "ended"
// or "stopped". Fails only when the batch file cannot be read.
platform::Status RunSessionPlan(BatchInterpreter& interpreter, const SessionPlan& plan,
                                const platform::DosFiles& files);

}  // namespace bakrun::session
