#pragma once
// The window system of the real program: one FormWindow per shown form. Without a
// display (or in tests that ask for it) the host is not interactive, and modal showings
// end as cancelled and menus do not pop up.

#include <map>

#include "forms/window_system.h"
#include "platform/qt/qt_host.h"

namespace bakrun::forms::qt {

class FormWindow;

class QtWindowSystem : public WindowSystem {
 public:
  explicit QtWindowSystem(platform::QtHost& host);
  ~QtWindowSystem() override;

  void ShowForm(Form& form) override;
  void HideForm(Form& form) override;
  void ShowModal(Form& form) override;
  void UnloadForm(Form& form) override;
  void SetTopmost(Form& form) override;
  void PopupMenu(Form& form, MenuItem& menu) override;
  platform::ScreenSize OuterSize(Form& form) override;
  void CenterAgainWhenFramed(Form& form) override;

  // The window of a shown form, for tests and screenshots; nullptr when not realised.
  FormWindow* WindowOf(const Form& form) const;

 private:
  FormWindow& WindowFor(Form& form);
  void EndModalShowings();

  platform::QtHost& host_;
  std::map<const Form*, FormWindow*> windows_;
};

}  // namespace bakrun::forms::qt
