/*
 * Fills a modal list with the caller's choices and turns what the user does into an index. The
 * handlers return nothing themselves: they set chosen_ and hide the window, and Choose() hands
 * chosen_ back once ShowModal() ends.
 */
#include "app/version_chooser.h"

#include "common/shared_values.h"
#include "forms/center_form.h"

namespace bakrun {

VersionChooser::VersionChooser(forms::WindowSystem& windows, const std::string& prompt,
                               const std::vector<std::string>& choices)
    : forms::Form(windows, "vers", {0, 0, 5400, 3360}),
      Label1(Add<forms::Label>(nullptr, "Label1", {240, 120, 4920, 495})),
      List1(Add<forms::ListBox>(nullptr, "List1", {240, 660, 4920, 1950})),
      push1(Add<forms::Button>(nullptr, "push1", {2280, 2760, 1335, 375})),
      push2(Add<forms::Button>(nullptr, "push2", {3825, 2760, 1335, 375})) {
  SetCaption(AppTitle);
  Label1.SetCaption(prompt);
  for (const std::string& choice : choices) List1.AddItem(choice);
  if (!choices.empty()) List1.SetListIndex(0);
  push1.SetCaption("&Ok");
  push2.SetCaption("cancel");
  push1.onClick = [this] {
    chosen_ = List1.ListIndex();
    Hide();
  };
  // Goes through push1, so a double click and the button share one way to choose.
  List1.onDoubleClick = [this] { push1.Click(); };
  push2.onClick = [this] { CancelModal(); };
  SetTabOrder({&List1, &push1, &push2});
  SetFocus(List1);
}

int VersionChooser::Choose() {
  // Reset on each call, so an earlier choice cannot come back as the new answer.
  chosen_ = -1;
  forms::CenterForm(*this);
  ShowModal();
  return chosen_;
}

void VersionChooser::CancelModal() {
  chosen_ = -1;
  Hide();
}

}  // namespace bakrun
