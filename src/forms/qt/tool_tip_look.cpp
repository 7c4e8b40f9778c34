/*
 * Gives tool tips one set of colours by two routes, the tool tip palette and the application style
 * sheet.
 */
#include "forms/qt/tool_tip_look.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

namespace bakrun::forms::qt {

void ApplyToolTipLook(QApplication& app) {
  QPalette palette = QToolTip::palette();
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 224));
  palette.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
  QToolTip::setPalette(palette);
  // Appended, so rules already in the sheet stay in force.
  app.setStyleSheet(app.styleSheet() +
                    "QToolTip { color: rgb(0, 0, 0); background-color: rgb(255, 255, 224); "
                    "border: 1px solid rgb(0, 0, 0); }");
}

}  // namespace bakrun::forms::qt
