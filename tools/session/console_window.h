#pragma once
// The session's window: a DOS box of monospace light grey text on black, wide enough for
// every one of the screen grid's 80 columns and 25 rows high. It is a read-only text
// view, so the user can scroll back through what scrolled off the grid, select and copy
// it, and assistive tools read its text. It reports keys and close requests; the session
// decides what they mean.

#include <QPlainTextEdit>
#include <QSize>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string_view>

#include "session/console_screen.h"

namespace bakrun::session {

class ConsoleWindow : public QPlainTextEdit {
 public:
  ConsoleWindow(const QString& title, int columns, int rows);

  void Append(std::string_view bytes);
  const ConsoleScreen& Screen() const { return screen_; }
  // Shows what Append gave so far now, instead of at the next refresh.
  void Refresh();

  // A key that is more than a modifier was pressed (keys that copy, select or scroll the
  // view are the view's own).
  std::function<void()> onKey;
  // The user asks to close the window; return true to let it close.
  std::function<bool()> onCloseRequest;

  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  ConsoleScreen screen_;
  QSize gridSize_;  // pixels of the text grid itself
  QTimer refresh_;  // output comes in small pieces; the view follows at a pace
  std::uint64_t shownScrolledOff_ = 0;
  int shownGridRows_ = 0;  // the view's last blocks that show the grid
};

}  // namespace bakrun::session
