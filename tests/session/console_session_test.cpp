// The session window on Qt's offscreen platform: title, window style, PAUSE released by
// a key press in the window, closing at the end or when the user closes it.

#include "session/console_session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "session/batch_fixture.h"

namespace bakrun::session {
namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "session_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: a QApplication torn down among the exit-time destructors runs after
  // Qt's own statics are gone and crashes.
  static QApplication* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
}

// Runs the event loop until the condition holds; false after a generous deadline.
bool ProcessEventsUntil(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ConsoleSessionTest : public testing::BatchTest {
 protected:
  ConsoleSessionTest() { EnsureApplication(); }

  std::unique_ptr<ConsoleSession> Start(std::string_view script, int style, bool closeOnExit) {
    tree.Put("BAKRUN.BAT", script);
    SessionPlan plan;
    plan.pif = BakrunPif();
    plan.pif.closeOnExit = closeOnExit;
    plan.program = "T:\\BAKRUN.BAT";
    plan.batch = true;
    auto session = std::make_unique<ConsoleSession>(files, plan, style);
    session->onEnd = [this](int status) { endStatus = status; };
    session->Start();
    return session;
  }

  static std::string Shown(ConsoleSession& session) { return session.Window().Screen().Text(); }

  static void PressKey(QWidget& window, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
  }

  std::optional<int> endStatus;
};

TEST_F(ConsoleSessionTest, PauseWaitsForAKeyInTheWindowThenTheWindowCloses) {
  auto session = Start("@ECHO OFF\r\nECHO hello\r\nPAUSE\r\nECHO after\r\n", 2, true);
  ConsoleWindow& window = session->Window();
  EXPECT_EQ(window.windowTitle(), "Bakrun");
  EXPECT_TRUE(window.isMinimized());
  ASSERT_TRUE(ProcessEventsUntil([&] { return session->Keys().Waiting(); }));
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return Shown(*session) == "hello\nPress any key to continue . . ."; }));
  PressKey(window, Qt::Key_Shift);  // a modifier alone is no key
  EXPECT_TRUE(session->Keys().Waiting());
  PressKey(window, Qt::Key_Space);
  ASSERT_TRUE(ProcessEventsUntil([&] { return endStatus.has_value(); }));
  EXPECT_EQ(*endStatus, 0);
  EXPECT_EQ(Shown(*session), "hello\nPress any key to continue . . .\nafter");
  EXPECT_FALSE(window.isVisible());
}

TEST_F(ConsoleSessionTest, WithoutCloseOnExitTheWindowStaysUntilClosed) {
  auto session = Start("@ECHO OFF\r\nECHO done\r\n", 1, false);
  ConsoleWindow& window = session->Window();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
  ASSERT_TRUE(ProcessEventsUntil([&] { return !session->ScriptRunning(); }));
  EXPECT_EQ(window.windowTitle(), "Inactive Bakrun");
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(endStatus.has_value());
  window.close();
  ASSERT_TRUE(endStatus.has_value());
  EXPECT_EQ(*endStatus, 0);
}

TEST_F(ConsoleSessionTest, ClosingTheWindowStopsTheScript) {
  auto session = Start("@ECHO OFF\r\nPAUSE\r\nECHO after\r\n", 1, true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return session->Keys().Waiting(); }));
  session->Window().close();
  ASSERT_TRUE(ProcessEventsUntil([&] { return endStatus.has_value(); }));
  EXPECT_EQ(*endStatus, 1);
  EXPECT_EQ(Shown(*session), "Press any key to continue . . .");
  EXPECT_FALSE(session->Window().isVisible());
}

}  // namespace
}  // namespace bakrun::session
