#include "platform/qt/screen_centring.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/qt/window_place.h"

namespace bakrun::platform {
namespace {

// The screen that the program's forms are centred on.
QRect ScreenArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// The frame of another shown and framed window of the program: a window manager frames
// its windows alike (the same title bar and border). None when no window is framed yet.
QMargins FrameOfOtherWindows(const QWidget& window) {
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &window || !other->isVisible()) continue;
    if (QMargins frame = FrameOf(*other); !frame.isNull()) return frame;
  }
  return {};
}

// A frame with a title bar: what a window manager draws. While Qt's idea of a window's
// geometry is in passing (a new size not yet confirmed) its margins can be anything.
bool Framed(QMargins frame) {
  return frame.top() > 0 && frame.left() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

}  // namespace

QMargins FrameOf(const QWidget& window) {
  // The window system's own: the widget's frame geometry can be in passing, a new size of
  // the frame with the old place of the client area.
  const QWindow* handle = window.windowHandle();
  return handle && window.isVisible() ? handle->frameMargins() : QMargins();
}

ScreenCentring::ScreenCentring(QWidget& window, std::function<void(QMargins frame)> fit)
    : QObject(&window), window_(window), fit_(std::move(fit)) {
  looking_.setInterval(kLookEveryMs);
  connect(&looking_, &QTimer::timeout, this, [this] { LookAgain(); });
  window_.installEventFilter(this);
}

void ScreenCentring::Centre() {
  QMargins frame = FrameOf(window_);
  const bool framed = Framed(frame);
  if (!framed) frame = FrameOfOtherWindows(window_);
  looks_ = 0;
  if (framed) {
    looking_.stop();
  } else {
    looking_.start();
  }
  PlaceClientArea(frame);
}

// The client area is placed, inside the frame as known or taken: a shown window whose
// frame Qt does not know yet it would place as if it had none, and the window manager
// puts its frame around the client area where that stands.
void ScreenCentring::PlaceClientArea(QMargins frame) {
  if (fit_) fit_(frame);
  const QRect screen = ScreenArea();
  const QPoint client = screen.topLeft() + CentredFramePlace(screen.size(), window_.size(), frame) +
                        QPoint(frame.left(), frame.top());
  if (window_.geometry().topLeft() != client) window_.setGeometry({client, window_.size()});
}

// The window manager frames a window after it is shown, before it shows it, and Qt learns
// the frame without an event that says so. The window manager may also have put the
// window elsewhere than asked, a place of its own choosing. So the window is looked at
// for a moment after it is shown, and centred with its frame as soon as it is framed; a
// look after that sees it stand there (a place of Qt's not yet caught up with the window
// manager's would move it again).
void ScreenCentring::LookAgain() {
  if (!window_.isVisible() || ++looks_ > kLooks) {
    looking_.stop();
    return;
  }
  const QMargins frame = FrameOf(window_);
  if (!Framed(frame)) return;  // not yet, or never (no window manager)
  const QPoint before = window_.geometry().topLeft();
  PlaceClientArea(frame);
  if (window_.geometry().topLeft() == before) looking_.stop();
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Show) Centre();
  return QObject::eventFilter(watched, event);
}

}  // namespace bakrun::platform
