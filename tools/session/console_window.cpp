#include "session/console_window.h"

#include <QCloseEvent>
#include <QColor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

namespace bakrun::session {
namespace {

const QColor kBackground(0, 0, 0);
const QColor kText(0xC0, 0xC0, 0xC0);
constexpr int kRefreshMs = 30;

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

// Keys the view keeps for itself: copying and selecting all, and Shift+Page Up/Down to
// scroll back, as in a Linux console. Every other key is a key for the session.
bool IsViewKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) return true;
  return event->modifiers() == Qt::ShiftModifier &&
         (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown);
}

QString RowText(const std::u32string& cells) {
  QString text = QString::fromUcs4(cells.data(), static_cast<qsizetype>(cells.size()));
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text;
}

}  // namespace

ConsoleWindow::ConsoleWindow(const QString& title, int columns, int rows) : screen_(columns, rows) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  setFont(font);
  setWindowTitle(title);
  setAccessibleName(title);
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);  // the grid wraps at its last column itself
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // a fixed width, grid included
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  document()->setMaximumBlockCount(static_cast<int>(ConsoleScreen::kScrollbackRows) + rows);

  QPalette colours = palette();
  colours.setColor(QPalette::Base, kBackground);
  colours.setColor(QPalette::Text, kText);
  colours.setColor(QPalette::Window, kBackground);
  setPalette(colours);

  // The whole width of a full row as drawn, rounded up: a width from one rounded cell
  // would cut the last column off with a font whose advance is not a whole pixel.
  QFontMetricsF metrics(font);
  gridSize_ = QSize(static_cast<int>(std::ceil(
                        metrics.horizontalAdvance(QString(screen_.Columns(), QLatin1Char('M'))))) +
                        1,
                    static_cast<int>(std::ceil(metrics.lineSpacing() * screen_.Rows())));

  refresh_.setSingleShot(true);
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
  Refresh();
  resize(sizeHint());
}

QSize ConsoleWindow::sizeHint() const {
  const int margin = static_cast<int>(std::ceil(document()->documentMargin()));
  const int frame = 2 * frameWidth();
  return QSize(gridSize_.width() + 2 * margin + frame + verticalScrollBar()->sizeHint().width(),
               gridSize_.height() + 2 * margin + frame);
}

void ConsoleWindow::Append(std::string_view bytes) {
  screen_.Put(bytes);
  if (!refresh_.isActive()) refresh_.start();
}

void ConsoleWindow::Refresh() {
  refresh_.stop();
  QScrollBar* bar = verticalScrollBar();
  const bool following = bar->value() == bar->maximum();
  const int readingAt = bar->value();

  // The view is the scrollback, then the grid. Rows that scrolled off since the last
  // refresh join the scrollback; the grid's blocks are written anew.
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  if (shownGridRows_ > 0) {
    const int gridStart = std::max(document()->blockCount() - shownGridRows_, 0);
    cursor.setPosition(document()->findBlockByNumber(gridStart).position());
    if (gridStart > 0) cursor.movePosition(QTextCursor::PreviousCharacter);  // its line break
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  } else {
    cursor.movePosition(QTextCursor::End);
  }

  QStringList lines;
  const auto& scrollback = screen_.Scrollback();
  const std::uint64_t added = screen_.ScrolledOff() - shownScrolledOff_;
  const std::size_t fresh =
      static_cast<std::size_t>(std::min<std::uint64_t>(added, scrollback.size()));
  for (std::size_t i = scrollback.size() - fresh; i < scrollback.size(); ++i) {
    lines << RowText(scrollback[i]);
  }
  int last = screen_.Rows() - 1;
  while (last > 0 && screen_.Row(last).empty()) --last;
  for (int row = 0; row <= last; ++row) lines << RowText(screen_.Row(row));
  if (!document()->isEmpty()) cursor.insertText(QStringLiteral("\n"));
  cursor.insertText(lines.join(QLatin1Char('\n')));
  cursor.endEditBlock();
  shownScrolledOff_ = screen_.ScrolledOff();
  shownGridRows_ = last + 1;

  // Follow the output unless the user has scrolled back to read.
  bar->setValue(following ? bar->maximum() : readingAt);
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
  if (IsViewKey(event)) return QPlainTextEdit::keyPressEvent(event);
  // A lone modifier is nobody's key: the plain widget ignores it, where the text view
  // would take it.
  if (IsModifierOnly(event->key()))
    return QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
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
