// Saves PNG pictures of the main window, the picker and the context menu, drawn on
// Qt's offscreen platform: bakrun_screenshots OUTPUT_DIRECTORY.

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "forms/qt/window_look.h"
#include "help/about_box.h"
#include "picker/picker_dialog.h"
#include "platform/qt/qt_host.h"
#include "support/modal_answer.h"
#include "support/run_program.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"
#include "viewer/contents_viewer.h"

using namespace bakrun;

// Exits with 2 when no directory is named, 1 when a picture could not be taken or saved, and 0
// otherwise. A failed picture doesn't end the run: ok carries the failure on to the last line.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bakrun_screenshots OUTPUT_DIRECTORY\n");
    return 2;
  }
  // QApplication picks its platform plugin while it is constructed, so the variable must be set
  // before that. A platform the caller has already chosen is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  forms::qt::ApplyWindowLook(app);
  const QString out = QString::fromLocal8Bit(argv[1]);

  testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "prog");
  std::filesystem::create_directories(temp.path() / "data" / "work");
  temp.Write("prog/sch.cfg", "C:\\data\\work\r\nC:\\data\\mail\r\n");
  temp.Write("data/work/report.txt", "Quarterly report\n");
  temp.Write("data/work/notes/todo.txt", "Back up the mail too.\n");
  // An archive of the tree with an empty archive comment (zip -z reads it from /dev/null).
  const std::string archive = (temp.path() / "prog" / "work.zip").string();
  if (testing::RunProgram({.argv = {"zip", "-q", "-r", archive, "."},
                           .workingDirectory = temp.path() / "data" / "work"})
              .status != 0 ||
      testing::RunProgram({.argv = {"zip", "-q", "-z", archive}}).status != 0)
    std::fprintf(stderr, "zip failed; the viewer picture shows an empty list\n");
  temp.Write("prog/mail.zip", "");
  temp.Write("prog/bakrun.fil", testing::SettingsFileText({{kSlotArchiverDirectory, "C:\\prog\\"},
                                                           {kSlotBackupSubdirs, "1"}}));

  platform::DosDrives drives;
  // The scratch directory becomes the root of drive C:, so C:\prog\work.zip names the archive made
  // above.
  drives.MapDrive('C', temp.path());
  platform::QtHost host(drives, {true, "", temp.path() / "prog" / "bakrun"});
  forms::qt::QtWindowSystem windows(host);
  SharedValues shared;
  pk window(windows, shared);
  window.Load();
  window.Show();
  QApplication::processEvents();
  forms::qt::FormWindow* frame = windows.WindowOf(window);
  bool ok = frame->grab().save(out + "/main_window.png");

  std::unique_ptr<QMenu> menu(forms::qt::BuildMenu(window.menuopt, frame));
  // popup returns at once, where exec would wait for a choice; the events processed next let the
  // menu appear before it is grabbed.
  menu->popup(frame->mapToGlobal(QPoint(200, 120)));
  QApplication::processEvents();
  // The save stands to the left of && so that it is still tried after an earlier picture has
  // failed.
  ok = menu->grab().save(out + "/context_menu.png") && ok;
  menu->close();

  std::unique_ptr<about> aboutBox;
  OpenAboutBox(aboutBox, windows);
  QApplication::processEvents();
  ok = windows.WindowOf(*aboutBox)->grab().save(out + "/about.png") && ok;
  aboutBox->Unload();

  window.List1.SetListIndex(1);  // work.zip
  std::unique_ptr<ZSample> viewer;
  // The viewer gets its archive through this callback, which reads the selection in List1, so the
  // row must be selected first.
  OpenViewer(viewer, windows, [&] { return "C:\\prog\\" + window.List1.SelectedText(); });
  viewer->LoadEntries();
  viewer->List1.SetListIndex(0);
  QApplication::processEvents();
  ok = windows.WindowOf(*viewer)->grab().save(out + "/viewer.png") && ok;
  viewer->Unload();

  // The request and its prompt reach the picker through the shared values, so both must be set
  // before ShowPicker.
  shared.PickerRequest = kPickDirectory;
  shared.PickerPrompt = "Enter the directory that contains PKZIP.EXE";
  // Must exist before ShowPicker, which doesn't return until the picker is closed. The finder
  // gives null as long as there is no picker. Both callbacks cancel the picker, as otherwise
  // ShowPicker would keep waiting.
  testing::ModalAnswer grabPicker(
      [&]() -> QWidget* { return window.Picker() ? windows.WindowOf(*window.Picker()) : nullptr; },
      [&](QWidget& picker) {
        ok = picker.grab().save(out + "/picker.png") && ok;
        window.Picker()->ClickCancel();
      },
      [&](QWidget&) { window.Picker()->ClickCancel(); });
  window.ShowPicker();
  // Without this check, a picker that was never found would leave ok true although picker.png had
  // not been written.
  ok = grabPicker.Acted() && !grabPicker.GaveUp() && ok;
  std::printf("%s main_window.png, context_menu.png, about.png, viewer.png, picker.png in %s\n",
              ok ? "saved" : "FAILED to save", argv[1]);
  return ok ? 0 : 1;
}
