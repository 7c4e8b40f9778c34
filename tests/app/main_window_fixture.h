#pragma once
// A main window over a fake host whose drive C: is a temporary directory, with the
// program directory at C:\prog.

#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"
#include "support/fake_host.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"

namespace bakrun::testing {

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : host(temp.path()) {
    std::filesystem::create_directories(temp.path() / "prog");
    host.programDirectory = "C:\\prog";
    host.SetProgramTitle(BuiltInTitle);
  }

  // A settings file with the given slots; the archiver directory is C:\prog\ unless set.
  void WriteSettings(SlotValues slots = {}) {
    slots.try_emplace(kSlotArchiverDirectory, "C:\\prog\\");
    temp.Write("prog/bakrun.fil", SettingsFileText(slots));
  }

  pk& Start() {
    window = std::make_unique<pk>(host, shared);
    window->Load();
    return *window;
  }

  // The next showing of the picker answers with this path.
  void AnswerPicker(const std::string& path) {
    host.modalScripts.push_back([this, path](forms::Form& picker) {
      shared.PickerCancelled = false;
      shared.PickedPath = path;
      picker.Hide();
    });
  }

  std::string Read(const std::string& relative) const { return temp.Read(relative); }

  TempDir temp;
  FakeHost host;
  SharedValues shared;
  std::unique_ptr<pk> window;
};

}  // namespace bakrun::testing
