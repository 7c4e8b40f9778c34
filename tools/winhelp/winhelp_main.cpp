// winhelp.exe: the help program that Bakrun's Help > Index starts.
//
//   winhelp.exe FILE
//   winhelp.exe --help | --version
//
// FILE is the rest of the command line: a DOS path (spaces allowed), mapped to a host file
// through the drive table drives.cfg beside this program, or a host path starting with
// "/". The help text (Markdown) is shown in a window. Without a display it is written to
// standard output instead; the reason it cannot be shown goes to standard error.
//
// Exit status: 0 when the help file was shown, 1 when it could not be read.

#include <QApplication>
#include <cstdio>
#include <string_view>

#include "common/version.h"

#include "platform/display.h"
#include "platform/dos_drives.h"
#include "platform/program_files.h"
#include "platform/qt/screen_centring.h"
#include "winhelp/help_file.h"
#include "winhelp/help_window.h"

namespace {

constexpr const char* kUsage =
    "Usage: winhelp.exe FILE\n"
    "       winhelp.exe --help | --version\n"
    "\n"
    "Shows a help file (Markdown) in a window; Bakrun's Help > Index starts it on\n"
    "bakrun.hlp. FILE is the rest of the command line: a DOS path (spaces allowed) or a\n"
    "host path starting with \"/\". Without a display the text is written to standard\n"
    "output. Exit status: 0 when the help file was shown, 1 when it could not be read.\n";

int PrintWithoutWindow(const bakrun::winhelp::HelpFile& help) {
  const std::string& out = help.ok() ? help.text : help.error;
  std::FILE* stream = help.ok() ? stdout : stderr;
  std::fwrite(out.data(), 1, out.size(), stream);
  if (!out.empty() && out.back() != '\n') std::fputc('\n', stream);
  std::fflush(stream);
  return help.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view only = argc == 2 ? argv[1] : "";
  if (only == "--help" || only == "--version") {
    std::fputs(only == "--help" ? kUsage : bakrun::VersionText("winhelp.exe").c_str(), stdout);
    return 0;
  }
  bakrun::platform::DosDrives drives;
  if (auto loaded = bakrun::platform::LoadProgramDriveTable(drives); !loaded) {
    std::fprintf(stderr, "winhelp.exe: %s\n", loaded.error().c_str());
  }
  // Relative DOS names are taken from the directory the program was started in.
  bakrun::platform::StartInWorkingDirectory(drives);

  auto help = bakrun::winhelp::OpenHelpFile(bakrun::winhelp::HelpFileArgument(argc, argv), drives);
  if (!bakrun::platform::WindowsCanBeSeen()) return PrintWithoutWindow(help);

  // The arguments are ours, not Qt's: a file named "-style" must not restyle the window.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  bakrun::winhelp::HelpWindow window(help);
  // In the middle of the screen, as Bakrun's own windows: the window manager alone would
  // put it in a corner, over the main window.
  new bakrun::platform::ScreenCentring(window);
  window.show();
  int status = app.exec();
  return help.ok() ? status : 1;
}
