#pragma once
// What assistive tools (screen readers, through AT-SPI) are shown of a form's window.
// Qt offers every child widget of a window, hidden ones included; a form holds controls
// that nobody sees (holders of state outside the window, labels under a panel), which a
// screen reader would read out. So the client area and every panel offer only the
// widgets that are shown; and a value label (the viewer's details) is named after its
// field, its text being its value.

#include <QString>

class QWidget;

namespace bakrun::forms::qt {

// Installs the interfaces below with Qt's accessibility; once per program.
void InstallAccessibleControls();

// Marks a widget that holds controls (the client area, a panel): it offers only its
// shown children.
void MarkAsHolder(QWidget* widget);

// Marks a label that shows a value: its name is the field it shows ("Compressed size"),
// its value (and its description) is `value`, the whole text it shows.
void MarkAsValueLabel(QWidget* label, const QString& value);

// Marks a drop-down list that is named for what it holds (its accessible name), not by
// its current entry, which is its value.
void MarkAsNamedList(QWidget* combo);

}  // namespace bakrun::forms::qt
