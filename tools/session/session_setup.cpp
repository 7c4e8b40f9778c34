/*
 * Turns the command line into SessionOptions, the PIF they name into a SessionPlan, and the plan
 * into a run of the interpreter. PrepareSession changes state that outlives it: the current drive
 * and directory in the DosDrives it is given and, when the PIF names a start-up directory, the
 * working directory of the whole process. RunSessionPlan relies on that state and on the full DOS
 * path stored in the plan, so it comes after PrepareSession with the same drives.
 */
#include "session/session_setup.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "platform/dos_text.h"

namespace bakrun::session {
namespace {

using platform::Result;
using platform::Status;
namespace fs = std::filesystem;

// The PIF as named, or the one entry that matches it without regard to case.
fs::path FindPifFile(const platform::DosDrives& drives, const fs::path& named) {
  // An exact host name wins. Otherwise the name goes to its DOS form and back, which finds the
  // entry under its real spelling. When either step fails the name is returned unchanged, so that
  // ReadPif's error shows what the user typed.
  std::error_code ec;
  if (fs::exists(named, ec)) return named;
  auto dos = drives.ToDos(fs::absolute(named, ec));
  if (!dos) return named;
  auto host = drives.ToHost(*dos);
  return host ? *host : named;
}

// The first character of the DOS path is its drive letter, so the current drive and the current
// directory both come from the one converted path.
Status EnterHostWorkingDirectory(platform::DosDrives& drives) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return Status::Fail("cannot read the working directory: " + ec.message());
  auto dos = drives.ToDos(cwd);
  if (!dos) return Status::Fail("the working directory " + cwd.string() + " lies on no DOS drive");
  if (Status s = drives.SetCurrentDrive((*dos)[0]); !s) return s;
  return drives.SetCurrentDirectory(*dos);
}

Status EnterStartupDirectory(platform::DosDrives& drives, const std::string& directory) {
  // A relative directory is resolved against the drives' current directory, so
  // EnterHostWorkingDirectory must have run before.
  std::string full = drives.Absolute(directory);
  // Tried first, so that a directory the drives refuse is reported before the current drive or the
  // process's directory changes.
  if (Status s = drives.SetCurrentDirectory(full); !s) {
    return Status::Fail("start-up directory " + directory + ": " + s.error());
  }
  if (Status s = drives.SetCurrentDrive(full[0]); !s) return s;
  auto host = drives.ToHost(full);
  std::error_code ec;
  // Moves the process itself as well, so that host paths and DOS paths start from the same place.
  if (host) fs::current_path(*host, ec);
  if (!host || ec) return Status::Fail("cannot enter the start-up directory " + directory);
  return Status::Ok();
}

}  // namespace

// Options may stand before or after the PIF, and the last of a repeated option counts. --help and
// --version work only as the single argument; next to others they end up as unexpected arguments.
Result<SessionOptions> ParseSessionArguments(const std::vector<std::string>& arguments) {
  SessionOptions options;
  if (arguments.size() == 1 && arguments[0] == "--help") {
    options.request = SessionOptions::Request::Help;
    return options;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    options.request = SessionOptions::Request::Version;
    return options;
  }
  bool havePif = false;
  for (const std::string& argument : arguments) {
    std::string_view arg = argument;
    if (arg == "--style=1" || arg == "--style=2") {
      options.style = arg.back() - '0';
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg.substr(0, 16) == "--pause-timeout=") {
      // 86400, which the message below spells out as text; change both together.
      constexpr int kLongestPause = 24 * 3600;
      const std::string_view digits = arg.substr(16);
      int seconds = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
      // The end check refuses trailing text: "60s" parses as 60 but stops at the s. An empty value
      // or a number too big for int gives an error code, and "-5" parses but falls below 1.
      if (error != std::errc() || end != digits.data() + digits.size() || seconds < 1 ||
          seconds > kLongestPause) {
        return Status::Fail("the pause timeout must be 1 to 86400 seconds, not " +
                            std::string(digits));
      }
      options.pauseTimeoutSeconds = seconds;
    } else if (arg.substr(0, 8) == "--style=") {
      // Styles 1 and 2 were taken by the first branch, so only other values such as --style=3 get
      // here.
      return Status::Fail("unknown window style " + std::string(arg.substr(8)) + " (1 or 2)");
    } else if (!havePif && !arg.empty() && arg[0] != '-') {
      // Reached once at most: a second name falls through to the error below.
      options.pifFile = argument;
      havePif = true;
    } else {
      return Status::Fail("unexpected argument " + argument);
    }
  }
  if (!havePif) return Status::Fail("no PIF named");
  return options;
}

std::string SessionUsageText() {
  return "Usage: dossession [--style=1|2] [--quiet] [--pause-timeout=SECONDS] PIF\n"
         "       dossession --help | --version\n"
         "\n"
         "Runs the DOS session of a program information file: reads the PIF, runs the batch\n"
         "file it names from its start-up directory (the current one when it names none)\n"
         "and shows the output in an 80-column console window; with no display the output\n"
         "goes to standard output and PAUSE goes on at once. Bakrun starts it for every\n"
         "backup job on bakrun.pif.\n"
         "\n"
         "  --style=1  a normal window with the focus (the default)\n"
         "  --style=2  a minimised window\n"
         "  --quiet    with no display, keep the output and write it to standard output\n"
         "             only when the session fails\n"
         "  --pause-timeout=SECONDS\n"
         "             with a window, PAUSE goes on by itself when no key is pressed in\n"
         "             that time (Bakrun's unattended runs: 60)\n"
         "\n"
         "Exit status: 0 the script ran to its end and every program it ran ended well,\n"
         "3 it ran to its end but a program could not run or failed, 1 the PIF or the\n"
         "batch file cannot be read or the session was stopped, 2 a wrong command line.\n"
         "\n"
         "Beside the batch file (BAKRUN.bat gives BAKRUN.sts) the session keeps its report:\n"
         "\"session running|ended|stopped\", and what the last program came to: \"program\n"
         "exit N\", \"program signal N\", \"program not-found\" (Bad command or file name)\n"
         "or \"program cannot-start\"; \"copy failed\" when a COPY could not copy a file.\n";
}

Result<SessionPlan> PrepareSession(platform::DosDrives& drives, const fs::path& pifFile) {
  // Must happen before any directory changes, because a relative PIF name refers to the directory
  // the session was started in.
  auto pif = ReadPif(FindPifFile(drives, pifFile));
  if (!pif) return pif.status();
  if (Status s = EnterHostWorkingDirectory(drives); !s) return s;
  if (!pif->startupDirectory.empty()) {
    if (Status s = EnterStartupDirectory(drives, pif->startupDirectory); !s) return s;
  }
  if (pif->programFile.empty()) return Status::Fail(pifFile.string() + " names no program");
  SessionPlan plan;
  plan.pif = *pif;
  // Resolved only now, so that a plain name like BAKRUN.bat is looked for in the start-up
  // directory when there is one, and in the starting directory otherwise.
  plan.program = drives.Absolute(pif->programFile);
  auto host = drives.ToHost(plan.program);
  std::error_code ec;
  // With an error code passed in, a file that cannot be examined counts as missing instead of
  // throwing.
  if (!host || !fs::is_regular_file(*host, ec)) {
    return Status::Fail("cannot find " + pif->programFile + " (" + plan.program + ")");
  }
  // The name found on disk decides, not the PIF's spelling. The length test keeps the subtraction
  // from wrapping around for names under four characters.
  std::string found = host->filename().string();
  plan.batch =
      found.size() >= 4 && platform::EqualsIgnoringCase(found.substr(found.size() - 4), ".BAT");
  return plan;
}

Status RunSessionPlan(BatchInterpreter& interpreter, const SessionPlan& plan,
                      const platform::DosFiles& files) {
  if (plan.batch) {
    using End = platform::SessionReport::End;
    const std::string reportPath = platform::SessionReportPath(plan.program);
    // Takes the interpreter's current findings and sets only the end itself, so each call writes a
    // complete report.
    auto report = [&](End end) {
      platform::SessionReport now = interpreter.Report();
      now.end = end;
      // A report that cannot be written (a program directory that takes no file) leaves
      // the starter with the exit status alone; said nowhere, as a good night prints
      // nothing.
      (void)platform::WriteSessionReport(files, reportPath, now);
    };
    // Written before the script is read, so a report left by an earlier run is not taken for this
    // one's.
    report(End::Running);
    interpreter.onReportChange = [&] { report(End::Running); };
    Status ran = interpreter.RunFile(plan.program);
    // The callback refers to locals of this block, while the interpreter belongs to the caller and
    // lives on; left in place it would dangle.
    interpreter.onReportChange = nullptr;
    report(interpreter.StopRequested() ? End::Stopped : End::Ended);
    return ran;
  }
  // As COMMAND.COM /C runs it: the program line itself is not echoed.
  interpreter.RunLine("@\"" + plan.program + "\" " + plan.pif.parameters);
  // Success here says only that the line was handed over. How the program fared has to be asked of
  // the interpreter, as RunScript does with ProgramFailed.
  return Status::Ok();
}

}  // namespace bakrun::session
