// Bakrun: a backup scheduler. Started without arguments it shows the main window;
// started with a schedule file it runs that schedule unattended and closes itself.

#include <QApplication>
#include <QSessionManager>
#include <cstdio>

#include "app/main_window.h"
#include "app/program_arguments.h"
#include "common/version.h"
#include "forms/qt/qt_window_system.h"
#include "forms/qt/window_look.h"
#include "platform/program_files.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_platform.h"
#include "platform/time_zone.h"

int main(int argc, char** argv) {
  using namespace bakrun;
  platform::ReadTimeZoneOncePerRun();
  platform::ResetInheritedSignals();
  // Taken before Qt, which would swallow arguments that look like its own options.
  const ProgramArguments arguments = ReadProgramArguments({argv + 1, argv + argc});
  if (arguments.request == ProgramArguments::Request::Help) {
    std::fputs(ProgramHelpText().c_str(), stdout);
    return 0;
  }
  if (arguments.request == ProgramArguments::Request::Version) {
    std::fputs(VersionText("bakrun").c_str(), stdout);
    return 0;
  }
  const std::string& commandLine = arguments.schedulePath;
  const bool display = platform::DisplayAvailable();
  if (!display && commandLine.empty()) {
    std::fprintf(stderr,
                 "%s: no display to show the window on. To run a schedule without one, name it: "
                 "bakrun /path/to/schedule.cfg\n",
                 AppTitle.c_str());
    return 2;
  }
  platform::PrepareQtPlatform();
  // The window's class on X11 comes from the application name, which would otherwise be
  // the name the program was started by; the desktop entry names the class
  // (StartupWMClass) and Wayland takes the desktop id, so docks match the window to it.
  QCoreApplication::setApplicationName("bakrun");
  QGuiApplication::setDesktopFileName(BAKRUN_DESKTOP_ID);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);  // the main window's exit sequence ends the program
  forms::qt::ApplyWindowLook(app);

  const std::filesystem::path executable = platform::ExecutablePath();
  platform::DosDrives drives;
  if (auto table = platform::LoadProgramDriveTable(drives); !table) {
    std::fprintf(stderr, "%s: %s\n", AppTitle.c_str(), table.error().c_str());
  }
  // Every file of the program lives in its directory: without a DOS name for it the
  // program would write into some drive's root instead.
  if (!drives.ToDos(executable.parent_path())) {
    std::fprintf(stderr, "%s: the program directory %s lies on no drive of drives.cfg\n",
                 AppTitle.c_str(), executable.parent_path().c_str());
    return 1;
  }
  platform::QtHost host(drives, {display, commandLine, executable});
  host.SetProgramTitle(BuiltInTitle);

  forms::qt::QtWindowSystem windows(host);

  SharedValues shared;
  pk window(windows, shared);
  host.OnTerminationRequest([&window] { window.Terminate(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest,
                   [&window](QSessionManager&) { window.Terminate(); });

  window.Load();
  if (host.Ending()) return host.ExitStatus();
  window.Show();
  int status = app.exec();
  return host.Ending() ? host.ExitStatus() : status;
}
