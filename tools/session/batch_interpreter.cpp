/*
 * Runs batch scripts one line at a time. RunBatch reads and splits a file and gives each line to
 * Execute, which echoes it and carries out a built-in command or calls RunProgram; a .BAT found
 * there goes back into RunBatch one level deeper, and other programs run on the host. Failures do
 * not end the script: NoteProgram and NoteCopyFailed record them in programFailed_ and, under
 * reportMutex_, in report_. RequestStop may come from another thread, and its flag is looked at
 * between lines and before PAUSE waits.
 */
#include "session/batch_interpreter.h"

#include <sys/wait.h>

#include <system_error>

#include "platform/dos_text.h"
#include "session/batch_file_commands.h"

namespace bakrun::session {
namespace {

using platform::EqualsIgnoringCase;
using platform::Status;

bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Looks at the last component only, so the dot in a directory such as C:\A.B\PKZIP does not count.
bool HasExtension(std::string_view dosPath) {
  return platform::LastComponent(dosPath).find('.') != std::string::npos;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  // The size test must come first: with a shorter text the subtraction would wrap around and
  // substr would throw.
  return text.size() >= end.size() &&
         EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

}  // namespace

BatchInterpreter::BatchInterpreter(platform::DosFiles& files, BatchConsole& console,
                                   KeySource* keys)
    : files_(files), console_(console), keys_(keys) {}

Status BatchInterpreter::RunFile(std::string_view dosPath) {
  return RunBatch(dosPath, 0);
}

void BatchInterpreter::RunLine(std::string_view line) {
  Execute(line, 0);
}

void BatchInterpreter::RequestStop(int signal) {
  // The flag is set before the signal goes out, so when the program dies of it, RunBatch already
  // sees the stop and starts no further line.
  stop_.store(true);
  child_.Signal(signal);
}

Status BatchInterpreter::RunBatch(std::string_view dosPath, int depth) {
  auto bytes = files_.ReadAll(dosPath);
  if (!bytes) return bytes.status();
  // DOS editors end a text file with Ctrl+Z; nothing after it belongs to the script.
  std::string_view text = *bytes;
  // Without a Ctrl+Z, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\x1A'));
  for (const std::string& line : platform::SplitLines(text)) {
    // The flag is not cleared, so a stop inside a nested batch file ends the files that called it
    // as well.
    if (stop_.load()) break;
    Execute(line, depth);
  }
  // A stopped script also returns Ok; StopRequested tells the two apart.
  return Status::Ok();
}

void BatchInterpreter::Execute(std::string_view rawLine, int depth) {
  if (IsBlankText(rawLine)) return;
  CommandLine line = ParseCommandLine(rawLine);
  // Echoing comes before the command runs, so "ECHO OFF" is itself still shown unless it starts
  // with '@'.
  if (echo_ && !line.silent)
    Say("\n" + files_.Drives().CurrentDirectory() + ">" + line.text + "\n");
  const std::string& command = line.command;
  if (line.text.empty()) return;  // a lone '@'
  if (EqualsIgnoringCase(command, "REM")) return;
  if (EqualsIgnoringCase(command, "ECHO")) return Echo(line);
  if (EqualsIgnoringCase(command, "PAUSE")) return Pause();
  if (EqualsIgnoringCase(command, "COPY")) {
    // A copy that failed (a full disk) would let the job's archive lose what it was to
    // keep, the old archive, while the run passed as good.
    if (!CopyCommand(files_, console_, SplitWords(line.rest))) NoteCopyFailed();
    return;
  }
  if (EqualsIgnoringCase(command, "DEL") || EqualsIgnoringCase(command, "ERASE")) {
    return DeleteCommand(files_, console_, SplitWords(line.rest));
  }
  if (EqualsIgnoringCase(command, "CALL")) {
    // The called word goes straight to RunProgram, past the built-in commands: "CALL COPY" looks
    // for a program named COPY.
    CommandLine called = ParseCommandLine(line.rest);
    if (called.command.empty()) return;
    return RunProgram(called.command, called.rest, depth);
  }
  RunProgram(command, line.rest, depth);
}

void BatchInterpreter::Echo(const CommandLine& line) {
  // After '.' or ':' the rest is printed as it stands, even when empty or a word such as ON, which
  // would otherwise switch echoing.
  if (line.separator == '.' || line.separator == ':') return Say(line.rest + "\n");
  std::string_view argument = TrimBlanks(line.rest);
  if (argument.empty()) return Say(echo_ ? "ECHO is on\n" : "ECHO is off\n");
  if (EqualsIgnoringCase(argument, "ON")) {
    echo_ = true;
  } else if (EqualsIgnoringCase(argument, "OFF")) {
    echo_ = false;
  } else {
    // Prints line.rest, not the trimmed argument, so blanks within the rest are kept.
    Say(line.rest + "\n");
  }
}

void BatchInterpreter::Pause() {
  Say("Press any key to continue . . .");
  if (keys_ != nullptr && !stop_.load()) keys_->WaitForKey();
  Say("\n");
}

std::optional<BatchInterpreter::Program> BatchInterpreter::FindProgram(
    std::string_view name) const {
  // A bad drive counts as not found, so RunProgram answers with "Bad command or file name" and not
  // the drive's own message.
  if (name.empty() || !DriveProblem(files_.Drives(), name).empty()) return std::nullopt;
  std::string full = files_.Drives().Absolute(name);
  // As in DOS, a name without an extension is looked for only as a program: a plain
  // file "PKZIP" beside PKZIP.EXE is not run.
  std::vector<std::string> candidates;
  if (HasExtension(full)) {
    candidates.push_back(full);
  } else {
    // The order decides between files of the same name: .COM before .EXE before .BAT.
    for (const char* extension : {".COM", ".EXE", ".BAT"}) candidates.push_back(full + extension);
  }
  for (const std::string& candidate : candidates) {
    auto host = files_.Drives().ToHost(candidate);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec)) continue;
    // The extension counts as found on disk, where case lookup may have matched BAKRUN.bat.
    bool batch = EndsWithIgnoringCase(host->filename().string(), ".BAT");
    return Program{candidate, *host, batch};
  }
  return std::nullopt;
}

void BatchInterpreter::RunProgram(std::string_view name, std::string_view arguments, int depth) {
  std::optional<Program> program = FindProgram(name);
  if (!program) {
    NoteProgram(platform::SessionReport::Program::NotFound);
    return Say("Bad command or file name\n");
  }
  if (program->batch) {
    // The file started by RunFile has depth 0, so with kMaxNesting at 16 the deepest has depth 15;
    // from there 15 + 1 reaches the limit and the next is refused.
    if (depth + 1 >= kMaxNesting) return Say("Batch files nested too deeply\n");
    // A nested batch file is not noted as a program itself; the programs it runs are.
    if (Status ran = RunBatch(program->dosPath, depth + 1); !ran) Say(ran.error() + "\n");
    return;
  }
  auto ran = RunHostProgram(
      program->hostPath, SplitWords(arguments), [this](std::string_view bytes) { Say(bytes); },
      child_);
  if (!ran) {
    NoteProgram(platform::SessionReport::Program::CannotStart);
    Say("Cannot execute " + program->dosPath + ": " + ran.error() + "\n");
  } else if (WIFSIGNALED(*ran)) {
    NoteProgram(platform::SessionReport::Program::Signalled, WTERMSIG(*ran));
  } else {
    NoteProgram(platform::SessionReport::Program::Exited, WEXITSTATUS(*ran));
  }
}

platform::SessionReport BatchInterpreter::Report() const {
  std::lock_guard lock(reportMutex_);
  return report_;
}

void BatchInterpreter::NoteProgram(platform::SessionReport::Program program, int status) {
  // Once set, the flag stays: after one program exits with 1 and the next with 0, report_ shows
  // the 0 but ProgramFailed() is still true.
  if (program != platform::SessionReport::Program::Exited || status != 0) programFailed_ = true;
  {
    std::lock_guard lock(reportMutex_);
    report_.program = program;
    report_.status = status;
  }
  // Called after the lock is released, because a callback that calls Report() would otherwise
  // deadlock on reportMutex_.
  if (onReportChange) onReportChange();
}

void BatchInterpreter::NoteCopyFailed() {
  programFailed_ = true;
  {
    std::lock_guard lock(reportMutex_);
    // NoteProgram writes only program and status, so this mark survives the programs that run
    // later.
    report_.copyFailed = true;
  }
  if (onReportChange) onReportChange();
}

}  // namespace bakrun::session
