#pragma once
// Where a window goes so that it stands in the middle of the screen as a whole, the window
// manager's frame included. Before a window is first shown its frame is not known (Qt
// reports no margins), so a window centred then sits half the frame low and right; it is
// centred again once the frame is known, unless it stands elsewhere by then.

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <optional>

namespace bakrun::platform {

// The place of the frame's top left corner (what QWidget::move sets) that centres a window
// whose own size (client area and menu bar) is `window` and whose frame adds `frame`:
// half the screen less half the whole window, each half rounded down.
QPoint CentredFramePlace(QSize screen, QSize window, QMargins frame);

// Where to move a window that was centred at `placed` before its frame was known, now that
// its frame's top left corner stands at `standing`: nowhere while the frame is still
// unknown (no margins), when the window stands elsewhere than it was placed (the user or
// the window manager moved it: their place wins), or when it is centred already.
std::optional<QPoint> RecentredPlace(QSize screen, QSize window, QMargins frame, QPoint placed,
                                     QPoint standing);

// How wide a window must be for the window manager to show its whole title, `title` wide
// in the title bar's font, on a title bar `titleBar` high: the title, and the window
// menu's icon and three buttons at its ends, each about as wide as the bar is high, with
// half as much again around them. Window managers that draw fewer buttons need less.
int TitleRoom(int title, int titleBar);

}  // namespace bakrun::platform
