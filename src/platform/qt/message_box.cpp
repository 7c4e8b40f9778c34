#include "platform/qt/message_box.h"

#include <QEvent>
#include <QFontMetrics>

#include "platform/qt/screen_centring.h"
#include "platform/qt/window_place.h"

namespace bakrun::platform {

ProgramMessageBox::ProgramMessageBox(const QString& title, const QString& text)
    : QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok),
      centring_(new ScreenCentring(*this, [this](QMargins frame) { MakeRoomForTitle(frame); })) {}

void ProgramMessageBox::showEvent(QShowEvent* event) {
  // Qt sizes the box to its text here, after the show event has reached the centring.
  QMessageBox::showEvent(event);
  centring_->Centre();
}

bool ProgramMessageBox::event(QEvent* event) {
  // On a new layout Qt sizes the box to its text again, narrower than its title needs;
  // once shown, the box keeps its size (its text does not change), and a resize would
  // also send the window manager a place that Qt may not have caught up with yet. The
  // layout itself has had the request already: Qt hands it over before the box.
  if (event->type() == QEvent::LayoutRequest && isVisible()) return true;
  return QMessageBox::event(event);
}

void ProgramMessageBox::MakeRoomForTitle(QMargins frame) {
  // Title bars draw the title in bold, mostly in the desktop's font.
  QFont font = this->font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  // Without a frame seen yet, a bar about one and a half lines of the title high.
  const int titleBar = frame.top() > 0 ? frame.top() : metrics.height() * 3 / 2;
  const int room = TitleRoom(metrics.horizontalAdvance(windowTitle()), titleBar);
  if (width() < room) setFixedWidth(room);
}

}  // namespace bakrun::platform
