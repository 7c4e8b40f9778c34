// The Qt side of a run nobody watches and of an exit during a job: the host closes the
// open message box or text-entry dialog as cancelled, and closing the main window while
// a real DOS session runs lets the session finish before the program ends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/main_window.h"
#include "forms/qt/form_window.h"
#include "platform/qt/qt_host.h"
#include "support/gui_wait.h"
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
  int closes = 0;
  QTimer::singleShot(50, [&] {
    ++closes;
    host.CloseModalWindow();
  });
  host.MessageBox("nobody reads this");  // returns only once closed
  EXPECT_EQ(closes, 1);
  QTimer::singleShot(50, [&] { host.CloseModalWindow(); });
  EXPECT_EQ(host.InputBox("Enter new filename", "", "x"), std::nullopt);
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
  const std::string dos = "C:" + temp.path().string();
  std::string data = dos + "/data";
  std::replace(data.begin(), data.end(), '/', '\\');
  std::string progDos = dos + "/prog/";
  std::replace(progDos.begin(), progDos.end(), '/', '\\');
  temp.Write("prog/bakrun.fil", SettingsFileText({{kSlotArchiverDirectory, progDos}}));
  temp.Write("prog/sch.cfg", data + "\r\n");

  platform::DosDrives drives;
  drives.MapDrive('C', "/");
  platform::QtHost host(drives, {true, "", prog / "bakrun"});
  SharedValues shared;
  auto window = std::make_unique<pk>(host, shared);
  window->Load();
  window->Show();
  bool closedWhileRunning = false;
  QTimer::singleShot(300, [&] {
    closedWhileRunning = window->BackupRunning();
    host.WindowOf(*window)->close();  // the frame's close box
  });
  window->push4.Click();  // returns once the kept job is over
  EXPECT_TRUE(closedWhileRunning);
  EXPECT_TRUE(host.Ending());
  EXPECT_EQ(host.ExitStatus(), 0);
  EXPECT_TRUE(fs::exists(prog / "PKZIP.EXE.ran"));  // the archiver ran to its end
  EXPECT_EQ(host.WindowOf(*window), nullptr);
  EXPECT_TRUE(fs::exists(prog / "bakrun.cat"));  // the exit sequence wrote its files
  const std::string log = temp.Read("prog/bakrun.log");
  EXPECT_NE(log.find(" | " + data + " | "), std::string::npos) << log;
  window.reset();
  ClearEndedLoops(host);
}

}  // namespace
}  // namespace bakrun::testing
