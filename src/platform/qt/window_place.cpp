/*
 * Plain integer arithmetic on sizes and margins that touches no window, so callers measure first
 * and do the moving themselves.
 */
#include "platform/qt/window_place.h"

namespace bakrun::platform {

QPoint CentredFramePlace(QSize screen, QSize window, QMargins frame) {
  const int outerWidth = window.width() + frame.left() + frame.right();
  const int outerHeight = window.height() + frame.top() + frame.bottom();
  // Halving each term separately matters for odd sizes: screen 1366 and outer width 401 give 683 -
  // 200 = 483, not 482.
  return {screen.width() / 2 - outerWidth / 2, screen.height() / 2 - outerHeight / 2};
}

std::optional<QPoint> RecentredPlace(QSize screen, QSize window, QMargins frame, QPoint placed,
                                     QPoint standing) {
  if (frame.isNull() || standing != placed) return std::nullopt;
  QPoint centred = CentredFramePlace(screen, window, frame);
  if (centred == placed) return std::nullopt;
  return centred;
}

int TitleRoom(int title, int titleBar) {
  constexpr int kBarHeightsBesideTitle = 4 * 3 / 2;
  return title + kBarHeightsBesideTitle * titleBar;
}

}  // namespace bakrun::platform
