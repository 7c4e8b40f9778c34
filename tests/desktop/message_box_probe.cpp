// Shows message boxes as Bakrun shows them, one after another, for the desktop tests:
//
//   message_box_probe TEXT...
//
// For each TEXT it shows the program's message box (the program title is Bakrun's) and
// prints "box 0xID", the box's X window, on standard output. Then it reads commands, one a
// line, on standard input: "grab FILE" saves the whole screen, window manager's frames
// included, as a PPM picture and prints "grabbed"; "close" closes the box, and the next
// follows. Exit status 0 once every box has been closed.

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/shared_values.h"
#include "platform/dos_drives.h"
#include "platform/qt/qt_host.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bakrun::platform::DosDrives drives;
  bakrun::platform::QtHost host(drives, {true, "", std::filesystem::path(argv[0])});
  host.SetProgramTitle(bakrun::AppTitle);

  QSocketNotifier input(0, QSocketNotifier::Read);
  auto obey = [&](const std::string& line) {
    if (line.rfind("grab ", 0) == 0) {
      QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
      bool saved = screen.save(QString::fromStdString(line.substr(5)), "PPM");
      std::printf("%s\n", saved ? "grabbed" : "not grabbed");
      std::fflush(stdout);
    } else if (line == "close") {
      host.CloseModalWindow();
    }
  };
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    // Lines that came together all wait in the stream's buffer: the notifier will not
    // fire for them again.
    do {
      std::string line;
      if (!std::getline(std::cin, line)) {
        input.setEnabled(false);
        host.CloseModalWindow();
        return;
      }
      obey(line);
    } while (std::cin.rdbuf()->in_avail() > 0);
  });
  for (int i = 1; i < argc; ++i) {
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        std::printf("box 0x%llx\n", static_cast<unsigned long long>(box->winId()));
        std::fflush(stdout);
      }
    });
    host.MessageBox(argv[i]);
  }
  return 0;
}
