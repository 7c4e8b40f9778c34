// The help window on Qt's offscreen platform (the QApplication is made by main), with the
// bakrun.hlp of the program directory: rendered text, a contents list that scrolls a topic into
// view, finding, and the message shown for a help file that cannot be read.

#include "winhelp/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>

#include "platform/dos_drives.h"
#include "support/dos_path.h"
#include "support/fake_host.h"

namespace bakrun::winhelp {
namespace {

HelpFile BuiltHelpFile() {
  platform::DosDrives drives;
  return OpenHelpFile(testing::DosPathOf(std::filesystem::path(BAKRUN_PROGRAM_DIR) / "bakrun.hlp"),
                      drives);
}

int RowOf(QListWidget& list, const QString& text) {
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->text().trimmed() == text) return row;
  }
  return -1;
}

TEST(HelpWindowTest, ShowsTheHelpTextRenderedWithItsHeadingsAsContents) {
  HelpFile help = BuiltHelpFile();
  ASSERT_TRUE(help.ok()) << help.error;
  HelpWindow window(help);
  EXPECT_EQ(window.windowTitle(), "Bakrun Help");

  QString shown = window.Text().toPlainText();
  EXPECT_TRUE(shown.contains("0 2 * * * /path/to/bakrun/bakrun /home/ann/weekly.cfg"));
  // Rendered, not shown as Markdown source.
  EXPECT_FALSE(shown.contains("**"));
  EXPECT_FALSE(shown.contains("|---|"));
  EXPECT_FALSE(shown.contains("## "));

  for (const char* topic :
       {"Bakrun 2.30 Help", "The main window", "The menus", "Options",
        "The directory and file dialog", "The contents viewer",
        "The files in the program directory", "Running a schedule unattended", "Messages"}) {
    EXPECT_GE(RowOf(window.Contents(), topic), 0) << topic;
  }
}

TEST(HelpWindowTest, AContentsEntryScrollsItsTopicToTheTop) {
  HelpWindow window(BuiltHelpFile());
  window.resize(800, 500);
  window.show();
  QApplication::processEvents();

  int row = RowOf(window.Contents(), "Messages");
  ASSERT_GE(row, 0);
  window.ShowTopic(row);
  EXPECT_EQ(window.Text().textCursor().block().text(), "Messages");
  EXPECT_GT(window.Text().verticalScrollBar()->value(), 0);

  window.ShowTopic(RowOf(window.Contents(), "Bakrun 2.30 Help"));
  EXPECT_EQ(window.Text().verticalScrollBar()->value(), 0);
}

TEST(HelpWindowTest, FindSelectsEachPlaceInTurnAndWrapsAround) {
  HelpWindow window(BuiltHelpFile());
  ASSERT_TRUE(window.FindNext("crontab"));
  EXPECT_EQ(window.Text().textCursor().selectedText(), "crontab");
  int first = window.Text().textCursor().position();
  int seen = 1;
  while (window.FindNext("crontab") && window.Text().textCursor().position() != first) ++seen;
  EXPECT_GE(seen, 2);  // the text names crontab more than once, and the search came round
  EXPECT_EQ(window.Text().textCursor().position(), first);

  EXPECT_FALSE(window.FindNext("no such words in the help"));
  EXPECT_FALSE(window.FindNext(""));
}

TEST(HelpWindowTest, AHelpFileThatCannotBeReadShowsWhyInTheWindow) {
  platform::DosDrives drives;
  HelpFile missing = OpenHelpFile("C:\\no such dir\\bakrun.hlp", drives);
  HelpWindow window(missing);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), "Bakrun Help");
  QString shown = window.Text().toPlainText();
  EXPECT_TRUE(shown.contains("C:\\no such dir\\bakrun.hlp")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("does not exist"));
  EXPECT_FALSE(window.Contents().isVisible());
  EXPECT_FALSE(window.FindBox().isEnabled());
}

// The backup log is plain text, newest line last: shown as it stands and scrolled to its
// end, where the last run's lines are.
TEST(HelpWindowTest, ALogIsShownAsPlainTextScrolledToItsEnd) {
  testing::TempDir temp;
  std::string log;
  for (int i = 0; i < 400; ++i) {
    log += "2026-12-30 04:05:06 | ok | C:\\home\\ann\\notes" + std::to_string(i) + " | **x**\r\n";
  }
  log += "2026-12-30 04:05:09 | failed | C:\\home\\ann\\gone | the directory does not exist\r\n";
  auto file = temp.Write("prog/bakrun.log", log);
  HelpFile help = OpenHelpFile(file.string(), platform::DosDrives());
  ASSERT_TRUE(help.ok()) << help.error;
  EXPECT_TRUE(help.log);
  HelpWindow window(help);
  window.show();
  QApplication::processEvents();
  QString shown = window.Text().toPlainText();
  EXPECT_TRUE(shown.contains("C:\\home\\ann\\notes0 | **x**"));  // no Markdown
  EXPECT_TRUE(shown.endsWith("the directory does not exist"));
  QScrollBar* bar = window.Text().verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(window.Contents().isVisible());
  EXPECT_FALSE(OpenHelpFile("C:\\x\\bakrun.hlp", platform::DosDrives()).log);
}

// Scrolled to the end, but not sideways: the time and the result at the start of each
// line stay in view when the last line is longer than the window is wide.
TEST(HelpWindowTest, ALogWithALongLastLineShowsTheStartOfItsLines) {
  testing::TempDir temp;
  std::string log = "2026-12-30 04:05:06 | ok | C:\\home\\ann\\notes | short\r\n";
  log += "2026-12-30 04:05:09 | failed | C:\\home\\ann\\" + std::string(400, 'x') +
         " | the directory does not exist\r\n";
  auto file = temp.Write("prog/bakrun.log", log);
  HelpWindow window(OpenHelpFile(file.string(), platform::DosDrives()));
  window.show();
  QApplication::processEvents();
  QScrollBar* across = window.Text().horizontalScrollBar();
  EXPECT_GT(across->maximum(), 0);
  EXPECT_EQ(across->value(), 0);
  QScrollBar* down = window.Text().verticalScrollBar();
  EXPECT_EQ(down->value(), down->maximum());
}

}  // namespace
}  // namespace bakrun::winhelp
