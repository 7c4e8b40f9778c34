// The Qt side of a run nobody watches and of an exit during a job: the host closes the
// open message box or text-entry dialog as cancelled, and closing the main window while
// a real DOS session runs lets the session finish before the program ends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <memory>

#include "app/main_window.h"
#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "platform/qt/qt_host.h"
#include "support/dos_path.h"
#include "support/gui_wait.h"
#include "support/modal_answer.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// A run that told every event loop to stop leaves that for the next test to clear.
void ClearEndedLoops(platform::QtHost& host) {
  if (!host.Ending()) return;
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  qApp->exec();
}

TEST(QtHostGuiTest, CloseModalWindowClosesTheOpenBoxOrDialogAsCancelled) {
  TempDir temp;
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  platform::QtHost host(drives, {true, "", temp.path() / "bakrun"});
  // Each showing returns only once closed; the answer closes it once it is shown, and a
  // box still open after the answer's deadline fails the test instead of hanging it.
  auto closeWhenShown = [&] {
    return std::make_unique<ModalAnswer>([] { return QApplication::activeModalWidget(); },
                                         [&](QWidget&) { host.CloseModalWindow(); },
                                         [](QWidget& box) { box.close(); });
  };
  auto box = closeWhenShown();
  host.MessageBox("nobody reads this");
  EXPECT_TRUE(box->Acted());
  EXPECT_FALSE(box->GaveUp()) << "CloseModalWindow left the message box open";
  auto dialog = closeWhenShown();
  EXPECT_EQ(host.InputBox("Enter new filename", "", "x"), std::nullopt);
  EXPECT_TRUE(dialog->Acted());
  EXPECT_FALSE(dialog->GaveUp()) << "CloseModalWindow left the dialog open";
  host.CloseModalWindow();  // none open: nothing happens
}

// Closing the window from its frame while a job's session runs: the files are written at
// once and the window goes, the session runs to its end, its log line is written, and
// only then does the program end, with no window left to touch.
TEST(ExitDuringJobGuiTest, ClosingTheWindowLetsTheRunningSessionFinish) {
  TempDir temp;
  const fs::path prog = temp.path() / "prog";
  fs::create_directories(prog);
  for (const char* file : {"dossession", "bakrun.pif"}) {
    fs::copy_file(fs::path(BAKRUN_PROGRAM_DIR) / file, prog / file);
  }
  temp.Write("prog/PKZIP.EXE", "#!/bin/sh\nsleep 1\necho done > \"$0.ran\"\n");
  fs::permissions(prog / "PKZIP.EXE", fs::perms::owner_all);
  temp.Write("data/a.txt", "a");
  const std::string data = DosPathOf(temp.path() / "data");
  const std::string progDos = DosPathOf(prog) + "\\";
  temp.Write("prog/bakrun.fil", SettingsFileText({{kSlotArchiverDirectory, progDos}}));
  temp.Write("prog/sch.cfg", data + "\r\n");

  platform::DosDrives drives;
  drives.MapDrive('C', "/");
  platform::QtHost host(drives, {true, "", prog / "bakrun"});
  forms::qt::QtWindowSystem windows(host);
  SharedValues shared;
  auto window = std::make_unique<pk>(windows, shared);
  window->Load();
  window->Show();
  // The frame's close box, once the job's session runs.
  ModalAnswer closeWhileRunning(
      [&]() -> QWidget* { return window->BackupRunning() ? windows.WindowOf(*window) : nullptr; },
      [](QWidget& frame) { frame.close(); }, [](QWidget&) {});
  window->push4.Click();  // returns once the kept job is over
  EXPECT_TRUE(closeWhileRunning.Acted()) << "the job ended before the window was closed";
  EXPECT_TRUE(host.Ending());
  EXPECT_EQ(host.ExitStatus(), 0);
  EXPECT_TRUE(fs::exists(prog / "PKZIP.EXE.ran"));  // the archiver ran to its end
  EXPECT_EQ(windows.WindowOf(*window), nullptr);
  EXPECT_TRUE(fs::exists(prog / "bakrun.cat"));  // the exit sequence wrote its files
  const std::string log = temp.Read("prog/bakrun.log");
  EXPECT_NE(log.find(" | " + data + " | "), std::string::npos) << log;
  window.reset();
  ClearEndedLoops(host);
}

}  // namespace
}  // namespace bakrun::testing
