// The viewer as a user meets it on a large archive: viewer_list ARCHIVE opens `ZSample`
// on it through the Qt host, and measures from the moment its timer fires
//   - until the list is on the screen with every entry (the list's first paint after the
//     listing, with the model holding them all),
//   - the longest the window left events unanswered meanwhile (gaps between the ticks of
//     a 5 ms timer; a frozen window lets no tick through),
// and the process's resident memory before the opening, with the list shown, and after
// the window has closed. Prints one line of "key value" pairs.

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "forms/qt/form_window.h"
#include "forms/qt/qt_window_system.h"
#include "platform/program_files.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_platform.h"
#include "platform/time_zone.h"
#include "viewer/contents_viewer.h"

namespace {

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1 << 20);
}

class PaintWatch : public QObject {
 public:
  explicit PaintWatch(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) onPaint_();
    return false;
  }

 private:
  std::function<void()> onPaint_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace bakrun;
  if (argc < 2) {
    std::fprintf(stderr, "usage: viewer_list ARCHIVE\n");
    return 2;
  }
  platform::ReadTimeZoneOncePerRun();  // as the program's main does
  platform::PrepareQtPlatform();
  QApplication app(argc, argv);
  platform::DosDrives drives;
  platform::QtHost host(drives, {true, "", platform::ExecutablePath()});
  forms::qt::QtWindowSystem windows(host);
  auto dosArchive = drives.ToDos(argv[1]);
  if (!dosArchive) return 2;
  const std::string archive = *dosArchive;

  const double before = ResidentMegabytes();
  std::unique_ptr<ZSample> viewer;
  // The viewer may ask for the name more than once: each call gets a copy.
  OpenViewer(viewer, windows,
             [archive] { return archive; });  // NOLINT(performance-no-automatic-move)
  auto* list = qobject_cast<QAbstractItemView*>(windows.WindowOf(*viewer)->WidgetOf(viewer->List1));

  QElapsedTimer clock;
  clock.start();
  qint64 timerFired = -1, listed = -1, lastTick = 0, longestGap = 0;
  double shown = 0;
  auto listEntries = viewer->Timer1.onTimer;
  viewer->Timer1.onTimer = [&] {
    timerFired = clock.nsecsElapsed();
    lastTick = timerFired;
    listEntries();
  };
  PaintWatch watch([&] {
    if (timerFired < 0 || listed >= 0 || list->model()->rowCount() == 0) return;
    // The paint runs now; it is on the screen when this event is over.
    QTimer::singleShot(0, [&] {
      if (listed < 0) listed = clock.nsecsElapsed();
    });
  });
  list->viewport()->installEventFilter(&watch);
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    qint64 now = clock.nsecsElapsed();
    if (timerFired >= 0 && listed < 0) longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });
  ticks.start(5);

  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.start(30000);
  while ((listed < 0 || clock.nsecsElapsed() < listed + 200'000'000) && deadline.isActive()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (listed >= 0 && shown == 0) shown = ResidentMegabytes();
  }
  if (listed < 0) {
    std::fprintf(stderr, "the list was not shown within 30 s\n");
    return 1;
  }
  const int rows = list->model()->rowCount();
  ticks.stop();
  viewer->push1.Click();  // "cancel"
  for (int i = 0; i < 20; ++i) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const double after = ResidentMegabytes();
  std::printf(
      "entries %d listed_s %.3f longest_unanswered_s %.3f rss_before_mb %.1f "
      "rss_listed_mb %.1f rss_closed_mb %.1f\n",
      rows, static_cast<double>(listed - timerFired) / 1e9, static_cast<double>(longestGap) / 1e9,
      before, shown, after);
  return 0;
}
