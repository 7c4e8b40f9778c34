// Running programs: a session that is stopped stops its program, and a program that
// leaves a background process behind does not hold the script up.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "session/batch_fixture.h"
#include "session/batch_interpreter.h"
#include "session/key_latch.h"

namespace bakrun::session {
namespace {

using testing::BatchTest;

TEST_F(BatchTest, StopEndsTheRunningProgramAndTheScript) {
  PutHelper("ARGS.EXE");
  tree.Put("TEST.BAT", "@ECHO OFF\r\nT:\\ARGS --sleep\r\nECHO after\r\n");
  BatchInterpreter interpreter(files, console, nullptr);
  std::thread worker([&] { EXPECT_TRUE(interpreter.RunFile("T:\\TEST.BAT")); });
  ASSERT_TRUE(console.WaitFor("sleeping\n"));
  interpreter.RequestStop(SIGTERM);
  worker.join();
  // "woke" would come after the helper's 20 s sleep; "after" after the stop.
  EXPECT_EQ(console.Text(), "sleeping\n");
  EXPECT_TRUE(interpreter.StopRequested());
}

TEST_F(BatchTest, BackgroundProcessHoldingTheOutputDoesNotHoldTheScript) {
  PutHelper("ARGS.EXE");
  auto started = std::chrono::steady_clock::now();
  std::string output = Run("@ECHO OFF\r\nT:\\ARGS --linger\r\nECHO after\r\n");
  auto took = std::chrono::steady_clock::now() - started;
  int grandchild = 0;
  std::istringstream(output.substr(output.find(' ') + 1)) >> grandchild;
  if (grandchild > 0) ::kill(grandchild, SIGKILL);
  EXPECT_EQ(output.substr(0, 11), "grandchild ");
  EXPECT_EQ(output.substr(output.size() - 6), "after\n");
  // The background process keeps the pipe open for 20 s; waiting for end of file would
  // take that long. This checks that the script does not wait for it, not a speed.
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(KeyLatch, PressOrCloseWakesAWaitingPause) {
  KeyLatch keys;
  std::thread pause([&] { keys.WaitForKey(); });
  while (!keys.Waiting()) std::this_thread::yield();
  keys.Press();
  pause.join();
  EXPECT_FALSE(keys.Waiting());

  std::thread second([&] { keys.WaitForKey(); });
  while (!keys.Waiting()) std::this_thread::yield();
  keys.Close();
  second.join();
  keys.WaitForKey();  // once closed, a pause goes on at once
}

}  // namespace
}  // namespace bakrun::session
