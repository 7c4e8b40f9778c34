// winhelp.exe: the help program that Bakrun's Help > Index starts.
//
//   winhelp.exe FILE
//
// FILE is the rest of the command line: a DOS path (spaces allowed), mapped to a host file
// through the drive table drives.cfg beside this program, or a host path starting with
// "/". The help text (Markdown) is shown in a window. Without a display it is written to
// standard output instead, or the reason it cannot be shown.
//
// Exit status: 0 when the help file was shown, 1 when it could not be read.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/dos_drives.h"
#include "platform/program_files.h"
#include "winhelp/help_file.h"
#include "winhelp/help_window.h"

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Nobody would see a window: no display, or Qt told to draw nowhere.
bool WindowsCanBeSeen() {
  if (!EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) return false;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr) return true;
  return std::strncmp(platform, "offscreen", 9) != 0 && std::strncmp(platform, "minimal", 7) != 0;
}

// Relative DOS names are taken from the directory the program was started in.
void StartInWorkingDirectory(bakrun::platform::DosDrives& drives) {
  std::error_code ec;
  auto here = drives.ToDos(std::filesystem::current_path(ec));
  if (ec || !here) return;
  if (drives.SetCurrentDrive((*here)[0])) (void)drives.SetCurrentDirectory(*here);
}

int PrintWithoutWindow(const bakrun::winhelp::HelpFile& help) {
  const std::string& out = help.ok() ? help.text : help.error;
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!out.empty() && out.back() != '\n') std::fputc('\n', stdout);
  std::fflush(stdout);
  return help.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bakrun::platform::DosDrives drives;
  auto table = bakrun::platform::ExecutablePath().parent_path() / "drives.cfg";
  if (auto loaded = drives.LoadDriveTable(table); !loaded) {
    std::fprintf(stderr, "winhelp.exe: %s\n", loaded.error().c_str());
  }
  StartInWorkingDirectory(drives);

  auto help = bakrun::winhelp::OpenHelpFile(bakrun::winhelp::HelpFileArgument(argc, argv), drives);
  if (!WindowsCanBeSeen()) return PrintWithoutWindow(help);

  // The arguments are ours, not Qt's: a file named "-style" must not restyle the window.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  bakrun::winhelp::HelpWindow window(help);
  window.show();
  int status = app.exec();
  return help.ok() ? status : 1;
}
