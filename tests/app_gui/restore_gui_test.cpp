// A new user's round trip in the real window: a directory backed up with "run one"
// through the real DOS session and PKZIP.EXE, deleted, and restored with File >
// "&Restore..." through the session and PKUNZIP.EXE; a second restore keeps every file
// and says so in one message.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "app/main_window.h"
#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "picker/picker_dialog.h"
#include "platform/qt/qt_host.h"
#include "support/dos_path.h"
#include "support/modal_answer.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

TEST(RestoreGuiTest, ABackedUpDirectoryComesBackFromTheWindow) {
  TempDir temp;
  const fs::path prog = temp.path() / "prog";
  fs::create_directories(prog);
  for (const char* file : {"dossession", "bakrun.pif", "PKZIP.EXE", "PKUNZIP.EXE"}) {
    fs::copy_file(fs::path(BAKRUN_PROGRAM_DIR) / file, prog / file);
  }
  temp.Write("letters/to ann.txt", "Dear Ann,\r\n");
  temp.Write("letters/old/1999.txt", "long ago\r\n");
  const std::string letters = DosPathOf(temp.path() / "letters");
  temp.Write("prog/bakrun.fil", SettingsFileText({{kSlotArchiverDirectory, DosPathOf(prog) + "\\"},
                                                  {kSlotBackupSubdirs, "1"}}));
  temp.Write("prog/sch.cfg", letters + "\r\n");

  platform::DosDrives drives;
  drives.MapDrive('C', "/");
  platform::QtHost host(drives, {true, "", prog / "bakrun"});
  forms::qt::QtWindowSystem windows(host);
  SharedValues shared;
  pk window(windows, shared);
  window.Load();
  window.Show();
  window.Combo2.SetListIndex(0);
  window.push13.Click();  // run one: returns once the session has ended
  ASSERT_EQ(window.List1.Texts(), std::vector<std::string>{"letters.zip"});
  const std::string track = temp.Read("letters/bakrun.trk");
  fs::remove_all(temp.path() / "letters");

  auto restore = [&] {
    window.List1.SetListIndex(0);
    ModalAnswer pick(
        [&]() -> QWidget* {
          return window.Picker() ? windows.WindowOf(*window.Picker()) : nullptr;
        },
        [&](QWidget&) {
          EXPECT_EQ(window.Picker()->Label3.Caption(), "Restore into which directory?");
          shared.PickedPath = letters + "\\";
          window.Picker()->Hide();
        },
        [&](QWidget&) { window.Picker()->ClickCancel(); });
    window.menurestore.Click();  // returns once the restore's session has ended
    EXPECT_TRUE(pick.Acted());
  };
  restore();
  EXPECT_EQ(temp.Read("letters/to ann.txt"), "Dear Ann,\r\n");
  EXPECT_EQ(temp.Read("letters/old/1999.txt"), "long ago\r\n");
  EXPECT_EQ(temp.Read("letters/bakrun.trk"), track);
  EXPECT_EQ(temp.Read("prog/bakrun.skp"), "");

  // Again: every file is there, so every file is kept, and one box says so.
  std::string said;
  ModalAnswer box(
      []() -> QWidget* { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
      [&](QWidget& shown) {
        said = static_cast<QMessageBox&>(shown).text().toStdString();
        shown.close();
      },
      [](QWidget& shown) { shown.close(); }, 30000);
  restore();
  EXPECT_EQ(said, "3 files were not restored, as files of those names are already in " + letters +
                      "\\: they are listed in " + DosPathOf(prog) + "\\bakrun.skp");
  const std::string log = temp.Read("prog/bakrun.log");
  EXPECT_NE(log.find(" | ok | " + letters + "\\ | restored "), std::string::npos) << log;
}

}  // namespace
}  // namespace bakrun::testing
