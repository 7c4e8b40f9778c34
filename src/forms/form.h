#pragma once
// A window: caption, frame, place and client size in twips, its controls, menus and
// timers. Subclasses build their controls in the constructor and keep them as named
// members; operations are member functions that read and change the controls.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/list_control.h"
#include "forms/menu_item.h"
#include "forms/simple_controls.h"
#include "forms/timer.h"
#include "forms/window_system.h"
#include "platform/host.h"

namespace bakrun::forms {

class Form {
 public:
  // Place (left, top) on the screen and the size of the client area, in twips. The window
  // system shows the form; its host serves the form's operations.
  Form(WindowSystem& windows, std::string name, Rect geometry);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  WindowSystem& Windows() const { return windows_; }
  platform::Host& Host() const { return windows_.Host(); }
  const std::string& Name() const { return name_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  const Rect& Geometry() const { return geometry_; }
  void Move(int left, int top);
  Border FrameBorder() const { return border_; }
  void SetFrameBorder(Border border) { border_ = border; }
  const std::optional<Color>& BackColor() const { return backColor_; }
  void SetBackColor(Color color) { backColor_ = color; }
  // The name of the window icon the binding draws; empty for none.
  const std::string& IconName() const { return iconName_; }
  void SetIconName(std::string name) { iconName_ = std::move(name); }

  bool Visible() const { return visible_; }
  // Shows the window, not modal.
  void Show();
  // Shows the window modally; returns once it hides or unloads.
  void ShowModal();
  void Hide();
  // Closes the window for good: the unload handler runs, timers stop, the window goes.
  void Unload();
  bool Unloaded() const { return unloaded_; }

  // The user closes the window from its frame; by default that unloads it.
  virtual void CloseFromFrame() { Unload(); }
  // The window system activated the window.
  virtual void Activated() {}
  // A modal showing that cannot be shown to a user (no display) ends as if cancelled.
  virtual void CancelModal() { Hide(); }

  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
  const std::vector<std::unique_ptr<MenuItem>>& Menus() const { return menus_; }
  const std::vector<Timer*>& Timers() const { return timers_; }
  Control* Find(const std::string& name) const;

  // Keyboard order of the controls that take the focus by Tab.
  const std::vector<Control*>& TabOrder() const { return tabOrder_; }
  Control* Focused() const { return focused_; }
  void SetFocus(Control& control);

  enum class FormChange { Caption, Place, Focus };
  using Observer = std::function<void(Form&, FormChange)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 protected:
  template <typename T>
  T& Add(Control* holder, std::string name, Rect geometry) {
    auto control = std::make_unique<T>(*this, holder, std::move(name), geometry);
    T& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
  }
  Timer& AddTimer(std::string name, int intervalMs);
  MenuItem& AddMenu(std::string name, std::string caption);
  void SetTabOrder(std::vector<Control*> order) { tabOrder_ = std::move(order); }

  // Runs when the window unloads, before it goes.
  virtual void OnUnload() {}

 private:
  void Notify(FormChange change) {
    if (observer_) observer_(*this, change);
  }

  WindowSystem& windows_;
  std::string name_;
  std::string caption_;
  Rect geometry_;
  Border border_ = Border::FixedDouble;
  std::optional<Color> backColor_;
  std::string iconName_;
  bool visible_ = false;
  bool unloaded_ = false;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<MenuItem>> menus_;
  std::vector<std::unique_ptr<Timer>> ownedTimers_;
  std::vector<Timer*> timers_;
  std::vector<Control*> tabOrder_;
  Control* focused_ = nullptr;
  Observer observer_;
};

}  // namespace bakrun::forms
