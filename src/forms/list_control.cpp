/*
 * Keeps the lines, their data and the selected index in step while lines come and go. Batch
 * additions to a sorted list are only appended and marked; methods that depend on line positions
 * call EnsureSorted first, so every index they take or return refers to the sorted order.
 */
#include "forms/list_control.h"

#include <algorithm>
#include <cstring>

namespace bakrun::forms {
namespace {

// Sorted lists order their lines as the window system does: letters without regard to
// case, then by bytes so that the order is total.
bool SortsBefore(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded, to capitals, so "a" (as 65) sorts before "_" (95).
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

void ListControl::EnsureSorted() const {
  if (!unsorted_) return;
  // Stable, so lines with identical text keep the order in which they were added.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return SortsBefore(a.text, b.text); });
  unsorted_ = false;
  // Sorting moves lines, so the old index could name another one; the selection is dropped, not
  // followed.
  listIndex_ = -1;
}

int ListControl::Count() const {
  return static_cast<int>(items_.size());
}

const std::string& ListControl::ItemText(int index) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string none;
  EnsureSorted();
  return (index >= 0 && index < Count()) ? items_[index].text : none;
}

std::int32_t ListControl::ItemData(int index) const {
  EnsureSorted();
  return (index >= 0 && index < Count()) ? items_[index].data : 0;
}

bool ListControl::SetItemData(int index, std::int32_t data) {
  EnsureSorted();
  if (index < 0 || index >= Count()) return false;
  items_[index].data = data;
  return true;
}

const std::vector<ListControl::Item>& ListControl::Items() const {
  EnsureSorted();
  return items_;
}

std::vector<std::string> ListControl::Texts() const {
  std::vector<std::string> texts;
  for (const Item& item : Items()) texts.push_back(item.text);
  return texts;
}

// Needs items_ already sorted. A new line goes after its equals: "b" into "a", "B", "c" gets index
// 2.
int ListControl::SortedPosition(const std::string& text) const {
  auto it = std::upper_bound(
      items_.begin(), items_.end(), text,
      [](const std::string& t, const Item& item) { return SortsBefore(t, item.text); });
  return static_cast<int>(it - items_.begin());
}

int ListControl::AddItem(std::string text) {
  EnsureSorted();
  int index = sorted_ ? SortedPosition(text) : Count();
  items_.insert(items_.begin() + index, Item{std::move(text), 0});
  if (listIndex_ >= index) ++listIndex_;
  newIndex_ = index;
  Notify(Change::ItemAdded, index);
  return index;
}

void ListControl::AddItemWithData(std::string text, std::int32_t data) {
  if (!sorted_) {
    SetItemData(AddItem(std::move(text)), data);
    return;
  }
  items_.push_back(Item{std::move(text), data});
  unsorted_ = true;
  // The line's final index is unknown until the sort.
  newIndex_ = -1;
  Notify(Change::ItemsReset);
}

bool ListControl::RemoveItem(int index) {
  EnsureSorted();
  if (index < 0 || index >= Count()) return false;
  items_.erase(items_.begin() + index);
  if (listIndex_ == index) {
    listIndex_ = -1;
  } else if (listIndex_ > index) {
    --listIndex_;
  }
  Notify(Change::ItemRemoved, index);
  return true;
}

void ListControl::Clear() {
  std::vector<Item>().swap(items_);  // a long list gives its memory back
  unsorted_ = false;
  listIndex_ = -1;
  newIndex_ = -1;
  Notify(Change::ItemsCleared);
}

int ListControl::ListIndex() const {
  EnsureSorted();
  return listIndex_;
}

bool ListControl::SetListIndex(int index) {
  // Must come before the index is stored, since a later sort would reset it to -1.
  EnsureSorted();
  if (index < -1 || index >= Count()) return false;
  listIndex_ = index;
  Notify(Change::Selection, index);
  if (onClick) onClick();
  return true;
}

bool ListControl::Highlight(int index) {
  EnsureSorted();
  if (index < -1 || index >= Count()) return false;
  listIndex_ = index;
  Notify(Change::Selection, index);
  return true;
}

std::string ListControl::SelectedText() const {
  return ItemText(ListIndex());
}

}  // namespace bakrun::forms
