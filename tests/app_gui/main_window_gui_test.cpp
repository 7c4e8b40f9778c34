#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "app/main_window.h"
#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "forms/qt/window_look.h"
#include "picker/picker_dialog.h"
#include "platform/qt/qt_host.h"
#include "support/gui_wait.h"
#include "support/modal_answer.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"

namespace bakrun::testing {
namespace {

class MainWindowGuiTest : public ::testing::Test {
 protected:
  MainWindowGuiTest() {
    std::filesystem::create_directories(temp.path() / "prog");
    temp.Write("prog/bakrun.fil", SettingsFileText({{kSlotArchiverDirectory, "C:\\prog\\"}}));
    drives.MapDrive('C', temp.path());
    host = std::make_unique<platform::QtHost>(
        drives, platform::QtHost::Options{true, "", temp.path() / "prog" / "bakrun"});
    forms::qt::ApplyWindowLook(*qApp);
    windows = std::make_unique<forms::qt::QtWindowSystem>(*host);
    window = std::make_unique<pk>(*windows, shared);
    window->Load();
    window->Show();
    frame = windows->WindowOf(*window);
  }
  ~MainWindowGuiTest() override {
    window.reset();
    // A test that ended the program told every event loop to stop; running the
    // application's own loop once clears that for the tests that follow.
    if (host->Ending()) {
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      qApp->exec();
    }
  }

  QWidget* Widget(const forms::Control& control) const { return frame->WidgetOf(control); }

  TempDir temp;
  platform::DosDrives drives;
  std::unique_ptr<platform::QtHost> host;
  std::unique_ptr<forms::qt::QtWindowSystem> windows;
  SharedValues shared;
  std::unique_ptr<pk> window;
  forms::qt::FormWindow* frame = nullptr;
};

TEST_F(MainWindowGuiTest, ControlsStandAtTheirTwipsPlaceInPixels) {
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ClientArea()->size(), QSize(476, 204));  // 7140 x 3060 twips
  struct Case {
    const forms::Control* control;
    QRect pixels;
  } cases[] = {
      {.control = &window->push2, .pixels = {8, 88, 65, 25}},
      {.control = &window->push4, .pixels = {16, 160, 121, 25}},
      {.control = &window->List1, .pixels = {264, 28, 205, 106}},
      {.control = &window->Combo2, .pixels = {4, 60, 233, 20}},
      {.control = &window->Check2, .pixels = {212, 164, 165, 21}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Widget(*c.control)->geometry(), c.pixels) << c.control->Name();
  EXPECT_EQ(frame->windowTitle(), "Bakrun 2.30");
  EXPECT_FALSE(frame->windowIcon().isNull());
  EXPECT_FALSE(Widget(window->Combo1)->isVisible());
  EXPECT_FALSE(Widget(window->Panel2)->isVisible());
  // Centred as a whole window: the menu bar counts, not only the client area (half of it
  // is more than the few pixels of frame that are known only once the window is shown).
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR(frame->pos().x(), (screen.width() - frame->frameGeometry().width()) / 2.0, 3);
  EXPECT_NEAR(frame->pos().y(), (screen.height() - frame->frameGeometry().height()) / 2.0, 3);
  EXPECT_EQ(frame->size(), frame->minimumSize());  // a fixed frame
  EXPECT_EQ(frame->size(), frame->maximumSize());
}

TEST_F(MainWindowGuiTest, TabOrderStartsAtTheScheduleListAndWraps) {
  QApplication::setActiveWindow(frame);
  frame->activateWindow();
  QTRY_ASSERT_EQ(QApplication::focusWidget(), Widget(window->Combo2));
  const std::vector<const forms::Control*> order = {
      &window->Combo2,   &window->Check2, &window->List1, &window->push4,
      &window->Command5, &window->push2,  &window->push6, &window->push13,
      &window->push3,    &window->push5,  &window->push8, &window->push10,
      &window->push11,   &window->push12, &window->push9, &window->Combo2};
  for (std::size_t i = 1; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Widget(*order[i])) << "after " << order[i - 1]->Name();
  }
  // Passing through the archive list selected nothing: "delete" must not find a target.
  EXPECT_EQ(window->List1.ListIndex(), -1);
}

TEST_F(MainWindowGuiTest, ANewCaptionLeavesTheWindowWhereTheUserPutIt) {
  frame->move(300, 250);
  QWidget* focused = Widget(window->push9);
  focused->setFocus();
  window->SetCaption("C:\\DATA\\WORK");
  EXPECT_EQ(frame->windowTitle(), "C:\\DATA\\WORK");
  EXPECT_EQ(frame->pos(), QPoint(300, 250));
  EXPECT_EQ(QApplication::focusWidget() == Widget(window->Combo2), false);
}

TEST_F(MainWindowGuiTest, ToolTipsAreTheFixedTexts) {
  EXPECT_EQ(Widget(window->push4)->toolTip(), "run the current selected schedule");
  EXPECT_EQ(Widget(window->schedule)->toolTip(), "Current schedule name");
  EXPECT_EQ(Widget(window->Check2)->toolTip(), "Terminate bakrun");
  EXPECT_TRUE(Widget(window->List1)->toolTip().isEmpty());
  EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(255, 255, 224));
  EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), QColor(0, 0, 0));
}

TEST_F(MainWindowGuiTest, ButtonsAndMenusReachTheOperations) {
  auto* add = qobject_cast<QPushButton*>(Widget(window->push2));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "a&dd");
  EXPECT_FALSE(add->isDefault());
  EXPECT_FALSE(add->autoDefault());
  QMenuBar* bar = frame->MenuBar();
  ASSERT_NE(bar, nullptr);
  QStringList menus;
  for (QAction* action : bar->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"&File", "O&ptions", "&Help"}));
  auto* subdirs = bar->findChild<QAction*>("menuback");
  ASSERT_NE(subdirs, nullptr);
  subdirs->trigger();
  EXPECT_TRUE(window->menuback.Checked());
  EXPECT_EQ(window->ZipSwitches, "-pr");
}

// "Current backups" shows exactly the selection "delete" acts on: the user cannot empty
// it with Ctrl, and after a delete no line looks selected until one is clicked.
TEST_F(MainWindowGuiTest, TheArchiveListShowsTheSelectionThatDeleteTakes) {
  for (const char* name : {"a.zip", "b.zip", "c.zip"}) temp.Write(std::string("prog/") + name, "z");
  window->ListArchives();
  auto* list = qobject_cast<QListView*>(Widget(window->List1));
  auto* remove = qobject_cast<QPushButton*>(Widget(window->push11));
  ASSERT_TRUE(list && remove);
  ASSERT_EQ(list->model()->rowCount(), 3);
  auto click = [&](int row, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                      list->visualRect(list->model()->index(row, 0)).center());
  };

  click(1);
  click(1, Qt::ControlModifier);  // would empty a Qt list
  ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(list->selectionModel()->selectedIndexes().front().row(), window->List1.ListIndex());

  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_FALSE(temp.Exists("prog/b.zip"));
  ASSERT_EQ(list->model()->rowCount(), 2);
  EXPECT_TRUE(list->selectionModel()->selectedIndexes().empty());
  EXPECT_EQ(window->List1.ListIndex(), -1);
  QTest::mouseClick(remove, Qt::LeftButton);  // nothing selected: nothing deleted
  EXPECT_TRUE(temp.Exists("prog/c.zip"));

  click(1);  // the line after the deleted one takes a click as a selection
  EXPECT_EQ(window->List1.SelectedText(), "c.zip");
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_FALSE(temp.Exists("prog/c.zip"));
  EXPECT_TRUE(temp.Exists("prog/a.zip"));
}

TEST_F(MainWindowGuiTest, AltWithTheAcceleratorPressesTheButton) {
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  window->Combo1.AddItem("C:\\DATA");
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);  // "&exit"
  // A button pressed by its accelerator shows the press, then clicks.
  QTRY_EXPECT_TRUE(host->Ending());
  EXPECT_EQ(temp.Read("prog/bakrun.cat"), "C:\\DATA\r\n");
}

// Right presses pop the options menu up on the panel's own surface only.
TEST_F(MainWindowGuiTest, ContextMenuOnlyOnThePanelSurface) {
  // A shown menu runs its own loop until it closes, so the press returns only once the
  // watcher has seen and closed it; a press that shows none returns at once.
  auto pressAndSee = [&](QWidget* target, QPoint at) {
    QString popped;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popped = popup->objectName();
        popup->close();
      }
    });
    watcher.start(10);
    QTest::mousePress(target, Qt::RightButton, {}, at);
    QCoreApplication::processEvents();  // a menu shown by a posted event would come now
    return popped == "menuopt";
  };
  QWidget* panel = Widget(window->Panel1);
  EXPECT_TRUE(pressAndSee(panel, QPoint(250, 190)));
  EXPECT_FALSE(pressAndSee(Widget(window->push2), QPoint(5, 5)));
  EXPECT_FALSE(
      pressAndSee(panel, Widget(window->Label3)->geometry().center()));  // a label on the panel
}

}  // namespace
}  // namespace bakrun::testing

namespace bakrun::testing {
namespace {

// A new user's first two starts: the picker asks for the archiver and opens on the
// program directory, which holds PKZIP.EXE, so "&Ok" is enough; an option is toggled;
// after the exit the next start finds both as they were left.
TEST(FirstStartGuiTest, ArchiverAndOptionsSurviveTheNextStart) {
  TempDir temp;
  std::filesystem::create_directories(temp.path() / "prog");
  temp.Write("prog/PKZIP.EXE", "archiver");
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  std::unique_ptr<platform::QtHost> host;
  std::unique_ptr<forms::qt::QtWindowSystem> windows;
  auto start = [&](SharedValues& shared) {
    windows.reset();
    host = std::make_unique<platform::QtHost>(
        drives, platform::QtHost::Options{true, "", temp.path() / "prog" / "bakrun"});
    windows = std::make_unique<forms::qt::QtWindowSystem>(*host);
    return std::make_unique<pk>(*windows, shared);
  };

  SharedValues shared;
  auto window = start(shared);
  auto pickerWindow = [&]() -> forms::qt::FormWindow* {
    modlg* picker = window->Picker();
    return picker ? windows->WindowOf(*picker) : nullptr;
  };
  ModalAnswer pressOk(
      pickerWindow,
      [&](QWidget&) {
        QTest::mouseClick(pickerWindow()->WidgetOf(window->Picker()->Cmd_Disp), Qt::LeftButton);
      },
      [&](QWidget&) { window->Picker()->ClickCancel(); });
  window->Load();  // the first start asks for the archiver directory
  ASSERT_TRUE(pressOk.Acted());
  ASSERT_FALSE(pressOk.GaveUp()) << "the picker stayed open after \"&Ok\"";
  EXPECT_EQ(shared.Settings[kSlotArchiverDirectory], "C:\\prog\\");
  window->Show();
  window->menuback.Click();
  window->menuexit.Click();
  ASSERT_TRUE(host->Ending());
  window.reset();
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);  // clears the end for the next start
  qApp->exec();

  SharedValues again;
  auto second = start(again);
  second->Load();
  EXPECT_EQ(second->Picker(), nullptr);  // not asked again
  EXPECT_EQ(again.Settings[kSlotArchiverDirectory], "C:\\prog\\");
  EXPECT_TRUE(second->menuback.Checked());
  EXPECT_EQ(second->ZipSwitches, "-pr");
}

}  // namespace
}  // namespace bakrun::testing
