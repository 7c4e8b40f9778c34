#pragma once
// Keeps a window that the program opens apart from its forms (a message box, the help
// viewer) in the middle of the screen, as the forms are: left to itself a window manager
// puts such a window where it likes (the screen's corner) and Qt puts a box a guessed
// title bar too high. The window is centred as it is shown, its frame included; before
// the window manager has framed it the frame is taken to be that of the program's windows
// already framed. Once framed it is centred again if it does not stand centred.

#include <QMargins>
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace bakrun::platform {

// The window manager's frame around a shown top-level widget; none before it is framed,
// or without a window manager.
QMargins FrameOf(const QWidget& window);

class ScreenCentring : public QObject {
 public:
  // Watches `window`, a top-level widget, which owns the object. `fit` runs before each
  // centring with the frame as known or taken, so that the window can take the size it
  // needs with that frame (a message box widens to show its title).
  explicit ScreenCentring(QWidget& window, std::function<void(QMargins frame)> fit = {});

  // Centres the window now. Showing it does this too; a window whose size is only
  // settled in its own showEvent calls it again there.
  void Centre();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceClientArea(QMargins frame);
  void LookAgain();

  QWidget& window_;
  std::function<void(QMargins)> fit_;
  // After it is shown, until it stands centred with its frame, the window is looked at
  // every kLookEveryMs, kLooks times at most (no window manager frames it).
  static constexpr int kLookEveryMs = 25;
  static constexpr int kLooks = 80;
  QTimer looking_;
  int looks_ = 0;
};

}  // namespace bakrun::platform
