// The help launcher: the command line it starts, its quarter-second life, and the rule
// that a second Help > Index while it is open starts nothing.

#include "help/help_launcher.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace bakrun {
namespace {

using testing::FakeHost;
using testing::TempDir;

// Plays the launcher window against a fake host that records started tasks, shown forms and
// messages, and whose time moves only when a test advances it. Opening the launcher starts one
// task and a 250 ms timer; when the timer fires the window unloads, and only then does another
// opening start a task again. The launcher pointer carries that state between openings, so tests
// call Open repeatedly on one fixture.
class HelpLauncherTest : public ::testing::Test {
 protected:
  TempDir temp;
  FakeHost host{temp.path()};
  // Declared after the host so that it is destroyed first, while the host that runs its timer
  // still exists.
  std::unique_ptr<hlp> launcher;

  void Open(const std::string& programDirectory = "C:\\BAKRUN") {
    OpenHelpLauncher(launcher, host, programDirectory);
  }
};

TEST_F(HelpLauncherTest, StartsTheHelpProgramOnTheHelpFileExactlyAsBuilt) {
  struct Case {
    std::string programDirectory;
    std::string commandLine;
  };
  // The directory goes in unquoted and untrimmed: "D:\tools\bakrun " keeps its trailing blank in
  // front of the added backslash.
  const Case cases[] = {
      {.programDirectory = "C:\\BAKRUN", .commandLine = "winhelp.exe C:\\BAKRUN\\bakrun.hlp"},
      {.programDirectory = "C:\\Program Files\\Bak Run",
       .commandLine = "winhelp.exe C:\\Program Files\\Bak Run\\bakrun.hlp"},
      {.programDirectory = "D:\\tools\\bakrun ",
       .commandLine = "winhelp.exe D:\\tools\\bakrun \\bakrun.hlp"},
      // At a drive root the directory keeps its backslash and one more is added.
      {.programDirectory = "C:\\", .commandLine = "winhelp.exe C:\\\\bakrun.hlp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programDirectory);
    // Each case needs its own host and window: a launcher still open from the case before would
    // start nothing.
    FakeHost fresh(temp.path());
    std::unique_ptr<hlp> window;
    OpenHelpLauncher(window, fresh, c.programDirectory);
    ASSERT_EQ(fresh.tasks.size(), 1u);
    EXPECT_EQ(fresh.tasks[0].commandLine, c.commandLine);
    EXPECT_EQ(fresh.tasks[0].style, platform::kStyleNormal);
  }
}

TEST_F(HelpLauncherTest, LoadMovesTheBorderlessWindowToTheTopLeftKeepingItsSize) {
  hlp window(host, "C:\\BAKRUN");
  EXPECT_EQ(window.FrameBorder(), forms::Border::None);
  EXPECT_TRUE(window.IconName().empty());
  EXPECT_FALSE(window.daemon.Enabled());
  EXPECT_EQ(window.daemon.Interval(), 250);

  // Moved away first, so that the return to 0, 0 can only come from Load.
  window.Move(3000, 2000);
  window.Load();
  EXPECT_EQ(window.Geometry(), (forms::Rect{0, 0, 1560, 345}));
  EXPECT_TRUE(window.daemon.Enabled());
}

TEST_F(HelpLauncherTest, ClosesItselfAQuarterSecondAfterStartingAndNotBefore) {
  Open();
  ASSERT_TRUE(launcher);
  EXPECT_TRUE(launcher->Visible());
  EXPECT_EQ(host.shownForms, std::vector<std::string>{"hlp"});

  host.AdvanceTime(249);
  EXPECT_FALSE(launcher->Unloaded());
  host.AdvanceTime(1);
  EXPECT_TRUE(launcher->Unloaded());
  // The timer has to stop with the window, or it would fire again on an unloaded form.
  EXPECT_EQ(host.RunningTimers(), 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(HelpLauncherTest, ASecondIndexWhileOpenStartsNothingAndAfterTheCloseStartsAgain) {
  Open();
  hlp* first = launcher.get();
  host.AdvanceTime(100);
  Open();
  EXPECT_EQ(launcher.get(), first);
  EXPECT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.shownForms.size(), 2u);

  // The second showing does not restart the clock: the launcher goes at 250 ms.
  host.AdvanceTime(150);
  EXPECT_TRUE(launcher->Unloaded());

  // The closed launcher may still be held by the pointer; being unloaded is what lets this opening
  // start a second task.
  Open();
  EXPECT_FALSE(launcher->Unloaded());
  ASSERT_EQ(host.tasks.size(), 2u);
  EXPECT_EQ(host.tasks[1].commandLine, "winhelp.exe C:\\BAKRUN\\bakrun.hlp");
  host.AdvanceTime(250);
  EXPECT_TRUE(launcher->Unloaded());
}

TEST_F(HelpLauncherTest, AFailedStartStillClosesAndIsToldOnlyOnceTheLauncherHasGone) {
  host.canStart = [](const std::string&, int) { return false; };
  Open();
  EXPECT_TRUE(host.tasks.empty());
  // The timer runs even though nothing was started, since it is the only thing here that closes
  // the window.
  EXPECT_TRUE(launcher->daemon.Enabled());
  EXPECT_TRUE(host.messages.empty());

  host.AdvanceTime(250);
  EXPECT_TRUE(launcher->Unloaded());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("winhelp.exe C:\\BAKRUN\\bakrun.hlp"), std::string::npos);

  // Nothing is remembered: the next choice tries again.
  host.canStart = nullptr;
  Open();
  EXPECT_EQ(host.tasks.size(), 1u);
  host.AdvanceTime(250);
  // Still the one message from the failed start; the successful one adds none.
  EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
}  // namespace bakrun
