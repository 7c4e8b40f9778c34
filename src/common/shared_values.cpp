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
  platform::ScreenSize screen = form.Host().Screen();
  form.Move(screen.width / 2 - form.Geometry().width / 2,
            screen.height / 2 - form.Geometry().height / 2);
}

}  // namespace bakrun
