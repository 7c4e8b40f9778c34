// The picker through the real Qt host, offscreen: opened modally and driven by clicks
// while its modal loop runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "picker/picker_dialog.h"
#include "platform/qt/qt_host.h"
#include "support/modal_answer.h"
#include "support/temp_dir.h"

namespace bakrun::picker {
namespace {

using forms::qt::FormWindow;

class PickerGuiTest : public ::testing::Test {
 protected:
  PickerGuiTest() {
    std::filesystem::create_directories(temp.path() / "data/work");
    temp.Write("data/list.cfg", "x");
    temp.Write("data/notes.txt", "x");
    drives.MapDrive('C', temp.path());
    EXPECT_TRUE(drives.SetCurrentDirectory("C:\\data"));
  }

  template <typename W>
  static W* Widget(FormWindow& window, const char* name) {
    W* widget = window.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  static QString LineText(QListView* list, int row) {
    return list->model()->index(row, 0).data().toString();
  }

  static void ClickLine(QListView* list, const QString& text, bool twice = false) {
    auto items = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, -1,
                                      Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    // A refilled list lays its lines out on the next pass of the event loop, before any
    // user could click on them.
    QCoreApplication::processEvents();
    QRect line = list->visualRect(items[0]);
    ASSERT_TRUE(line.isValid()) << text.toStdString();
    QPoint at = line.center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // QTest's double click is only its second press; the first click selects the line.
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  // Opens the picker as the caller does and runs `act` on its window while the modal
  // loop runs; a showing that the actions left open is cancelled, so a fault ends the
  // test instead of hanging it.
  void OpenAndAct(const std::string& request, const std::function<void(FormWindow&)>& act) {
    shared.PickerRequest = request;
    if (!picker || picker->Unloaded()) picker = std::make_unique<modlg>(windows, shared);
    testing::ModalAnswer answer([&]() -> QWidget* { return windows.WindowOf(*picker); },
                                [&](QWidget& window) { act(static_cast<FormWindow&>(window)); },
                                [&](QWidget&) { picker->ClickCancel(); });
    picker->Open();
    EXPECT_TRUE(answer.Acted());
    EXPECT_FALSE(answer.GaveUp()) << "the picker was still open";
  }

  testing::TempDir temp;
  platform::DosDrives drives;
  platform::QtHost host{
      drives, platform::QtHost::Options{.interactive = true, .commandLine = {}, .executable = {}}};
  forms::qt::QtWindowSystem windows{host};
  SharedValues shared;
  std::unique_ptr<modlg> picker;
};

TEST_F(PickerGuiTest, SingleClickOpensADirectoryAndOkReturnsIt) {
  QListView* dirList = nullptr;
  QComboBox* history = nullptr;
  OpenAndAct(kPickDirectory, [&](FormWindow& window) {
    dirList = Widget<QListView>(window, "Dir1");
    history = Widget<QComboBox>(window, "Combo1");
    ASSERT_TRUE(dirList && history);
    EXPECT_EQ(dirList->model()->rowCount(), 3);  // c:\, data, work
    ClickLine(dirList, "    work");
    EXPECT_EQ(picker->Dir1.Path(), "C:\\data\\work");
    EXPECT_EQ(picker->File1.Path(), "C:\\data\\work");
    ASSERT_EQ(dirList->model()->rowCount(), 3);  // c:\, data, work: the widget shows the new list
    EXPECT_EQ(LineText(dirList, 2), "    work");
    QTest::mouseClick(Widget<QPushButton>(window, "Cmd_Disp"), Qt::LeftButton);
  });
  EXPECT_EQ(shared.PickedPath, "C:\\data\\work\\");
  EXPECT_FALSE(shared.PickerCancelled);
  EXPECT_FALSE(windows.WindowOf(*picker)->isVisible());
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->count(), 1);
  EXPECT_EQ(history->itemText(0), "C:\\data\\work\\");
}

// A keyboard user walks the directory list with the arrow keys: each key moves the
// highlight and opens nothing (opening would refill the list and lose the place), and
// "&Ok" then opens the highlighted directory, and a second "&Ok" takes it.
TEST_F(PickerGuiTest, ArrowKeysMoveTheHighlightAndOkOpensIt) {
  std::filesystem::create_directories(temp.path() / "data/alpha");
  std::filesystem::create_directories(temp.path() / "data/beta");
  OpenAndAct(kPickDirectory, [&](FormWindow& window) {
    QListView* dirList = Widget<QListView>(window, "Dir1");
    ASSERT_NE(dirList, nullptr);
    ASSERT_EQ(dirList->model()->rowCount(), 5);  // c:\, data, alpha, beta, work
    dirList->setFocus();
    for (int press = 0; press < 5 && LineText(dirList, picker->Dir1.ListIndex()) != "    beta";
         ++press) {
      QTest::keyClick(dirList, Qt::Key_Down);
      EXPECT_EQ(picker->Dir1.Path(), "C:\\data");  // nothing opened on the way
      ASSERT_EQ(dirList->model()->rowCount(), 5);
    }
    ASSERT_EQ(LineText(dirList, picker->Dir1.ListIndex()), "    beta");
    EXPECT_TRUE(dirList->selectionModel()->isRowSelected(picker->Dir1.ListIndex(), {}));
    QTest::keyClick(dirList, Qt::Key_Up);
    EXPECT_EQ(LineText(dirList, picker->Dir1.ListIndex()), "    alpha");
    // "&Ok" opens the highlighted directory first; the next "&Ok" takes it.
    QTest::mouseClick(Widget<QPushButton>(window, "Cmd_Disp"), Qt::LeftButton);
    EXPECT_EQ(picker->Dir1.Path(), "C:\\data\\alpha");
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(Widget<QPushButton>(window, "Cmd_Disp"), Qt::LeftButton);
  });
  EXPECT_EQ(shared.PickedPath, "C:\\data\\alpha\\");
  EXPECT_FALSE(shared.PickerCancelled);
}

TEST_F(PickerGuiTest, WidgetsStandAtTheirPlacesInPixelsAndTheDialogIsTopmost) {
  OpenAndAct(kPickDirectory, [&](FormWindow& window) {
    EXPECT_EQ(window.windowTitle(), "Bakrun 2.30");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.ClientArea()->size(), QSize(215, 319));
    struct Place {
      const char* name;
      QRect pixels;
    } places[] = {
        {.name = "Frame1", .pixels = {0, 0, 217, 321}},
        {.name = "pat", .pixels = {60, 12, 137, 19}},
        {.name = "Drive1", .pixels = {8, 32, 185, 21}},
        {.name = "Dir1", .pixels = {8, 72, 193, 92}},
        {.name = "Cmd_Disp", .pixels = {144, 260, 57, 25}},
        {.name = "mdir", .pixels = {76, 264, 53, 21}},
        {.name = "Combo1", .pixels = {12, 292, 193, 20}},
        {.name = "Label3", .pixels = {4, 204, 201, 53}},
    };
    for (const Place& p : places) {
      QWidget* widget = Widget<QWidget>(window, p.name);
      if (widget) {
        EXPECT_EQ(widget->geometry(), p.pixels) << p.name;
      }
    }
    // Directory mode: no pattern box and no file list; history and MkDir are there.
    EXPECT_FALSE(Widget<QWidget>(window, "File1")->isVisible());
    EXPECT_FALSE(Widget<QWidget>(window, "pat")->isVisible());
    EXPECT_TRUE(Widget<QWidget>(window, "Combo1")->isVisible());
    EXPECT_EQ(Widget<QLabel>(window, "Label2")->text(), "Enter directory path:");
    QTest::mouseClick(Widget<QPushButton>(window, "cncl"), Qt::LeftButton);
  });
  EXPECT_TRUE(shared.PickerCancelled);
}

TEST_F(PickerGuiTest, TypedPatternFiltersAndADoubleClickedFileIsTheAnswer) {
  OpenAndAct("*.cfg", [&](FormWindow& window) {
    QListView* files = Widget<QListView>(window, "File1");
    QLineEdit* pattern = Widget<QLineEdit>(window, "pat");
    ASSERT_TRUE(files && pattern);
    EXPECT_TRUE(files->isVisible());
    ASSERT_EQ(files->model()->rowCount(), 1);
    EXPECT_EQ(LineText(files, 0), "list.cfg");
    pattern->selectAll();
    QTest::keyClicks(pattern, "*.txt");
    ASSERT_EQ(files->model()->rowCount(), 1);
    EXPECT_EQ(LineText(files, 0), "notes.txt");
    ClickLine(files, "notes.txt", /*twice=*/true);
  });
  EXPECT_FALSE(shared.PickerCancelled);
  EXPECT_EQ(shared.PickedPath, "C:\\data\\notes.txt");
}

TEST_F(PickerGuiTest, AnAltCombinationInThePatternBoxIsACommandNeverText) {
  OpenAndAct("*.cfg", [&](FormWindow& window) {
    QLineEdit* pattern = Widget<QLineEdit>(window, "pat");
    ASSERT_TRUE(pattern);
    pattern->setFocus();
    pattern->end(false);
    for (Qt::Key key : {Qt::Key_X, Qt::Key_E, Qt::Key_1})
      QTest::keyClick(pattern, key, Qt::AltModifier);
    QTest::keyClick(pattern, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(pattern->text(), "*.cfg");
    EXPECT_EQ(picker->pat.Text(), "*.cfg");
    QTest::keyClick(pattern, Qt::Key_X);  // a plain letter is still typed
    EXPECT_EQ(pattern->text(), "*.cfgx");
    QTest::mouseClick(Widget<QPushButton>(window, "cncl"), Qt::LeftButton);
  });
}

TEST_F(PickerGuiTest, TheNewDirectoryBoxBearsTheProgramTitle) {
  host.SetProgramTitle("Bakrun 2.30");
  QString title;
  OpenAndAct(kPickDirectory, [&](FormWindow& window) {
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      box->reject();
    });
    QTest::mouseClick(Widget<QPushButton>(window, "mdir"), Qt::LeftButton);
    QTest::mouseClick(Widget<QPushButton>(window, "cncl"), Qt::LeftButton);
  });
  EXPECT_EQ(title, "Bakrun 2.30");
}

TEST_F(PickerGuiTest, ClosingTheFrameCancelsTheModalCallAndUnloadsTheDialog) {
  shared.PickedPath = "C:\\before\\";
  OpenAndAct(kPickDirectory, [&](FormWindow& window) { window.close(); });
  EXPECT_TRUE(picker->Unloaded());
  EXPECT_EQ(windows.WindowOf(*picker), nullptr);
  EXPECT_TRUE(shared.PickerCancelled);
  EXPECT_EQ(shared.PickedPath, "C:\\before\\");

  // The caller creates the dialog anew, and the new one works.
  OpenAndAct(kPickDirectory, [&](FormWindow& window) {
    QTest::mouseClick(Widget<QPushButton>(window, "Cmd_Disp"), Qt::LeftButton);
  });
  EXPECT_FALSE(picker->Unloaded());
  EXPECT_EQ(shared.PickedPath, "C:\\data\\");
}

}  // namespace
}  // namespace bakrun::picker
