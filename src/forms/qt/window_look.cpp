#include "forms/qt/window_look.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

namespace bakrun::forms::qt {

void ApplyWindowLook(QApplication& app) {
  // Captions were sized for an 8-point dialog font; a larger desktop default would cut
  // them off at their fixed twips widths.
  QFont font = QApplication::font();
  font.setPointSizeF(8);
  QApplication::setFont(font);

  QPalette palette = QToolTip::palette();
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 224));
  palette.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
  QToolTip::setPalette(palette);
  app.setStyleSheet(app.styleSheet() +
                    "QToolTip { color: rgb(0, 0, 0); background-color: rgb(255, 255, 224); "
                    "border: 1px solid rgb(0, 0, 0); }");
}

}  // namespace bakrun::forms::qt
