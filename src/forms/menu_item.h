#pragma once
// A menu or menu item: caption with its accelerator ("&File"), an optional check mark,
// and the items of a menu.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bakrun::forms {

class MenuItem {
 public:
  using Observer = std::function<void(MenuItem&)>;

  MenuItem(std::string name, std::string caption)
      : name_(std::move(name)), caption_(std::move(caption)) {}
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) {
    checked_ = checked;
    if (observer_) observer_(*this);
  }
  // A checkable item shows a check mark when checked.
  bool Checkable() const { return checkable_; }
  void SetCheckable(bool checkable) { checkable_ = checkable; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (observer_) observer_(*this);
  }

  MenuItem& AddItem(std::string name, std::string caption) {
    items_.push_back(std::make_unique<MenuItem>(std::move(name), std::move(caption)));
    return *items_.back();
  }
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }

  std::function<void()> onClick;
  void Click() {
    if (enabled_ && onClick) onClick();
  }

  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  std::string name_;
  std::string caption_;
  bool checked_ = false;
  bool checkable_ = false;
  bool enabled_ = true;
  std::vector<std::unique_ptr<MenuItem>> items_;
  Observer observer_;
};

}  // namespace bakrun::forms
