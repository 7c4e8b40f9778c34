#pragma once
// The base of every headless control: a name, a place in twips, visibility, enabled
// state, caption, tool-tip text and look. A binding (the Qt one, or none in tests)
// observes the control and mirrors each change.

#include <functional>
#include <optional>
#include <string>

#include "forms/geometry.h"

namespace bakrun::forms {

class Form;

enum class ControlKind { Label, Button, CheckBox, TextBox, ListBox, ComboBox, Panel, Timer };

// What changed, for the binding; `index` names the list item where it matters.
enum class Change {
  Geometry,
  Visible,
  Enabled,
  Caption,
  Look,
  ItemAdded,
  ItemRemoved,
  ItemsCleared,
  ItemsReset,
  Selection,
  Value,
  Focus
};

class Control {
 public:
  using Observer = std::function<void(Control&, Change, int index)>;

  Control(Form& form, Control* holder, std::string name, ControlKind kind, Rect geometry);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& Owner() const { return form_; }
  // The panel or frame that holds this control; nullptr for the form's client area.
  Control* Holder() const { return holder_; }
  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }

  const Rect& Geometry() const { return geometry_; }
  void SetGeometry(Rect geometry);
  void Move(int left, int top);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // True when this control and every holder up to the form are visible.
  bool ShownOnForm() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  // What assistive tools call the control when its caption does not say it (lists and
  // drop-down lists name what they hold); empty: the binding names it by its caption.
  const std::string& AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(std::string name) { accessibleName_ = std::move(name); }

  // A caption shown on one line: line breaks as spaces, cut short with an ellipsis when
  // it does not fit (at its end, or in its middle, which keeps a path's drive and last
  // name), the whole caption as the tool tip.
  bool OneLine() const { return oneLine_; }
  bool CutInMiddle() const { return cutInMiddle_; }
  void SetOneLine(bool oneLine, bool cutInMiddle = false) {
    oneLine_ = oneLine;
    cutInMiddle_ = cutInMiddle;
    Notify(Change::Look);
  }

  const std::string& ToolTip() const { return toolTip_; }
  void SetToolTip(std::string text) { toolTip_ = std::move(text); }

  const std::optional<Color>& ForeColor() const { return foreColor_; }
  const std::optional<Color>& BackColor() const { return backColor_; }
  const Font& TextFont() const { return font_; }
  Alignment TextAlignment() const { return alignment_; }
  bool HasBorder() const { return border_; }
  void SetForeColor(Color color) {
    foreColor_ = color;
    Notify(Change::Look);
  }
  void SetBackColor(Color color) {
    backColor_ = color;
    Notify(Change::Look);
  }
  void SetFont(Font font) {
    font_ = std::move(font);
    Notify(Change::Look);
  }
  void SetAlignment(Alignment alignment) {
    alignment_ = alignment;
    Notify(Change::Look);
  }
  void SetBorder(bool border) {
    border_ = border;
    Notify(Change::Look);
  }

  // Keyboard order; controls without a tab stop are skipped by Tab.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop) { tabStop_ = tabStop; }

  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 protected:
  void Notify(Change change, int index = -1);

 private:
  Form& form_;
  Control* holder_;
  std::string name_;
  ControlKind kind_;
  Rect geometry_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string toolTip_;
  std::string accessibleName_;
  std::optional<Color> foreColor_;
  std::optional<Color> backColor_;
  Font font_;
  Alignment alignment_ = Alignment::Left;
  bool border_ = false;
  bool tabStop_ = true;
  bool oneLine_ = false;
  bool cutInMiddle_ = false;
  Observer observer_;
};

}  // namespace bakrun::forms
