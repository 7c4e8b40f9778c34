// Every window under a dark desktop palette and to assistive tools, offscreen: text on a
// fixed background colour reads (a fixed text colour with enough contrast), every shown
// control has an accessible name, and controls nobody sees are not shown to them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/main_window.h"
#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "forms/qt/window_look.h"
#include "help/about_box.h"
#include "picker/picker_dialog.h"
#include "platform/qt/qt_host.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"
#include "viewer/contents_viewer.h"

namespace bakrun::testing {
namespace {

double Luminance(const QColor& c) {
  auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of the web's accessibility guidelines: 1 (none) to 21.
double Contrast(const QColor& a, const QColor& b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour behind a widget: its own when it fills its background, else its parent's.
QColor BackgroundOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w->autoFillBackground() || w->isWindow()) return w->palette().color(QPalette::Window);
  }
  return QApplication::palette().color(QPalette::Window);
}

QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(32, 32, 32));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(20, 20, 20));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(45, 45, 45));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  return dark;
}

class LookAndAccessTest : public ::testing::Test {
 protected:
  LookAndAccessTest() : saved_(QApplication::palette()) {
    QApplication::setPalette(DarkPalette());
    std::filesystem::create_directories(temp.path() / "prog");
    temp.Write("prog/bakrun.fil", SettingsFileText({{kSlotArchiverDirectory, "C:\\prog\\"}}));
    drives.MapDrive('C', temp.path());
    host = std::make_unique<platform::QtHost>(
        drives, platform::QtHost::Options{true, "", temp.path() / "prog" / "bakrun"});
    windows = std::make_unique<forms::qt::QtWindowSystem>(*host);
    forms::qt::ApplyWindowLook(*qApp);
  }
  ~LookAndAccessTest() override { QApplication::setPalette(saved_); }

  // Every object an assistive tool reaches from the window, child by child.
  static void Reachable(QAccessibleInterface* node, std::set<QObject*>& found, int depth = 0) {
    if (!node || depth > 40) return;
    if (node->object()) found.insert(node->object());
    for (int i = 0; i < node->childCount(); ++i) Reachable(node->child(i), found, depth + 1);
  }

  // Checks every control of a shown form: a control that is shown is in the tree that
  // assistive tools walk, named; one that nobody sees is not in it.
  void CheckForm(forms::Form& form) {
    forms::qt::FormWindow* frame = windows->WindowOf(form);
    ASSERT_NE(frame, nullptr) << form.Name();
    std::set<QObject*> tree;
    Reachable(QAccessible::queryAccessibleInterface(frame), tree);
    int shown = 0;
    for (const auto& control : form.Controls()) {
      QWidget* widget = frame->WidgetOf(*control);
      ASSERT_NE(widget, nullptr);
      const std::string where = form.Name() + "." + control->Name();
      QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
      ASSERT_NE(access, nullptr) << where;
      if (!control->ShownOnForm() || control->Kind() == forms::ControlKind::Timer ||
          !widget->isVisible()) {  // hidden, outside the window's area, covered, a pixel wide
        EXPECT_TRUE(access->state().invisible) << where;
        EXPECT_EQ(tree.count(widget), 0u) << where << " is offered to assistive tools";
        continue;
      }
      EXPECT_EQ(tree.count(widget), 1u) << where << " is shown but not offered";
      ++shown;
      if (control->Kind() == forms::ControlKind::Panel) continue;  // a surface, no text
      EXPECT_FALSE(access->text(QAccessible::Name).isEmpty()) << where << " has no name";
      const bool textOnSurface = qobject_cast<QLabel*>(widget) != nullptr ||
                                 control->Kind() == forms::ControlKind::CheckBox;
      if (textOnSurface && !control->Caption().empty()) {
        const QColor text = widget->palette().color(QPalette::WindowText);
        EXPECT_GE(Contrast(text, BackgroundOf(widget)), 4.5)
            << where << ": " << text.name().toStdString() << " on "
            << BackgroundOf(widget).name().toStdString();
      }
    }
    EXPECT_GT(shown, 0) << form.Name();
  }

  TempDir temp;
  platform::DosDrives drives;
  std::unique_ptr<platform::QtHost> host;
  std::unique_ptr<forms::qt::QtWindowSystem> windows;
  SharedValues shared;

 private:
  QPalette saved_;
};

TEST_F(LookAndAccessTest, TheMainWindowReadsUnderADarkPaletteAndNamesEveryControl) {
  pk window(*windows, shared);
  window.Load();
  window.Show();
  CheckForm(window);
  forms::qt::FormWindow* frame = windows->WindowOf(window);
  EXPECT_EQ(frame->WidgetOf(window.Combo2)->accessibleName(), "Backup Schedule For");
  EXPECT_EQ(frame->WidgetOf(window.List1)->accessibleName(), "Current backups");
  EXPECT_EQ(frame->WidgetOf(window.push2)->accessibleName(), "add");
  // The directory label lies wholly under the grey panel: nobody sees it, so no
  // assistive tool offers it; in an unattended run the blue panel covers it as well.
  // The lists and the check box below the window's edge and the label a pixel wide are
  // not offered either (CheckForm); the directory label is once no panel covers it.
  for (const forms::Control* unseen : std::initializer_list<const forms::Control*>{
           &window.Label2, &window.Label5, &window.Combo1, &window.List2, &window.Check1})
    EXPECT_TRUE(frame->WidgetOf(*unseen)->isHidden()) << unseen->Name();
  window.Panel1.SetVisible(false);
  window.Panel2.SetVisible(true);
  EXPECT_TRUE(frame->WidgetOf(window.Label2)->isHidden());
  window.Panel2.SetVisible(false);
  EXPECT_FALSE(frame->WidgetOf(window.Label2)->isHidden());
  CheckForm(window);
}

// The schedule's path stays on its one line: a long one, or one with spaces, is cut in
// its middle (its drive and file name stay in sight), the whole path its tool tip.
TEST_F(LookAndAccessTest, TheScheduleLabelCutsALongPathInItsMiddle) {
  pk window(*windows, shared);
  window.Load();
  window.Show();
  auto* label = qobject_cast<QLabel*>(windows->WindowOf(window)->WidgetOf(window.schedule));
  ASSERT_NE(label, nullptr);
  const std::string path = R"(C:\home\ann\my documents\backup schedules\the weekly one.cfg)";
  window.schedule.SetCaption(path);
  const QString shown = label->text();
  EXPECT_FALSE(label->wordWrap());
  EXPECT_TRUE(shown.startsWith(R"(C:\)")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("one.cfg")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
  QTextDocument tip;  // the whole path, as rich text that shows its characters
  tip.setHtml(label->toolTip());
  EXPECT_EQ(tip.toPlainText().toStdString(), path);
  window.schedule.SetCaption(R"(C:\sch.cfg)");  // fits: shown whole, the tip of the layout
  EXPECT_EQ(label->text(), R"(C:\sch.cfg)");
  EXPECT_EQ(label->toolTip(), "Current schedule name");
}

TEST_F(LookAndAccessTest, ThePickerTheAboutBoxAndTheViewerDoToo) {
  picker::modlg picker(*windows, shared);
  shared.PickerRequest = "?dir";
  picker.Show();
  CheckForm(picker);
  // The second "&Files" label lies wholly under the directory list.
  EXPECT_TRUE(windows->WindowOf(picker)->WidgetOf(picker.Label1_1)->isHidden());
  picker.Hide();
  shared.PickerRequest = "*.cfg";
  picker::modlg filePicker(*windows, shared);
  filePicker.Show();
  CheckForm(filePicker);
  filePicker.Hide();

  about box(*windows);
  box.Load();
  box.Show();
  CheckForm(box);

  ZSample viewer(*windows, [] { return std::string(); });
  viewer.Load();
  viewer.Show();
  CheckForm(viewer);
}

QString AccessibleName(forms::qt::QtWindowSystem& windows, const forms::Form& form,
                       const forms::Control& control) {
  QWidget* widget = windows.WindowOf(form)->WidgetOf(control);
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Each list and box of the picker is named for what it is, not by a label near it (which
// says "Files:" over the directory list too) nor by its value (a drive, a pattern).
TEST_F(LookAndAccessTest, ThePickerNamesEachControlForWhatItIs) {
  picker::modlg picker(*windows, shared);
  shared.PickerRequest = "*.cfg";
  picker.Show();
  struct Case {
    const forms::Control* control;
    const char* name;
  } cases[] = {{&picker.pat, "File name"},    {&picker.Drive1, "Drives"},
               {&picker.Dir1, "Directories"}, {&picker.File1, "Files"},
               {&picker.Combo1, "History"},   {&picker.Cmd_Disp, "Ok"},
               {&picker.cncl, "Cancel"},      {&picker.mdir, "MkDir"}};
  for (const Case& c : cases)
    EXPECT_EQ(AccessibleName(*windows, picker, *c.control).toStdString(), c.name)
        << c.control->Name();
}

// A value label of the viewer is named after its field; its value is what it shows.
TEST_F(LookAndAccessTest, TheViewersValueLabelsAreNamedAfterTheirFields) {
  ZSample viewer(*windows, [] { return std::string(); });
  viewer.Load();
  viewer.Show();
  struct Case {
    forms::Label* label;
    const char* field;
  } cases[] = {{&viewer.ItemCompressed, "Compressed size"},
               {&viewer.ItemCRC, "CRC"},
               {&viewer.ItemDate, "Date"},
               {&viewer.ItemFileComment, "File comment"},
               {&viewer.ItemFileName, "File name"},
               {&viewer.ItemMethod, "Method"},
               {&viewer.ItemTime, "Time"},
               {&viewer.ItemUncompressed, "Uncompressed size"}};
  for (const Case& c : cases) {
    c.label->SetCaption("value of " + std::string(c.field));
    QAccessibleInterface* access =
        QAccessible::queryAccessibleInterface(windows->WindowOf(viewer)->WidgetOf(*c.label));
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), c.field);
    EXPECT_EQ(access->text(QAccessible::Value).toStdString(), c.label->Caption());
    EXPECT_EQ(access->text(QAccessible::Description).toStdString(), c.label->Caption());
  }
}

}  // namespace
}  // namespace bakrun::testing
