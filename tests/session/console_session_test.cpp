// The session window on Qt's offscreen platform: title, window style, PAUSE released by
// a key press in the window or by closing it, closing at the end or when the user closes
// it, and what the window shows.

#include "session/console_session.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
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

  std::unique_ptr<ConsoleSession> Start(
      std::string_view script, int style, bool closeOnExit,
      std::optional<std::chrono::milliseconds> pausePatience = std::nullopt) {
    tree.Put("BAKRUN.BAT", script);
    SessionPlan plan;
    plan.pif = BakrunPif();
    plan.pif.closeOnExit = closeOnExit;
    plan.program = "T:\\BAKRUN.BAT";
    plan.batch = true;
    auto session = std::make_unique<ConsoleSession>(files, plan, style, pausePatience);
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

// A run that nobody watches gives PAUSE a patience: with no key in that time it goes on by
// itself, the script runs to its end and the session ends well. (Bakrun's unattended runs
// give it a minute; a key pressed before then still counts at once.)
TEST_F(ConsoleSessionTest, APauseWithPatienceGoesOnByItself) {
  using std::chrono::milliseconds;
  auto session = Start("@ECHO OFF\r\nPAUSE\r\nECHO after\r\n", 2, true, milliseconds(200));
  ASSERT_TRUE(ProcessEventsUntil([&] { return session->Keys().Waiting(); }));
  const auto waited = std::chrono::steady_clock::now();
  ASSERT_TRUE(ProcessEventsUntil([&] { return endStatus.has_value(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - waited, milliseconds(150));
  EXPECT_EQ(*endStatus, 0);
  EXPECT_EQ(Shown(*session), "Press any key to continue . . .\nafter");

  endStatus.reset();
  auto pressed = Start("@ECHO OFF\r\nPAUSE\r\nECHO after\r\n", 2, true, milliseconds(60000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return pressed->Keys().Waiting(); }));
  PressKey(pressed->Window(), Qt::Key_Space);
  ASSERT_TRUE(ProcessEventsUntil([&] { return endStatus.has_value(); }));
  EXPECT_EQ(*endStatus, 0);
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

TEST_F(ConsoleSessionTest, ClosingTheWindowAtPauseIsTheKeyItWaitsFor) {
  // The backup before the pause has finished: closing the window there must not fail it.
  auto session = Start("@ECHO OFF\r\nECHO done\r\nPAUSE\r\nECHO after\r\n", 1, false);
  ASSERT_TRUE(ProcessEventsUntil([&] { return session->Keys().Waiting(); }));
  session->Window().close();
  ASSERT_TRUE(ProcessEventsUntil([&] { return endStatus.has_value(); }));
  EXPECT_EQ(*endStatus, 0);
  EXPECT_EQ(Shown(*session), "done\nPress any key to continue . . .\nafter");
  EXPECT_FALSE(session->Window().isVisible());  // closed, though the PIF keeps it open
}

TEST_F(ConsoleSessionTest, ClosingTheWindowWhileAProgramRunsStopsTheScript) {
  PutHelper("ARGS.EXE");
  auto session = Start("@ECHO OFF\r\nT:\\ARGS --sleep\r\nECHO after\r\n", 1, true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Shown(*session) == "sleeping"; }));
  session->Window().close();
  ASSERT_TRUE(ProcessEventsUntil([&] { return endStatus.has_value(); }));
  EXPECT_EQ(*endStatus, 1);
  EXPECT_EQ(Shown(*session), "sleeping");
  EXPECT_FALSE(session->Window().isVisible());
  // The report beside the script says the session was stopped and the program with it.
  EXPECT_EQ(tree.Read("BAKRUN.sts"), "session stopped\r\nprogram signal 15\r\n");
}

// Stopped at its PAUSE (the program that started it ends), the session says so, and that
// the program before the pause had ended well: its work is done.
TEST_F(ConsoleSessionTest, AStopAtPauseIsReportedAfterTheProgramThatEndedWell) {
  PutHelper("ARGS.EXE");
  auto session = Start("@ECHO OFF\r\nT:\\ARGS x\r\nPAUSE\r\nECHO after\r\n", 2, true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return session->Keys().Waiting(); }));
  EXPECT_EQ(tree.Read("BAKRUN.sts"), "session running\r\nprogram exit 0\r\n");
  session->Stop();
  ASSERT_TRUE(ProcessEventsUntil([&] { return endStatus.has_value(); }));
  EXPECT_EQ(*endStatus, 1);
  EXPECT_EQ(Shown(*session).find("after"), std::string::npos);
  EXPECT_EQ(tree.Read("BAKRUN.sts"), "session stopped\r\nprogram exit 0\r\n");
}

// What the window shows: every one of the 80 columns, the rows that scrolled off the
// 25-row grid, and the same text for copying and for assistive tools.
TEST_F(ConsoleSessionTest, TheWindowShowsAllColumnsAndKeepsAScrollback) {
  std::string script = "@ECHO OFF\r\n";
  const std::string wide = std::string(79, 'x') + "Z";  // column 80 ends in Z
  script += "ECHO " + wide + "\r\n";
  for (int i = 1; i <= 60; ++i) script += "ECHO line " + std::to_string(i) + "\r\n";
  auto session = Start(script, 1, false);
  ConsoleWindow& window = session->Window();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !session->ScriptRunning(); }));
  window.Refresh();

  // The viewport holds a whole row of the widest text the font draws.
  const double rowWidth =
      QFontMetricsF(window.font()).horizontalAdvance(QString::fromStdString(wide));
  EXPECT_LE(rowWidth + 2 * window.document()->documentMargin(), window.viewport()->width());

  // The grid holds the last 25 rows; the view holds every line.
  EXPECT_EQ(session->Window().Screen().Scrollback().size(), 61u - 25u + 1u);
  QStringList lines = window.toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 61);
  EXPECT_EQ(lines[0].toStdString(), wide);
  EXPECT_EQ(lines[60], "line 60");

  // The user scrolls back to the top, and output does not pull the view down.
  window.verticalScrollBar()->setValue(0);
  window.Append("more\n");
  window.Refresh();
  EXPECT_EQ(window.verticalScrollBar()->value(), 0);
  EXPECT_TRUE(window.toPlainText().endsWith("line 60\nmore"));

  // Select all and copy: the keys are the view's, not a key for the session.
  QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(window.textCursor().selectedText().size(), window.toPlainText().size());

  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&window);
  ASSERT_NE(access, nullptr);
  ASSERT_NE(access->textInterface(), nullptr);
  const QString spoken =
      access->textInterface()->text(0, access->textInterface()->characterCount());
  EXPECT_TRUE(spoken.startsWith(QString::fromStdString(wide)));
  EXPECT_TRUE(spoken.contains("line 37"));
  EXPECT_EQ(access->text(QAccessible::Name), "Bakrun");
  window.close();
}

}  // namespace
}  // namespace bakrun::session
