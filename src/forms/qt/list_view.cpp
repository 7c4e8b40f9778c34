/*
 * Shows a headless list control in a QListView. The row count is the model's own copy, while the
 * text is read from the control whenever the view asks for it. The control therefore changes
 * first, and the matching call here then announces that change to Qt. The view raises a flag
 * around each such call, so that code handling the resulting selection signals can tell them from
 * the user's choices.
 */
#include "forms/qt/list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/qt/qt_text.h"

namespace bakrun::forms::qt {

using platform::ToQString;

ControlListModel::ControlListModel(const ListControl& control, QObject* parent)
    : QAbstractListModel(parent), control_(&control), rows_(control.Count()) {}

int ControlListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

QVariant ControlListModel::data(const QModelIndex& index, int role) const {
  if (control_ == nullptr || !index.isValid() || index.row() >= rows_) return {};
  if (role != Qt::DisplayRole) return {};
  return ToQString(control_->ItemText(index.row()));
}

void ControlListModel::LineInserted(int row) {
  beginInsertRows({}, row, row);
  ++rows_;
  endInsertRows();
}

// The count drops between Qt's begin and end calls, so views see the old count before and the new
// one after. Removing row 2 of 5 announces the range 2 to 2 and leaves 4.
void ControlListModel::LineRemoved(int row) {
  beginRemoveRows({}, row, row);
  --rows_;
  endRemoveRows();
}

void ControlListModel::LinesReset() {
  beginResetModel();
  rows_ = control_ ? control_->Count() : 0;
  endResetModel();
}

// The pointer is cleared before the reset, so the count becomes 0 and the views drop their rows
// without touching the control.
void ControlListModel::Detach() {
  control_ = nullptr;
  LinesReset();
}

ListView::ListView(const ListControl& control, QWidget* parent)
    : QListView(parent), lines_(new ControlListModel(control, this)) {
  setModel(lines_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every line is one line of text in one font: the view lays out 100,000 lines without
  // measuring each.
  setUniformItemSizes(true);
}

QString ListView::LineText(int row) const {
  return lines_->index(row).data().toString();
}

QRect ListView::LineRect(int row) const {
  return visualRect(lines_->index(row));
}

int ListView::SelectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.empty() ? -1 : selected.front().row();
}

void ListView::InsertLine(int row) {
  following_ = true;
  lines_->LineInserted(row);
  following_ = false;
}

void ListView::RemoveLine(int row) {
  following_ = true;
  lines_->LineRemoved(row);
  following_ = false;
}

void ListView::ResetLines() {
  following_ = true;
  lines_->LinesReset();
  following_ = false;
}

void ListView::ShowSelection(int row) {
  following_ = true;
  if (row >= 0 && row < Count()) {
    setCurrentIndex(lines_->index(row));
  } else {
    // Dropping the current index leaves the selection standing, so both are cleared. With 3 lines,
    // -1 and 3 both end here.
    selectionModel()->clearCurrentIndex();
    clearSelection();
  }
  following_ = false;
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) return;
  QListView::mouseMoveEvent(event);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QModelIndex line = indexAt(event->position().toPoint());
  if (line.isValid() && selectionModel()->isSelected(line)) QListView::mouseDoubleClickEvent(event);
}

void ListView::keyPressEvent(QKeyEvent* event) {
  // Signals sent while the base class handles the key find the flag raised.
  movingByKey_ = true;
  QListView::keyPressEvent(event);
  movingByKey_ = false;
}

}  // namespace bakrun::forms::qt
