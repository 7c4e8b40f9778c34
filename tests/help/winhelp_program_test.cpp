// The built winhelp.exe without a display: it prints the help file it is given (the
// bakrun.hlp that the build put into the program directory) or says clearly why not,
// also when the help launcher's command line starts it the way the program does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help/help_launcher.h"
#include "platform/dos_drives.h"
#include "platform/program_runner.h"
#include "support/dos_path.h"
#include "support/fake_host.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace bakrun {
namespace {

namespace fs = std::filesystem;

using testing::DosPathOf;
using testing::ProgramRun;

// Runs a program with no display in its environment.
ProgramRun RunWithoutDisplay(const fs::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testing::RunProgram({.argv = argv, .display = false});
}

ProgramRun RunWinhelp(const std::vector<std::string>& arguments) {
  return RunWithoutDisplay(fs::path(BAKRUN_PROGRAM_DIR) / "winhelp.exe", arguments);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(WinhelpProgramTest, PrintsTheBuiltHelpFileNamedByItsDosPath) {
  // The program directory holds the current help text, not an older copy.
  std::string source = ReadFile(fs::path(BAKRUN_SOURCE_DIR) / "tools/winhelp/bakrun.hlp");
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(ReadFile(fs::path(BAKRUN_PROGRAM_DIR) / "bakrun.hlp"), source);

  ProgramRun run = RunWinhelp({DosPathOf(fs::path(BAKRUN_PROGRAM_DIR) / "bakrun.hlp")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, source);
}

TEST(WinhelpProgramTest, ADirectoryWithSpacesIsOneName) {
  testing::TempDir temp;
  temp.Write("Bak Run 2/bakrun.hlp", "# Help\n\nText of the help.\n");
  std::string dos = DosPathOf(temp.path() / "Bak Run 2" / "bakrun.hlp");
  ASSERT_NE(dos.find("Bak Run 2\\bakrun.hlp"), std::string::npos);

  // As the main window starts it (one argument), and as a shell splits it unquoted.
  ProgramRun whole = RunWinhelp({dos});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, "# Help\n\nText of the help.\n");
  std::size_t space = dos.find(' ');
  ProgramRun split = RunWinhelp({dos.substr(0, space), dos.substr(space + 1)});
  EXPECT_EQ(split.status, 0);
  EXPECT_EQ(split.out, whole.out);
}

TEST(WinhelpProgramTest, TheLauncherReachesTheHelpFileInAProgramDirectoryWithSpaces) {
  testing::TempDir temp;
  fs::path programDirectory = temp.path() / "Bak Run";
  fs::create_directories(programDirectory);
  fs::copy_file(fs::path(BAKRUN_PROGRAM_DIR) / "winhelp.exe", programDirectory / "winhelp.exe");
  temp.Write("Bak Run/bakrun.hlp", "# Help of a copy in Bak Run\n");

  testing::FakeHost host(temp.path());
  hlp launcher(host, DosPathOf(programDirectory));
  platform::DosDrives drives;
  auto launch = platform::ResolveCommandLine(launcher.HelpCommandLine(), platform::kStyleNormal,
                                             drives, DosPathOf(programDirectory));
  ASSERT_TRUE(launch) << launch.error();
  EXPECT_EQ(launch->program, programDirectory / "winhelp.exe");
  ASSERT_EQ(launch->arguments.size(), 1u);

  ProgramRun run = RunWithoutDisplay(launch->program, launch->arguments);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "# Help of a copy in Bak Run\n");
}

TEST(WinhelpProgramTest, AMissingHelpFileFailsWithAMessageNamingIt) {
  testing::TempDir temp;
  std::string dos = DosPathOf(temp.path() / "no help here" / "bakrun.hlp");
  ProgramRun run = RunWinhelp({dos});
  EXPECT_EQ(run.status, 1);
  // The reason goes to standard error, where a caller's error handling looks.
  EXPECT_NE(run.err.find("The help file " + dos + " cannot be shown"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("does not exist"), std::string::npos);
  EXPECT_EQ(run.out, "");

  ProgramRun unnamed = RunWinhelp({});
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_NE(unnamed.err.find("No help file was named"), std::string::npos);
  EXPECT_EQ(unnamed.out, "");
}

}  // namespace
}  // namespace bakrun
