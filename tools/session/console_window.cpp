#include "session/console_window.h"

#include <QCloseEvent>
#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace bakrun::session {
namespace {

constexpr int kMargin = 4;
const QColor kBackground(0, 0, 0);
const QColor kText(0xC0, 0xC0, 0xC0);

bool IsModifierOnly(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

ConsoleWindow::ConsoleWindow(const QString& title, int columns, int rows)
    : screen_(columns, rows), font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
  font_.setStyleHint(QFont::TypeWriter);
  QFontMetrics metrics(font_);
  cell_ = QSize(std::max(metrics.horizontalAdvance(QLatin1Char('M')), 1),
                std::max(metrics.height(), 1));
  setWindowTitle(title);
  setFont(font_);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  resize(sizeHint());
}

QSize ConsoleWindow::sizeHint() const {
  return QSize(screen_.Columns() * cell_.width() + 2 * kMargin,
               screen_.Rows() * cell_.height() + 2 * kMargin);
}

void ConsoleWindow::Append(std::string_view bytes) {
  screen_.Put(bytes);
  update();  // repaints coalesce, so a flood of small pieces costs one paint per frame
}

void ConsoleWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  painter.setFont(font_);
  painter.setPen(kText);
  QFontMetrics metrics(font_);
  for (int row = 0; row < screen_.Rows(); ++row) {
    const std::u32string& cells = screen_.Row(row);
    if (cells.empty()) continue;
    QString text = QString::fromUcs4(cells.data(), static_cast<qsizetype>(cells.size()));
    painter.drawText(kMargin, kMargin + row * cell_.height() + metrics.ascent(), text);
  }
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
  if (IsModifierOnly(event->key())) return QWidget::keyPressEvent(event);
  event->accept();
  if (onKey) onKey();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
  if (onCloseRequest && !onCloseRequest()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace bakrun::session
