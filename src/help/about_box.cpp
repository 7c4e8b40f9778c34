/*
 * Builds the about window in its constructor and opens it through a pointer the caller owns. The
 * button only unloads the form, so the closed object stays in that pointer until the next opening
 * replaces it. Loading centres the window, and each activation raises it above the others.
 */
#include "help/about_box.h"

#include "common/shared_values.h"
#include "forms/center_form.h"

namespace bakrun {
namespace {

using forms::Alignment;
using forms::Color;
using forms::Font;
using forms::Label;
using forms::Rect;

const Color kWhite{255, 255, 255};
const Color kBlue{0, 0, 255};

// Returns the label so that a call can be chained. Without a positive point size the label keeps
// its font.
Label& Centred(Label& label, const std::string& caption, Font font = {}) {
  label.SetCaption(caption);
  label.SetAlignment(Alignment::Center);
  label.SetBackColor(kWhite);
  if (font.points > 0) label.SetFont(std::move(font));
  return label;
}

}  // namespace

// The labels share one column: 5205 - 240 - 4725 leaves 240 at the right, equal to the left
// margin, so centred text sits mid-window.
about::about(forms::WindowSystem& windows)
    : forms::Form(windows, "about", Rect{0, 0, 5205, 4185}),
      lblProgram(Add<Label>(nullptr, "lblProgram", Rect{240, 240, 4725, 555})),
      lblVersion(Add<Label>(nullptr, "lblVersion", Rect{240, 840, 4725, 315})),
      lblPurpose(Add<Label>(nullptr, "lblPurpose", Rect{240, 1380, 4725, 975})),
      lblHelp(Add<Label>(nullptr, "lblHelp", Rect{240, 2520, 4725, 495})),
      Command1(Add<forms::Button>(nullptr, "Command1", Rect{2580, 3240, 2235, 795})) {
  SetCaption("About");
  SetBackColor(kWhite);
  Centred(lblProgram, BuiltInTitle, Font{"MS Sans Serif", 18}).SetForeColor(kBlue);
  Centred(lblVersion, "Version 2.30");
  Centred(lblPurpose,
          "Backs up the directories of a schedule into ZIP archives with the PKZIP "
          "archiver, by hand or unattended.");
  Centred(lblHelp, "Help > Index explains every command.");
  Command1.SetCaption("&Ok - fine!");
  Command1.SetFont(Font{"", 13.5});
  Command1.onClick = [this] { Unload(); };
  SetTabOrder({&Command1});
}

void about::Load() {
  forms::CenterForm(*this);
  // Replaces the "About" caption set by the constructor.
  SetCaption(AppTitle);
}

void about::Activated() {
  Windows().SetTopmost(*this);
}

void OpenAboutBox(std::unique_ptr<about>& box, forms::WindowSystem& windows) {
  if (!box || box->Unloaded()) {
    box = std::make_unique<about>(windows);
    box->Load();
  }
  box->Show();
}

}  // namespace bakrun
