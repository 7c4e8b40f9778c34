#pragma once
// A picker over real files: drive C: is a temporary directory, the caller's protocol is
// played as the main window plays it, and each modal showing acts through a script.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/shared_values.h"
#include "picker/picker_dialog.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace bakrun::picker {

class PickerTest : public ::testing::Test {
 protected:
  using Script = std::function<void(modlg&)>;

  void MakeDirectories(std::initializer_list<const char*> relatives) {
    for (const char* relative : relatives)
      std::filesystem::create_directories(temp.path() / relative);
  }

  // The caller's side: request (and prompt), a new dialog at the first opening or after
  // one was unloaded, the modal showing (acted on by the script; without one it ends as
  // without a display), then the caller reads the shared values.
  void Open(const std::string& request, const Script& script = {}, const std::string& prompt = "") {
    shared.PickerRequest = request;
    if (!prompt.empty()) shared.PickerPrompt = prompt;
    if (!picker || picker->Unloaded()) picker = std::make_unique<modlg>(host, shared);
    if (script) {
      host.modalScripts.push_back(
          [script](forms::Form& form) { script(static_cast<modlg&>(form)); });
    }
    picker->Open();
  }

  // The line of Dir1 whose directory is `path`; -1 when none.
  static int DirLine(const modlg& dialog, const std::string& path) {
    for (int i = 0; i < dialog.Dir1.Count(); ++i) {
      if (dialog.Dir1.EntryPath(i) == path) return i;
    }
    return -1;
  }

  // A user's single click on the line of a directory.
  static void ClickDirectory(modlg& dialog, const std::string& path) {
    int line = DirLine(dialog, path);
    ASSERT_GE(line, 0) << path << " is not listed";
    dialog.Dir1.SetListIndex(line);
  }

  static void SelectFile(modlg& dialog, const std::string& name) {
    auto names = dialog.File1.Texts();
    auto it = std::find(names.begin(), names.end(), name);
    ASSERT_NE(it, names.end()) << name << " is not listed";
    dialog.File1.SetListIndex(static_cast<int>(it - names.begin()));
  }

  testing::TempDir temp;
  testing::FakeHost host{temp.path()};
  SharedValues shared;
  std::unique_ptr<modlg> picker;
};

}  // namespace bakrun::picker
