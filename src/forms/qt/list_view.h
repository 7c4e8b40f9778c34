#pragma once
// A list box drawn from its headless control through a model: the view asks only for
// the lines it paints, so a list of 100,000 lines costs no widget item per line, fills
// in the time of one reset, and leaves nothing behind in the binding when it closes.
//
// The model reports the number of lines it last announced, not the control's live
// count, so that each change of the control reaches the view as one insertion, removal
// or reset, in the order in which the control made them.

#include <QAbstractListModel>
#include <QListView>

#include "forms/list_control.h"

namespace bakrun::forms::qt {

class ControlListModel : public QAbstractListModel {
 public:
  ControlListModel(const ListControl& control, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The control has just added, removed, or changed all its lines.
  void LineInserted(int row);
  void LineRemoved(int row);
  void LinesReset();
  // The control may go away before the view: the model stops asking it.
  void Detach();

 private:
  const ListControl* control_;
  int rows_ = 0;
};

class ListView : public QListView {
 public:
  ListView(const ListControl& control, QWidget* parent);

  ControlListModel& Lines() const { return *lines_; }
  int Count() const { return lines_->rowCount(); }
  QString LineText(int row) const;
  QRect LineRect(int row) const;
  // The selected line, -1 for none.
  int SelectedRow() const;
  // Follow the control: a line added or removed, all lines new, the selection (-1:
  // none). Qt moves and drops selections as lines come and go; none of that is the
  // user's choice.
  void InsertLine(int row);
  void RemoveLine(int row);
  void ResetLines();
  void ShowSelection(int row);
  // True while the view follows the control: a selection change then is not the user's.
  bool FollowingControl() const { return following_; }
  // True while a key press moves the current line.
  bool MovingByKey() const { return movingByKey_; }

 protected:
  // A list whose selection opens things (a directory list opens the clicked directory)
  // must see one deliberate click: no drag-selection across lines, and no double click
  // whose second press lands on a line that the first press has just brought there.
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ControlListModel* lines_;
  bool following_ = false;
  bool movingByKey_ = false;
};

}  // namespace bakrun::forms::qt
