#pragma once
// List boxes and drop-down lists (without typing): lines of text, each with a number as
// item data, one selected line or none, optionally kept sorted. Selecting a line from
// code runs the same handler as a selection by the user.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/control.h"

namespace bakrun::forms {

class ListControl : public Control {
 public:
  struct Item {
    std::string text;
    std::int32_t data = 0;
  };

  int Count() const;
  // The line's text; empty for an index out of range.
  const std::string& ItemText(int index) const;
  std::int32_t ItemData(int index) const;
  bool SetItemData(int index, std::int32_t data);
  const std::vector<Item>& Items() const;
  std::vector<std::string> Texts() const;

  // Adds a line (at its sorted place in a sorted list, else at the end) and returns its
  // index, which NewIndex() also reports.
  int AddItem(std::string text);
  // Adds a line with its item data. Many lines added this way to a sorted list are
  // sorted once, when the list is next read, instead of one insertion at a time.
  void AddItemWithData(std::string text, std::int32_t data);
  int NewIndex() const { return newIndex_; }
  // Removes a line; false for an index out of range.
  bool RemoveItem(int index);
  void Clear();

  // -1 when no line is selected.
  int ListIndex() const;
  // Selects a line (-1 for none) and runs the selection handler, as a user's click does.
  // False, without the handler, for an index out of range.
  bool SetListIndex(int index);
  // Moves the highlight to a line without running the selection handler: what the
  // keyboard does in a list whose selection opens things.
  bool Highlight(int index);
  // True for such a list (a directory list): arrow keys move the highlight only.
  bool KeysMoveHighlightOnly() const { return keysMoveHighlightOnly_; }
  void SetKeysMoveHighlightOnly(bool only) { keysMoveHighlightOnly_ = only; }
  // The selected line's text; empty when none is selected.
  std::string SelectedText() const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted) { sorted_ = sorted; }

  std::function<void()> onClick;
  std::function<void()> onDoubleClick;
  void DoubleClick() {
    if (Enabled() && onDoubleClick) onDoubleClick();
  }

  // The binding's question: which line (if any) stands at this index after sorting.
  void EnsureSorted() const;

 protected:
  ListControl(Form& form, Control* holder, std::string name, ControlKind kind, Rect geometry)
      : Control(form, holder, std::move(name), kind, geometry) {}

 private:
  int SortedPosition(const std::string& text) const;

  mutable std::vector<Item> items_;
  mutable bool unsorted_ = false;
  mutable int listIndex_ = -1;
  int newIndex_ = -1;
  bool keysMoveHighlightOnly_ = false;
  bool sorted_ = false;
};

class ListBox : public ListControl {
 public:
  ListBox(Form& form, Control* holder, std::string name, Rect geometry)
      : ListControl(form, holder, std::move(name), ControlKind::ListBox, geometry) {}
};

class ComboBox : public ListControl {
 public:
  ComboBox(Form& form, Control* holder, std::string name, Rect geometry)
      : ListControl(form, holder, std::move(name), ControlKind::ComboBox, geometry) {}
};

}  // namespace bakrun::forms
