/*
 * Setters store the new state first and then call the observer, so an observer that reads the
 * object back sees the new value. Show, hide and unload update the form's own flags and pass the
 * window work to the window system, while timers run on the host. The form owns its controls,
 * menus and timers.
 */
#include "forms/form.h"

namespace bakrun::forms {

Control::Control(Form& form, Control* holder, std::string name, ControlKind kind, Rect geometry)
    : form_(form), holder_(holder), name_(std::move(name)), kind_(kind), geometry_(geometry) {}

void Control::SetGeometry(Rect geometry) {
  geometry_ = geometry;
  Notify(Change::Geometry);
}

void Control::Move(int left, int top) {
  SetGeometry({left, top, geometry_.width, geometry_.height});
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  Notify(Change::Visible);
}

// Walks up the chain of holders, so a visible control inside a hidden panel counts as not shown.
bool Control::ShownOnForm() const {
  for (const Control* c = this; c; c = c->Holder()) {
    if (!c->Visible()) return false;
  }
  return true;
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Notify(Change::Enabled);
}

void Control::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Notify(Change::Caption);
}

void Control::Notify(Change change, int index) {
  if (observer_) observer_(*this, change, index);
}

void CheckBox::SetValue(int value) {
  value_ = value == 1 ? 1 : 0;
  Notify(Change::Value);
}

void TextBox::SetText(std::string text) {
  SetCaption(std::move(text));
  if (onChange) onChange();
}

void Timer::SetEnabled(bool enabled) {
  // An id of 0 means not running. Stopping first makes a second enable restart the interval
  // instead of leaving two host timers running.
  if (id_ != 0) {
    host_.StopTimer(id_);
    id_ = 0;
  }
  if (enabled) {
    id_ = host_.StartTimer(interval_, [this] {
      if (onTimer) onTimer();
    });
  }
}

Form::Form(WindowSystem& windows, std::string name, Rect geometry)
    : windows_(windows), name_(std::move(name)), geometry_(geometry) {}

Form::~Form() {
  // The host's callbacks hold plain pointers to the timers, so they must stop before the members
  // are destroyed.
  for (Timer* timer : timers_) timer->SetEnabled(false);
  windows_.UnloadForm(*this);
}

void Form::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Notify(FormChange::Caption);
}

void Form::Move(int left, int top) {
  geometry_.left = left;
  geometry_.top = top;
  Notify(FormChange::Place);
}

void Form::Show() {
  visible_ = true;
  unloaded_ = false;
  windows_.ShowForm(*this);
}

void Form::ShowModal() {
  // Set before the call, which blocks: set afterwards, they would overwrite what Hide or Unload
  // stored meanwhile.
  visible_ = true;
  unloaded_ = false;
  windows_.ShowModal(*this);
}

void Form::Hide() {
  visible_ = false;
  windows_.HideForm(*this);
}

void Form::Unload() {
  // Repeated calls do nothing until Show or ShowModal clears the flag.
  if (unloaded_) return;
  OnUnload();
  unloaded_ = true;
  visible_ = false;
  for (Timer* timer : timers_) timer->SetEnabled(false);
  windows_.UnloadForm(*this);
}

Control* Form::Find(const std::string& name) const {
  for (const auto& control : controls_) {
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

void Form::SetFocus(Control& control) {
  focused_ = &control;
  Notify(FormChange::Focus);
}

Timer& Form::AddTimer(std::string name, int intervalMs) {
  ownedTimers_.push_back(std::make_unique<Timer>(Host(), std::move(name), intervalMs));
  timers_.push_back(ownedTimers_.back().get());
  return *ownedTimers_.back();
}

MenuItem& Form::AddMenu(std::string name, std::string caption) {
  menus_.push_back(std::make_unique<MenuItem>(std::move(name), std::move(caption)));
  return *menus_.back();
}

}  // namespace bakrun::forms
