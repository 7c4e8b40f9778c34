// The start of the window after an unattended run failed: a real message box, over the
// shown main window, in the program's words, a name that looks like markup shown as it
// is; once answered, the record is gone.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/main_window.h"
#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "platform/qt/qt_host.h"
#include "support/modal_answer.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"

namespace bakrun::testing {
namespace {

TEST(UnattendedNoticeGuiTest, TheStartAfterAFailedRunSaysItOnceOverTheWindow) {
  TempDir temp;
  std::filesystem::create_directories(temp.path() / "prog");
  temp.Write("prog/bakrun.fil", SettingsFileText({{kSlotArchiverDirectory, "C:\\prog\\"}}));
  temp.Write("prog/bakrun.ini",
             "[unattended]\nfailed=2026-12-30 04:05:06 | C:\\\\home\\\\ann\\\\<b>tea & cake\n");
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  platform::QtHost host(drives, {true, "", temp.path() / "prog" / "bakrun"});
  forms::qt::QtWindowSystem windows(host);
  SharedValues shared;

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    pk window(windows, shared);
    QString said;
    bool windowShown = false;
    bool plainText = false;
    ModalAnswer answer([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                       [&](QWidget& box) {
                         said = static_cast<QMessageBox&>(box).text();
                         plainText = static_cast<QMessageBox&>(box).textFormat() == Qt::PlainText;
                         windowShown = windows.WindowOf(window) != nullptr &&
                                       windows.WindowOf(window)->isVisible();
                         static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click();
                       },
                       [](QWidget& box) { box.close(); });
    window.Load();
    window.Show();
    // Long enough for the message to come, in the window's own event loop.
    QTimer::singleShot(1200, qApp, &QCoreApplication::quit);
    qApp->exec();
    if (start == 0) {
      EXPECT_TRUE(answer.Acted());
      EXPECT_EQ(
          said.toStdString(),
          "The unattended run of 2026-12-30 04:05:06 failed: C:\\home\\ann\\<b>tea & cake. See "
          "Help > Backup log.");
      EXPECT_TRUE(plainText) << "the box would take the name for markup";
      EXPECT_TRUE(windowShown);
      EXPECT_EQ(temp.Read("prog/bakrun.ini"), "");
    } else {
      EXPECT_FALSE(answer.Acted()) << said.toStdString();
    }
  }
}

}  // namespace
}  // namespace bakrun::testing
