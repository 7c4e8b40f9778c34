// Every window under a dark desktop palette and to assistive tools, offscreen: text on a
// fixed background colour reads (a fixed text colour with enough contrast), every shown
// control has an accessible name, and controls nobody sees are not shown to them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <algorithm>
#include <cmath>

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

  // Checks every control of a shown form; returns how many were checked.
  void CheckForm(forms::Form& form) {
    forms::qt::FormWindow* frame = windows->WindowOf(form);
    ASSERT_NE(frame, nullptr) << form.Name();
    int shown = 0;
    for (const auto& control : form.Controls()) {
      QWidget* widget = frame->WidgetOf(*control);
      ASSERT_NE(widget, nullptr);
      const std::string where = form.Name() + "." + control->Name();
      QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
      ASSERT_NE(access, nullptr) << where;
      if (!control->ShownOnForm() || control->Kind() == forms::ControlKind::Timer) {
        EXPECT_TRUE(access->state().invisible) << where << " is offered to assistive tools";
        continue;
      }
      if (!widget->isVisible()) {  // a holder of state outside the window's area
        EXPECT_TRUE(access->state().invisible) << where;
        continue;
      }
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
  EXPECT_TRUE(frame->WidgetOf(window.Label2)->isHidden());
  window.Panel1.SetVisible(false);
  window.Panel2.SetVisible(true);
  EXPECT_TRUE(frame->WidgetOf(window.Label2)->isHidden());
  window.Panel2.SetVisible(false);
  EXPECT_FALSE(frame->WidgetOf(window.Label2)->isHidden());
}

TEST_F(LookAndAccessTest, ThePickerTheAboutBoxAndTheViewerDoToo) {
  picker::modlg picker(*windows, shared);
  shared.PickerRequest = "?dir";
  picker.Show();
  CheckForm(picker);
  picker.Hide();

  about box(*windows);
  box.Load();
  box.Show();
  CheckForm(box);

  ZSample viewer(*windows, [] { return std::string(); });
  viewer.Load();
  viewer.Show();
  CheckForm(viewer);
}

}  // namespace
}  // namespace bakrun::testing
