#include "forms/center_form.h"

namespace bakrun::forms {

void CenterForm(Form& form) {
  // Half the whole window, frame and menu bar included, not only its client area.
  platform::ScreenSize screen = form.Host().Screen();
  platform::ScreenSize window = form.Windows().OuterSize(form);
  form.Move(screen.width / 2 - window.width / 2, screen.height / 2 - window.height / 2);
  // Before the first showing the window manager's frame is not yet part of that size.
  form.Windows().CenterAgainWhenFramed(form);
}

}  // namespace bakrun::forms
