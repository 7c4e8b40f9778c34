#include "common/shared_values.h"

#include "forms/form.h"
#include "platform/dos_files.h"
#include "platform/host.h"

namespace bakrun {

bool FileExists(const platform::DosFiles& files, std::string_view path) {
  auto length = files.FileLength(path);
  return length && *length != 0;
}

void CenterForm(forms::Form& form) {
  // Half the whole window, frame and menu bar included, not only its client area.
  platform::ScreenSize screen = form.Host().Screen();
  platform::ScreenSize window = form.Windows().OuterSize(form);
  form.Move(screen.width / 2 - window.width / 2, screen.height / 2 - window.height / 2);
  // Before the first showing the window manager's frame is not yet part of that size.
  form.Windows().CenterAgainWhenFramed(form);
}

}  // namespace bakrun
