#pragma once
// The small modal window in which the user picks which copy of an archive to use: the
// archive itself, one of its old versions (newest first) or the off-site copy. File >
// "&Restore..." shows it when there is more than one to choose from, and File > "Open
// old &version..." to open an old version in the viewer.

#include <string>
#include <vector>

#include "forms/form.h"

namespace bakrun {

class VersionChooser : public forms::Form {
 public:
  // `prompt` above the list; `choices` in the order shown.
  VersionChooser(forms::WindowSystem& windows, const std::string& prompt,
                 const std::vector<std::string>& choices);

  forms::Label& Label1;   // the prompt
  forms::ListBox& List1;  // the choices; the first one is selected
  forms::Button& push1;   // "&Ok"
  forms::Button& push2;   // "cancel"

  // Shows the window modally; the index of the choice taken, or -1 when cancelled.
  int Choose();

  void CancelModal() override;

 private:
  int chosen_ = -1;
};

}  // namespace bakrun
