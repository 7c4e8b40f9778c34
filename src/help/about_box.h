#pragma once
// The about box `about`: the program's name, version and purpose on a white window that
// its one button closes. It keeps itself above the other windows whenever it is active.

#include <memory>

#include "forms/form.h"

namespace bakrun {

class about : public forms::Form {
 public:
  explicit about(forms::WindowSystem& windows);

  forms::Label& lblProgram;
  forms::Label& lblVersion;
  forms::Label& lblPurpose;
  forms::Label& lblHelp;
  forms::Button& Command1;  // "&Ok - fine!"

  // Centred on the screen and titled with the program title.
  void Load();
  // Every activation puts the box above all other windows, without moving or activating it.
  void Activated() override;
};

// Help > About: a new box when none is loaded (none yet, or the last one has closed);
// otherwise the open one is shown again.
void OpenAboutBox(std::unique_ptr<about>& box, forms::WindowSystem& windows);

}  // namespace bakrun
