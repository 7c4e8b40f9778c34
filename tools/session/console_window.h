#pragma once
// The session's window: a DOS box of monospace light grey text on black, sized to the
// screen grid (80 x 25). It only shows text and reports keys and close requests; the
// session decides what they mean.

#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <string_view>

#include "session/console_screen.h"

namespace bakrun::session {

class ConsoleWindow : public QWidget {
 public:
  ConsoleWindow(const QString& title, int columns, int rows);

  void Append(std::string_view bytes);
  const ConsoleScreen& Screen() const { return screen_; }

  // A key that is more than a modifier was pressed.
  std::function<void()> onKey;
  // The user asks to close the window; return true to let it close.
  std::function<bool()> onCloseRequest;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  ConsoleScreen screen_;
  QFont font_;
  QSize cell_;
};

}  // namespace bakrun::session
