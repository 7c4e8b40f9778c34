#pragma once
// Labels, buttons, check boxes, text boxes and panels: controls with a caption or text
// and one or two gestures.

#include <functional>
#include <string>

#include "forms/control.h"

namespace bakrun::forms {

class Label : public Control {
 public:
  Label(Form& form, Control* holder, std::string name, Rect geometry)
      : Control(form, holder, std::move(name), ControlKind::Label, geometry) {
    SetTabStop(false);
  }
};

class Button : public Control {
 public:
  Button(Form& form, Control* holder, std::string name, Rect geometry)
      : Control(form, holder, std::move(name), ControlKind::Button, geometry) {}

  std::function<void()> onClick;
  // A press by the user or by code; a disabled or hidden button does nothing.
  void Click() {
    if (Enabled() && onClick) onClick();
  }
};

class CheckBox : public Control {
 public:
  CheckBox(Form& form, Control* holder, std::string name, Rect geometry)
      : Control(form, holder, std::move(name), ControlKind::CheckBox, geometry) {}

  // 0 unchecked, 1 checked.
  int Value() const { return value_; }
  void SetValue(int value);
  // The user's click: toggles the value.
  void Click() {
    if (Enabled()) SetValue(value_ == 1 ? 0 : 1);
  }

 private:
  int value_ = 0;
};

class TextBox : public Control {
 public:
  TextBox(Form& form, Control* holder, std::string name, Rect geometry)
      : Control(form, holder, std::move(name), ControlKind::TextBox, geometry) {}

  const std::string& Text() const { return Caption(); }
  // Typed or set: the change handler runs either way.
  void SetText(std::string text);
  std::function<void()> onChange;
};

// A picture box or frame that holds other controls.
class Panel : public Control {
 public:
  Panel(Form& form, Control* holder, std::string name, Rect geometry)
      : Control(form, holder, std::move(name), ControlKind::Panel, geometry) {
    SetTabStop(false);
  }

  // Mouse buttons as numbered by the window system: 1 left, 2 right, 4 middle.
  static constexpr int kLeftButton = 1;
  static constexpr int kRightButton = 2;
  // A press on the panel's own surface (not on a control it holds); x and y in twips.
  std::function<void(int button, int x, int y)> onMouseDown;
  std::function<void()> onClick;

  void MouseDown(int button, int x, int y) {
    if (Enabled() && onMouseDown) onMouseDown(button, x, y);
  }
  void Click() {
    if (Enabled() && onClick) onClick();
  }
};

}  // namespace bakrun::forms
