#include <gtest/gtest.h>

#include "main_window_fixture.h"

namespace bakrun::testing {
namespace {

struct Toggle {
  const char* name;
  // Starting marks (include, back, view, pause), the click, and the marks and slots after.
  bool before[4];
  void (pk::*click)();
  bool after[4];
  const char* slots[4];  // 19, 17, 18, 20
};

TEST_F(MainWindowTest, OptionTogglesSetMarksAndSlots) {
  const Toggle toggles[] = {
      {"include on", {0, 0, 0, 0}, &pk::ToggleIncludeOldArchive, {1, 0, 0, 0}, {"1", "", "", ""}},
      {"include off stores 0",
       {1, 0, 0, 0},
       &pk::ToggleIncludeOldArchive,
       {0, 0, 0, 0},
       {"0", "", "", ""}},
      {"subdirs on", {0, 0, 0, 0}, &pk::ToggleBackupSubdirs, {0, 1, 0, 0}, {"", "1", "", ""}},
      {"subdirs off", {0, 1, 0, 0}, &pk::ToggleBackupSubdirs, {0, 0, 0, 0}, {"", "", "", ""}},
      {"view on", {0, 0, 0, 0}, &pk::ToggleViewZipActivity, {0, 0, 1, 0}, {"", "", "1", ""}},
      {"view off leaves pause",
       {0, 0, 1, 1},
       &pk::ToggleViewZipActivity,
       {0, 0, 0, 1},
       {"", "", "", "1"}},
      {"pause on checks view",
       {0, 0, 0, 0},
       &pk::TogglePauseBetweenBackups,
       {0, 0, 1, 1},
       {"", "", "1", "1"}},
      {"pause off leaves view",
       {0, 0, 1, 1},
       &pk::TogglePauseBetweenBackups,
       {0, 0, 1, 0},
       {"", "", "1", ""}},
  };
  const int slotOf[4] = {kSlotIncludeOldArchive, kSlotBackupSubdirs, kSlotViewZipActivity,
                         kSlotPauseBetweenBackups};
  for (const Toggle& t : toggles) {
    std::map<int, std::string> slots;
    for (int i = 0; i < 4; ++i) {
      if (t.before[i]) slots[slotOf[i]] = "1";
    }
    WriteSettings(slots);
    window.reset();
    pk& w = Start();
    (w.*t.click)();
    forms::MenuItem* items[4] = {&w.menuinclude, &w.menuback, &w.menuview, &w.menupause};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(items[i]->Checked(), t.after[i]) << t.name << ": " << items[i]->Name();
      if (t.before[i] != t.after[i] || i == 2) {
        EXPECT_EQ(shared.Settings[slotOf[i]], t.slots[i]) << t.name << ": slot " << slotOf[i];
      }
    }
    EXPECT_EQ(w.ZipSwitches, w.menuback.Checked() ? "-pr" : " ") << t.name;
  }
}

TEST_F(MainWindowTest, MenuClicksAndTheContextMenuReachTheSameToggles) {
  WriteSettings();
  pk& w = Start();
  w.menuback.Click();
  EXPECT_EQ(w.ZipSwitches, "-pr");
  w.Panel1.MouseDown(forms::Panel::kLeftButton, 100, 100);
  EXPECT_TRUE(host.popupMenus.empty());
  w.Panel1.MouseDown(forms::Panel::kRightButton, 100, 100);
  EXPECT_EQ(host.popupMenus, (std::vector<std::string>{"menuopt"}));
  // Options survive the exit and the next start.
  w.menuinclude.Click();
  w.Unload();
  host.endStatus.reset();
  window.reset();
  pk& again = Start();
  EXPECT_TRUE(again.menuback.Checked());
  EXPECT_TRUE(again.menuinclude.Checked());
  EXPECT_EQ(again.ZipSwitches, "-pr");
}

}  // namespace
}  // namespace bakrun::testing
