// The viewer as the user meets it: real widgets on Qt's offscreen platform, its real
// 500 ms timer, a click on a line of the list and on "cancel".

#include <gtest/gtest.h>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <memory>

#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "platform/qt/qt_host.h"
#include "support/gui_wait.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "viewer/contents_viewer.h"

namespace bakrun {
namespace {

// Gives null when the form has no window or the control's widget is not a W, so the tests check
// the result before using it.
template <typename W>
W* WidgetOf(forms::qt::QtWindowSystem& windows, const forms::Form& form,
            const forms::Control& control) {
  forms::qt::FormWindow* window = windows.WindowOf(form);
  return window ? qobject_cast<W*>(window->WidgetOf(control)) : nullptr;
}

// Follows one viewer through its whole life: opened empty, filled by its timer, an entry clicked,
// then closed with the cancel button.
TEST(ZSampleWindow, ListsAfterTheTimerAndShowsTheClickedEntry) {
  testing::TempDir temp;
  temp.Write("src/b.txt", "bbbb");
  temp.Write("src/A.txt", "a");
  // Zipping from inside src keeps the directory out of the entry names, and ../two.zip lands in
  // the root of the fake drive C:. The entries are given as b.txt, A.txt, so the order expected
  // below cannot be the archive's own.
  ASSERT_EQ(testing::RunShell("zip -q -X -0 ../two.zip b.txt A.txt", temp.path() / "src").status,
            0);
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  platform::QtHost host(drives, {.interactive = true, .commandLine = "", .executable = {}});
  forms::qt::QtWindowSystem windows(host);

  std::unique_ptr<ZSample> viewer;
  OpenViewer(viewer, windows, [] { return std::string("C:\\two.zip"); });
  auto* list = WidgetOf<QListView>(windows, *viewer, viewer->List1);
  ASSERT_NE(list, nullptr);
  // Still empty straight after opening: the listing comes from the timer, which needs the event
  // loop to run.
  EXPECT_EQ(list->model()->rowCount(), 0);
  // An assertion, not an expectation, because the lines below read both rows.
  QTRY_ASSERT_EQ(list->model()->rowCount(), 2);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "A.txt");
  EXPECT_EQ(list->model()->index(1, 0).data().toString(), "b.txt");

  // visualRect gives viewport coordinates, so the click has to go to the viewport rather than to
  // the list widget.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(1, 0)).center());
  auto* name = WidgetOf<QLabel>(windows, *viewer, viewer->ItemFileName);
  auto* size = WidgetOf<QLabel>(windows, *viewer, viewer->ItemUncompressed);
  ASSERT_TRUE(name && size);
  EXPECT_EQ(name->text(), "b.txt");
  // The content written above is "bbbb", hence 4.
  EXPECT_EQ(size->text(), "4 bytes");
  EXPECT_TRUE(size->alignment() & Qt::AlignRight);

  auto* cancel = WidgetOf<QPushButton>(windows, *viewer, viewer->push1);
  ASSERT_NE(cancel, nullptr);
  // The window is gone after this click while the viewer object lives on, so the widget pointers
  // taken above must not be used any more.
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(viewer->Unloaded());
  EXPECT_EQ(windows.WindowOf(*viewer), nullptr);
}

// A value longer than its one-line row, or a comment of several lines, stays on that row:
// cut short with an ellipsis, the whole text as the label's tool tip, in lines no wider
// than half the screen (a name wider than the screen must not run off it).
TEST(ZSampleWindow, LongValuesStayOnTheirRowWithTheWholeTextAsTip) {
  testing::TempDir temp;
  // 8 + 400 + 4 = 412 characters with no space to break at.
  const std::string longName = "letters/" + std::string(400, 'n') + ".txt";
  const std::string comment = "first line\nsecond line\r\nthird line";
  // The entry's comment is spelled a second time here and must match `comment` above. The doubled
  // backslashes leave \n and \r for Python to decode; the shell passes them on unchanged within
  // double quotes.
  ASSERT_EQ(testing::RunShell("python3 -c \"import zipfile; z = zipfile.ZipFile('long.zip', 'w'); "
                              "i = zipfile.ZipInfo('" +
                                  longName +
                                  "'); "
                                  "i.comment = b'first line\\nsecond line\\r\\nthird line'; "
                                  "z.writestr(i, 'x'); z.close()\"",
                              temp.path())
                .status,
            0);
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  platform::QtHost host(drives, {.interactive = true, .commandLine = "", .executable = {}});
  forms::qt::QtWindowSystem windows(host);
  std::unique_ptr<ZSample> viewer;
  OpenViewer(viewer, windows, [] { return std::string("C:\\long.zip"); });
  auto* list = WidgetOf<QListView>(windows, *viewer, viewer->List1);
  ASSERT_NE(list, nullptr);
  QTRY_ASSERT_EQ(list->model()->rowCount(), 1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(0, 0)).center());

  // Pairs each label with the full text it stands for; the label's address also selects the tool
  // tip check at the end of the loop.
  struct Case {
    const forms::Label* label;
    std::string whole;
  } cases[] = {{&viewer->ItemFileName, longName}, {&viewer->ItemFileComment, comment}};
  for (const Case& c : cases) {
    auto* label = WidgetOf<QLabel>(windows, *viewer, *c.label);
    ASSERT_NE(label, nullptr);
    // The form's control keeps the whole text; only the text of the Qt widget is shortened.
    ASSERT_EQ(c.label->Caption(), c.whole);
    const QString shown = label->text();
    EXPECT_FALSE(shown.contains('\n') || shown.contains('\r')) << c.label->Name();
    EXPECT_FALSE(label->wordWrap());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    // The tool tip is HTML, so it goes through a document that turns its markup into plain lines,
    // as they can be measured and compared.
    QTextDocument tip;
    tip.setHtml(label->toolTip());
    const QStringList lines = tip.toPlainText().split('\n');
    const int room = label->screen()->availableGeometry().width() / 2;
    for (const QString& line : lines)
      EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line), room) << c.label->Name();
    std::string whole = c.whole;
    // A CR LF pair counts as one line break in the tip, so the CR is taken out of the expected
    // text.
    std::erase(whole, '\r');
    // The name has no breaks of its own: those in the tip were put in to fit the width, and
    // joining the lines with nothing must give the name back. The comment's lines are short enough
    // to stay whole, so its own two breaks must be the only ones.
    if (c.label == &viewer->ItemFileName) {
      EXPECT_GT(lines.size(), 1);
      std::erase(whole, '\n');
      EXPECT_EQ(lines.join("").toStdString(), whole);
    } else {
      EXPECT_EQ(lines.join("\n").toStdString(), whole);
    }
  }
}

}  // namespace
}  // namespace bakrun
