#pragma once
// What a form asks of the window system: showing and hiding its window, modal showing,
// keeping it on top, popping up its menus, the size of its frame and centring it. The Qt binding
// (forms/qt) implements it for the real program; the fake host implements it for tests.
// A window system runs on a host, whose services (files, message boxes, timers, tasks)
// the forms use besides; the host knows nothing of forms.

#include "platform/host.h"

namespace bakrun::forms {

class Form;
class MenuItem;

class WindowSystem {
 public:
  explicit WindowSystem(platform::Host& host) : host_(host) {}
  virtual ~WindowSystem() = default;
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  platform::Host& Host() const { return host_; }

  // A form is realised on its first showing; UnloadForm destroys its window.
  virtual void ShowForm(Form& form) = 0;
  virtual void HideForm(Form& form) = 0;
  // Shows the form modally; returns once it hides or unloads.
  virtual void ShowModal(Form& form) = 0;
  virtual void UnloadForm(Form& form) = 0;
  // Puts the form above all other windows without moving, sizing or activating it.
  virtual void SetTopmost(Form& form) = 0;
  // Pops a menu up at the mouse pointer as a context menu; returns when it closes.
  virtual void PopupMenu(Form& form, MenuItem& menu) = 0;
  // The size of the whole window (frame, title and menu bar included), in twips.
  virtual platform::ScreenSize OuterSize(Form& form) = 0;
  // The form was just centred on its outer size, which lacks the window manager's frame
  // until the window is shown: centre it again once the frame is known, unless it has been
  // moved meanwhile. A later Move of the form cancels this.
  virtual void CenterAgainWhenFramed(Form& form) = 0;

 private:
  platform::Host& host_;
};

}  // namespace bakrun::forms
