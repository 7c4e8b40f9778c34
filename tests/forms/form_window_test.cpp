#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "forms/form.h"
#include "platform/qt/qt_host.h"
#include "support/fake_host.h"
#include "support/gui_wait.h"

namespace bakrun::forms {
namespace {

class SampleForm : public Form {
 public:
  explicit SampleForm(WindowSystem& windows)
      : Form(windows, "sample", {0, 0, 4500, 3000}),
        frame(Add<Panel>(nullptr, "frame", {0, 0, 4500, 3000})),
        caption(Add<Label>(&frame, "caption", {150, 150, 1500, 300})),
        press(Add<Button>(&frame, "press", {150, 600, 1200, 375})),
        names(Add<ListBox>(&frame, "names", {1500, 150, 2700, 1800})),
        choice(Add<ComboBox>(&frame, "choice", {150, 1200, 1200, 300})),
        flag(Add<CheckBox>(&frame, "flag", {150, 1650, 1200, 300})) {
    press.SetCaption("&Press");
    caption.SetCaption("Hello");
    caption.SetForeColor({0, 0, 255});
    names.SetSorted(true);
    press.onClick = [this] { ++clicks; };
    names.onClick = [this] { selections.push_back(names.ListIndex()); };
    choice.onClick = [this] { choices.push_back(choice.SelectedText()); };
  }
  Panel& frame;
  Label& caption;
  Button& press;
  ListBox& names;
  ComboBox& choice;
  CheckBox& flag;
  int clicks = 0;
  std::vector<int> selections;
  std::vector<std::string> choices;
};

class FormWindowTest : public ::testing::Test {
 protected:
  FormWindowTest() : host(drives, {true, "", "/nonexistent/bakrun"}), windows(host), form(windows) {
    form.Show();
    window = windows.WindowOf(form);
  }
  template <typename W>
  W* Widget(const Control& control) {
    return qobject_cast<W*>(window->WidgetOf(control));
  }
  platform::DosDrives drives;
  platform::QtHost host;
  qt::QtWindowSystem windows;
  SampleForm form;
  qt::FormWindow* window = nullptr;
};

TEST_F(FormWindowTest, WidgetsStandAtTwipsOverFifteen) {
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ClientArea()->size(), QSize(300, 200));
  EXPECT_EQ(Widget<QPushButton>(form.press)->geometry(), QRect(10, 40, 80, 25));
  EXPECT_EQ(Widget<QLabel>(form.caption)->text(), "Hello");
  EXPECT_EQ(Widget<QLabel>(form.caption)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  form.caption.SetCaption("Changed");
  EXPECT_EQ(Widget<QLabel>(form.caption)->text(), "Changed");
}

// A coloured panel is drawn over the controls added before it: one wholly under it is
// never seen, so its widget is hidden and assistive tools do not offer it. The panel's
// moves, showings and hidings bring such controls back into view and out of it.
class LayeredForm : public Form {
 public:
  explicit LayeredForm(WindowSystem& windows)
      : Form(windows, "layered", {0, 0, 4500, 3000}),
        under(Add<Label>(nullptr, "under", {300, 300, 1500, 300})),
        halfOut(Add<Label>(nullptr, "halfOut", {3600, 300, 1500, 300})),
        underClear(Add<Label>(nullptr, "underClear", {300, 1200, 1500, 300})),
        cover(Add<Panel>(nullptr, "cover", {0, 0, 4500, 900})),
        clear(Add<Panel>(nullptr, "clear", {0, 900, 4500, 900})),
        above(Add<Label>(nullptr, "above", {300, 600, 1500, 300})) {
    cover.SetBackColor({192, 192, 192});
  }
  Label& under;       // wholly under the coloured panel
  Label& halfOut;     // reaches past the panel's right edge
  Label& underClear;  // under a panel without a colour of its own, which shows it through
  Panel& cover;
  Panel& clear;
  Label& above;  // added after the panel: drawn over it
};

TEST_F(FormWindowTest, AControlWhollyUnderAColouredPanelIsNotShown) {
  LayeredForm layered(windows);
  layered.Show();
  qt::FormWindow* shown = windows.WindowOf(layered);
  ASSERT_NE(shown, nullptr);
  auto seen = [&](const Control& control) { return !shown->WidgetOf(control)->isHidden(); };
  EXPECT_FALSE(seen(layered.under));
  EXPECT_TRUE(seen(layered.halfOut));
  EXPECT_TRUE(seen(layered.underClear));
  EXPECT_TRUE(seen(layered.cover));
  EXPECT_TRUE(seen(layered.above));

  layered.cover.SetVisible(false);
  EXPECT_TRUE(seen(layered.under));
  layered.cover.SetVisible(true);
  EXPECT_FALSE(seen(layered.under));
  layered.cover.Move(600, 0);
  EXPECT_TRUE(seen(layered.under));
  // Hidden by the program, it stays hidden when the panel moves off it.
  layered.cover.Move(0, 0);
  layered.under.SetVisible(false);
  layered.cover.Move(600, 0);
  EXPECT_FALSE(seen(layered.under));
}

// Captions carry outside names (paths, archive entries and their comments): markup in
// them shows as the characters it is: the label looks the same once told it holds plain text.
TEST_F(FormWindowTest, CaptionsShowMarkupAsPlainText) {
  form.caption.SetCaption("<h1>BIG</h1><br>x");
  QLabel* shown = Widget<QLabel>(form.caption);
  ASSERT_NE(shown, nullptr);
  QImage drawn = shown->grab().toImage();
  shown->setTextFormat(Qt::PlainText);
  EXPECT_EQ(drawn, shown->grab().toImage());
}

// Timers end waits that must last at least their interval (an unattended run closes
// 5000 ms after its jobs): Qt's default coarse timer may fire up to 5% early.
TEST_F(FormWindowTest, ATimerNeverTicksBeforeItsInterval) {
  constexpr int kIntervalMs = 1000;
  QElapsedTimer clock;
  clock.start();
  qint64 tickedAfter = -1;
  platform::TimerId id = host.StartTimer(kIntervalMs, [&] {
    if (tickedAfter < 0) tickedAfter = clock.elapsed();
  });
  QTRY_ASSERT_TRUE(tickedAfter >= 0);
  host.StopTimer(id);
  EXPECT_GE(tickedAfter, kIntervalMs);
}

TEST_F(FormWindowTest, AClickOnTheButtonRunsTheFormsHandler) {
  QTest::mouseClick(Widget<QPushButton>(form.press), Qt::LeftButton);
  EXPECT_EQ(form.clicks, 1);
  form.press.SetEnabled(false);
  QTest::mouseClick(Widget<QPushButton>(form.press), Qt::LeftButton);
  EXPECT_EQ(form.clicks, 1);
  form.flag.SetCaption("Flag");
  QTest::mouseClick(Widget<QCheckBox>(form.flag), Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(form.flag.Value(), 1);
}

TEST_F(FormWindowTest, ListsFollowTheControlAndReportTheUsersSelection) {
  for (const char* name : {"pear", "Apple", "fig"}) form.names.AddItem(name);
  auto* list = Widget<QListView>(form.names);
  auto line = [list](int row) { return list->model()->index(row, 0); };
  ASSERT_EQ(list->model()->rowCount(), 3);
  EXPECT_EQ(line(0).data().toString(), "Apple");
  form.names.SetListIndex(2);
  EXPECT_EQ(list->currentIndex().row(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(line(1)).center());
  EXPECT_EQ(form.names.ListIndex(), 1);
  EXPECT_EQ(form.selections, (std::vector<int>{2, 1}));  // from code and from the user alike
  form.names.RemoveItem(0);
  EXPECT_EQ(list->model()->rowCount(), 2);
  EXPECT_EQ(line(0).data().toString(), "fig");
  EXPECT_EQ(list->currentIndex().row(), 0);  // "fig" stays the selected line
  EXPECT_EQ(form.names.ListIndex(), 0);
  EXPECT_EQ(form.selections, (std::vector<int>{2, 1}));  // a removal is no selection

  form.choice.AddItem("one");
  form.choice.AddItem("two");
  auto* combo = Widget<QComboBox>(form.choice);
  combo->activated(1);  // what a user's pick emits
  EXPECT_EQ(form.choices, (std::vector<std::string>{"two"}));
}

TEST_F(FormWindowTest, ABatchOfSortedLinesReachesTheWidgetOnceInOrder) {
  form.names.Clear();
  for (int i = 4999; i >= 0; --i)
    form.names.AddItemWithData("line " + std::to_string(100000 + i), i);
  QApplication::processEvents();
  auto* list = Widget<QListView>(form.names);
  ASSERT_EQ(list->model()->rowCount(), 5000);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "line 100000");
  EXPECT_EQ(list->model()->index(4999, 0).data().toString(), "line 104999");
  EXPECT_EQ(form.names.ItemData(0), 0);
}

TEST_F(FormWindowTest, UnloadingFromInsideAHandlerIsSafe) {
  form.press.onClick = [this] { form.Unload(); };
  QTest::mouseClick(Widget<QPushButton>(form.press), Qt::LeftButton);
  EXPECT_TRUE(form.Unloaded());
  EXPECT_EQ(windows.WindowOf(form), nullptr);
  QApplication::processEvents();  // the window goes later, outside its own signal
}

}  // namespace
}  // namespace bakrun::forms
