#pragma once
// The shared window-centring routine of the main window, the picker and the about box.

#include "forms/form.h"

namespace bakrun::forms {

// Places a window in the middle of the screen.
void CenterForm(Form& form);

}  // namespace bakrun::forms
