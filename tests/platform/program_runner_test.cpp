/*
 * Follows a DOS command line on its way to a finished host process. Resolving a line gives a
 * launch, Spawn turns the launch into a process id, and a TaskTable that was given this id tells
 * when the task has ended and with what status. The other tests cover how the program directory is
 * found, the lock that allows one holder per directory, and the search along a path list. Most of
 * them work on real files in a temporary directory, which the fixture maps as drive C.
 */
#include "platform/program_runner.h"

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/program_files.h"
#include "support/temp_dir.h"

namespace bakrun::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class ProgramRunnerTest : public ::testing::Test {
 protected:
  // The current directory is deliberately not the program directory: a bare name such as
  // winhelp.exe, found while C:\work dir is current, can only have come from the directory passed
  // to ResolveCommandLine. The files get no execute permission here, as resolving does not need
  // it; a test that spawns one has to set it.
  ProgramRunnerTest() {
    drives.MapDrive('C', temp.path());
    fs::create_directories(temp.path() / "prog");
    fs::create_directories(temp.path() / "work dir");
    temp.Write("prog/winhelp.exe", "#!/bin/sh\n");
    temp.Write("prog/dossession", "#!/bin/sh\n");
    temp.Write("prog/bakrun.pif", "pif");
    temp.Write("prog/setup.exe", "#!/bin/sh\n");
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(drives.SetCurrentDirectory("C:\\work dir"));
  }
  TempDir temp;
  DosDrives drives;
};

TEST_F(ProgramRunnerTest, TheRestOfTheLineIsOneArgument) {
  // The line is split once, after the program name. The space inside "C:\My Programs\bakrun.hlp"
  // therefore does not start a second argument.
  auto launch =
      ResolveCommandLine("winhelp.exe C:\\My Programs\\bakrun.hlp", 1, drives, "C:\\prog");
  ASSERT_TRUE(launch) << launch.error();
  EXPECT_EQ(launch->program,
            temp.path() / "prog" / "winhelp.exe");  // found in the program directory
  EXPECT_EQ(launch->arguments, (std::vector<std::string>{"C:\\My Programs\\bakrun.hlp"}));
  // The program starts in the current directory of the drives, not in the directory where it was
  // found.
  EXPECT_EQ(launch->workingDirectory, temp.path() / "work dir");
}

TEST_F(ProgramRunnerTest, AQuotedProgramMayHoldSpaces) {
  // The fixture has another setup.exe in C:\prog, so the check of the program path also proves
  // that the quoted directory was used.
  temp.Write("work dir/setup.exe", "#!/bin/sh\n");
  auto launch = ResolveCommandLine("\"C:\\work dir\\setup.exe\"", 1, drives, "C:\\prog");
  ASSERT_TRUE(launch) << launch.error();
  EXPECT_EQ(launch->program, temp.path() / "work dir" / "setup.exe");
  EXPECT_TRUE(launch->arguments.empty());
}

TEST_F(ProgramRunnerTest, PifRunsInTheSessionRunnerWithItsStyle) {
  ASSERT_TRUE(drives.SetCurrentDirectory("C:\\prog"));
  // A .pif file is not a program itself: dossession from the program directory is started, with
  // the style number 2 as "--style=2" and the host path of the .pif file. That path has the
  // spelling found on disk, bakrun.pif, though the line says BAKRUN.pif.
  auto launch = ResolveCommandLine("BAKRUN.pif", 2, drives, "C:\\prog");
  ASSERT_TRUE(launch) << launch.error();
  EXPECT_EQ(launch->program, temp.path() / "prog" / "dossession");
  EXPECT_EQ(launch->arguments, (std::vector<std::string>{
                                   "--style=2", (temp.path() / "prog" / "bakrun.pif").string()}));

  // Unattended, its output is kept for a failure and a PAUSE goes on after a minute; any
  // other program is started as it was.
  MakeSessionUnattended(*launch);
  // The two new options go in front of the arguments already there, so the .pif file stays last.
  EXPECT_EQ(launch->arguments,
            (std::vector<std::string>{"--quiet", "--pause-timeout=60", "--style=2",
                                      (temp.path() / "prog" / "bakrun.pif").string()}));
  auto help = ResolveCommandLine("winhelp.exe C:\\x.hlp", 1, drives, "C:\\prog");
  ASSERT_TRUE(help);
  MakeSessionUnattended(*help);
  EXPECT_EQ(help->arguments, (std::vector<std::string>{"C:\\x.hlp"}));
}

TEST_F(ProgramRunnerTest, MissingProgramsAreReported) {
  auto launch = ResolveCommandLine("C:\\prog\\nothing.exe", 1, drives, "C:\\prog");
  ASSERT_FALSE(launch);
  EXPECT_NE(launch.error().find("nothing.exe"), std::string::npos);
  // A line of spaces names no program and gives an error, not an empty launch.
  EXPECT_FALSE(ResolveCommandLine("   ", 1, drives, "C:\\prog"));
}

TEST_F(ProgramRunnerTest, ShellCharactersStayPlainText) {
  // A real run: the program writes its one argument into a file; nothing is interpreted.
  temp.Write("prog/echoarg.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/out.txt\"\n");
  fs::permissions(temp.path() / "prog" / "echoarg.sh", fs::perms::owner_all);
  // Two spaces follow the program name, yet the text written to out.txt begins with "a": the
  // blanks between program and argument belong to neither.
  auto launch =
      ResolveCommandLine("C:\\prog\\ECHOARG.SH  a & b | c > d ; $(x)", 1, drives, "C:\\prog");
  // The name is looked up without regard to case; it has an extension, so none is added.
  ASSERT_TRUE(launch) << launch.error();
  auto pid = Spawn(*launch);
  ASSERT_TRUE(pid) << pid.error();
  TaskTable tasks;
  tasks.Add(*pid);
  // Waits at most 500 times 10 ms, about 5 s, so a program that hangs fails the check below and
  // does not block the whole run. The usage is 1 while the task runs and 0 once it has ended.
  for (int i = 0; i < 500 && tasks.ModuleUsage(*pid) == 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(tasks.ModuleUsage(*pid), 0);
  EXPECT_EQ(temp.Read("prog/out.txt"), "a & b | c > d ; $(x)");
}

// Stopping a task: SIGTERM first; one that ignores it is killed once the grace is over.
// Each script leaves a file "ready" once its trap is set, and the stop waits for it.
TEST(TaskTableStop, EndsATaskByTermOrAfterTheGraceByKill) {
  // A task ended by a signal has the status 128 plus the signal's number: 128 + 15 = 143 for
  // SIGTERM, 128 + 9 = 137 for SIGKILL. With exec, sleep takes over the shell's process and gets
  // the signal itself. The second script loops on shell builtins only, so killing the shell leaves
  // no child behind.
  struct Case {
    const char* script;
    int status;
  } cases[] = {
      {.script = ": > ready; exec sleep 30", .status = 128 + SIGTERM},
      {.script = "trap '' TERM; : > ready; while :; do :; done", .status = 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    TempDir temp;
    // The temporary directory is the working directory, which is where the relative name "ready"
    // ends up.
    auto pid = Spawn({"/bin/sh", {std::string("-c"), c.script}, temp.path()});
    ASSERT_TRUE(pid) << pid.error();
    TaskTable tasks;
    tasks.Add(*pid);
    // If the stop came before the trap was set, SIGTERM would end the second shell at once and its
    // status would be 143 and not 137.
    for (int i = 0; i < 500 && !temp.Exists("ready"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(temp.Exists("ready")) << c.script;
    tasks.Stop(*pid, 300);
    // No wait is needed here: the task must be over by the time Stop returns.
    EXPECT_EQ(tasks.ModuleUsage(*pid), 0) << c.script;
    EXPECT_EQ(tasks.ExitStatus(*pid), c.status) << c.script;
  }
}

TEST(ProgramFiles, DirectoryWithoutTrailingBackslashExceptAtRoot) {
  EXPECT_EQ(WithoutTrailingBackslash("C:\\"), "C:\\");
  EXPECT_EQ(WithoutTrailingBackslash("C:"), "C:\\");
  EXPECT_EQ(WithoutTrailingBackslash("C:\\BAKRUN\\"), "C:\\BAKRUN");
  // No drive is mapped in this test; the host's root then appears as C:\, so /opt/bakrun/bakrun
  // lies in C:\opt\bakrun.
  DosDrives drives;
  EXPECT_EQ(ProgramDirectoryOf("/opt/bakrun/bakrun", drives), "C:\\opt\\bakrun");
  EXPECT_EQ(ProgramDirectoryOf("/bakrun", drives), "C:\\");
}

// One holder per program directory: the program file's, or in a directory of links to
// a shared program file, the directory's own lock file.
TEST(InstanceLock, OneHolderPerProgramDirectory) {
  TempDir temp;
  const fs::path installed = temp.Write("lib/bakrun", "program");
  fs::create_directories(temp.path() / "ann");
  fs::create_directories(temp.path() / "bob");
  fs::create_symlink(installed, temp.path() / "ann/bakrun");
  fs::create_symlink(installed, temp.path() / "bob/bakrun");
  for (const fs::path& program : {installed, temp.path() / "ann/bakrun"}) {
    InstanceLock first(program);
    EXPECT_FALSE(first.AlreadyHeld()) << program;
    InstanceLock second(program);  // flock locks belong to open files
    EXPECT_TRUE(second.AlreadyHeld()) << program;
  }
  // These three locks are alive together, so a link and the file it leads to do not block each
  // other, nor do two links to one file. The last one also needs the locks from the loop to be
  // gone, which were released when each pass destroyed them.
  InstanceLock ann(temp.path() / "ann/bakrun");
  InstanceLock bob(temp.path() / "bob/bakrun");
  InstanceLock installedCopy(installed);
  EXPECT_FALSE(bob.AlreadyHeld());
  EXPECT_FALSE(installedCopy.AlreadyHeld());
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "ann/.bakrun.lock"));
}

// The program directory of a program started through a link: the link's directory when
// it is a program directory (it holds bakrun.pif), else the one the link leads into.
TEST(ProgramFiles, ALinkBesideAProgramInformationFileRunsInItsDirectory) {
  TempDir temp;
  const fs::path installed = temp.Write("usr/lib/bakrun/bakrun", "program");
  temp.Write("usr/lib/bakrun/bakrun.pif", "pif");
  temp.Write("other", "another program");
  fs::create_directories(temp.path() / "ann");
  fs::create_directories(temp.path() / "bin");
  fs::create_symlink(installed, temp.path() / "ann/bakrun");
  fs::create_symlink(temp.path() / "usr/lib/bakrun/bakrun.pif", temp.path() / "ann/bakrun.pif");
  fs::create_symlink(installed, temp.path() / "bin/bakrun");
  fs::create_symlink(temp.path() / "other", temp.path() / "ann/stale");
  fs::create_symlink(temp.path() / "ann", temp.path() / "ann-link");
  // A link's own path comes back with its directory resolved, so ann-link/bakrun and ann/bakrun
  // give the same result. The fallback is returned just as it was passed in.
  const fs::path canonicalAnn = fs::canonical(temp.path() / "ann");
  // The directory ann holds bakrun.pif and its bakrun leads to the installed program, so that link
  // counts. The directory bin has no bakrun.pif, stale leads to a different program, and an empty
  // or missing name leads nowhere; these four give the second argument.
  struct Case {
    fs::path started;
    fs::path expected;
  } cases[] = {
      {.started = installed, .expected = installed},
      {.started = temp.path() / "ann/bakrun", .expected = canonicalAnn / "bakrun"},
      {.started = temp.path() / "ann-link/bakrun", .expected = canonicalAnn / "bakrun"},
      {.started = temp.path() / "bin/bakrun", .expected = installed},
      {.started = temp.path() / "ann/stale", .expected = installed},
      {.started = "", .expected = installed},
      {.started = temp.path() / "ann/missing", .expected = installed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgramFileStartedAs(c.started, installed), c.expected) << c.started;

  // A relative name counts from the working directory.
  const fs::path before = fs::current_path();
  fs::current_path(temp.path() / "ann");
  EXPECT_EQ(ProgramFileStartedAs("./bakrun", installed), canonicalAnn / "bakrun");
  // The working directory belongs to the whole process. Left as it is, later tests would run in a
  // directory that goes away with temp.
  fs::current_path(before);
}

TEST(FindOnPath, TakesTheFirstExecutableOfAnAbsoluteDirectory) {
  TempDir temp;
  temp.Write("a/tool", "not executable");
  temp.Write("b/tool", "#!/bin/sh\n");
  fs::permissions(temp.path() / "b" / "tool", fs::perms::owner_all);
  temp.Write("c/tool", "#!/bin/sh\n");
  fs::permissions(temp.path() / "c" / "tool", fs::perms::owner_all);
  const std::string a = (temp.path() / "a").string();
  const std::string b = (temp.path() / "b").string();
  const std::string c = (temp.path() / "c").string();
  // In the first row a/tool is passed over because it cannot be executed, and the search goes on
  // to b. The second row turns b and c round to show that the order of the list decides, not that
  // of the names.
  struct Case {
    std::string name;
    std::string path;
    std::optional<fs::path> found;
  } cases[] = {
      {.name = "tool", .path = a + ":" + b + ":" + c, .found = temp.path() / "b" / "tool"},
      {.name = "tool", .path = c + ":" + b, .found = temp.path() / "c" / "tool"},
      {.name = "tool", .path = a, .found = std::nullopt},  // not executable
      // An empty or relative entry would run whatever the current directory holds.
      {.name = "tool", .path = ":relative:" + a, .found = std::nullopt},
      {.name = "b/tool", .path = temp.path().string(), .found = std::nullopt},  // no paths
      {.name = "", .path = b, .found = std::nullopt},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(FindOnPath(row.name, row.path), row.found) << row.name << " in " << row.path;
  }
}

TEST_F(ProgramRunnerTest, AHostProgramGetsItsArgumentsAsTheyAreAndItsOutputIsKept) {
  // The "sh" after the script becomes its $0, so "$@" holds the last four words. printf repeats
  // its format for each of them; the empty last word still prints its bar, which is why the
  // expected output ends in two.
  auto launch =
      ResolveHostProgram("sh",
                         {"-c", "printf '%s|' \"$@\"; read line || echo no input >&2; umask >&2",
                          "sh", "two words", "--", "$HOME;rm", ""},
                         drives);
  ASSERT_TRUE(launch) << launch.error();
  EXPECT_EQ(launch->workingDirectory, temp.path() / "work dir");
  CapturedOutput output;
  ASSERT_TRUE(output.ok());
  launch->outputDescriptor = output.OutputDescriptor();
  launch->errorDescriptor = output.ErrorDescriptor();
  // With empty input, read meets the end of the file at once and the script reports "no input"; it
  // cannot wait for a terminal.
  launch->emptyInput = true;
  // Shows in the child as the umask 0077: files it creates are open to their owner only.
  launch->privateFiles = true;
  auto pid = Spawn(*launch);
  ASSERT_TRUE(pid) << pid.error();
  TaskTable tasks;
  tasks.Add(*pid);
  while (tasks.ModuleUsage(*pid) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(tasks.ExitStatus(*pid), 0);
  EXPECT_EQ(output.Output(), "two words|--|$HOME;rm||");
  EXPECT_EQ(output.Error(), "no input\n0077\n");
  EXPECT_FALSE(ResolveHostProgram("no-such-program-anywhere", {}, drives));
}

}  // namespace
}  // namespace bakrun::platform
