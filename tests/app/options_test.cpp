/*
 * Checks that the window's four options keep their menu marks, their stored settings slots and the
 * zip switches in step. The first test writes settings, starts a window that reads them, calls one
 * toggle through a member pointer and compares the marks and every slot with a table row. The
 * second goes through menu clicks and the context menu instead, then ends the window and starts
 * another to see that the choices last. Settings must be written before Start, since the window
 * takes its marks from them.
 */
#include <gtest/gtest.h>

#include "main_window_fixture.h"

namespace bakrun::testing {
namespace {

// The four stored options, as check marks and as the texts of their slots.
struct Marks {
  bool include = false, back = false, view = false, pause = false;
};
// The empty default means off. The include option differs from the rest: switched off, it stores
// "0", while the others go back to empty text.
struct SlotTexts {
  const char* include = "";  // kSlotIncludeOldArchive
  const char* back = "";     // kSlotBackupSubdirs
  const char* view = "";     // kSlotViewZipActivity
  const char* pause = "";    // kSlotPauseBetweenBackups
};

struct Toggle {
  const char* name;
  Marks before;  // each option that is on starts with its slot "1"
  void (pk::*click)();
  Marks after;
  SlotTexts slots;  // after the click
};

TEST_F(MainWindowTest, OptionTogglesSetMarksAndSlots) {
  // View and pause are linked in one direction only: switching pause on also checks view, but
  // switching either of them off leaves the other as it was.
  const Toggle toggles[] = {
      {.name = "include on",
       .before = {},
       .click = &pk::ToggleIncludeOldArchive,
       .after = {.include = true},
       .slots = {.include = "1"}},
      {.name = "include off stores 0",
       .before = {.include = true},
       .click = &pk::ToggleIncludeOldArchive,
       .after = {},
       .slots = {.include = "0"}},
      {.name = "subdirs on",
       .before = {},
       .click = &pk::ToggleBackupSubdirs,
       .after = {.back = true},
       .slots = {.back = "1"}},
      {.name = "subdirs off",
       .before = {.back = true},
       .click = &pk::ToggleBackupSubdirs,
       .after = {},
       .slots = {}},
      {.name = "view on",
       .before = {},
       .click = &pk::ToggleViewZipActivity,
       .after = {.view = true},
       .slots = {.view = "1"}},
      {.name = "view off leaves pause",
       .before = {.view = true, .pause = true},
       .click = &pk::ToggleViewZipActivity,
       .after = {.pause = true},
       .slots = {.pause = "1"}},
      {.name = "pause on checks view",
       .before = {},
       .click = &pk::TogglePauseBetweenBackups,
       .after = {.view = true, .pause = true},
       .slots = {.view = "1", .pause = "1"}},
      {.name = "pause off leaves view",
       .before = {.view = true, .pause = true},
       .click = &pk::TogglePauseBetweenBackups,
       .after = {.view = true},
       .slots = {.view = "1"}},
      {.name = "include off leaves the others on",
       .before = {.include = true, .back = true, .view = true, .pause = true},
       .click = &pk::ToggleIncludeOldArchive,
       .after = {.back = true, .view = true, .pause = true},
       .slots = {.include = "0", .back = "1", .view = "1", .pause = "1"}},
  };
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(t.name);
    // These two slots belong to no toggle and must come through the click unchanged.
    SlotValues slots = {{kSlotArchiverDirectory, "C:\\prog\\"}, {2, "an uninterpreted slot"}};
    if (t.before.include) slots[kSlotIncludeOldArchive] = "1";
    if (t.before.back) slots[kSlotBackupSubdirs] = "1";
    if (t.before.view) slots[kSlotViewZipActivity] = "1";
    if (t.before.pause) slots[kSlotPauseBetweenBackups] = "1";
    WriteSettings(slots);
    // Drops the previous row's window, so that this row starts from the settings just written.
    window.reset();
    pk& w = Start();
    (w.*t.click)();

    EXPECT_EQ(w.menuinclude.Checked(), t.after.include);
    EXPECT_EQ(w.menuback.Checked(), t.after.back);
    EXPECT_EQ(w.menuview.Checked(), t.after.view);
    EXPECT_EQ(w.menupause.Checked(), t.after.pause);
    // Every one of the 21 slots: the toggled options' texts, all others as they were read.
    SettingsArray expected;
    for (const auto& [slot, text] : slots) expected[slot] = text;
    expected[kSlotIncludeOldArchive] = t.slots.include;
    expected[kSlotBackupSubdirs] = t.slots.back;
    expected[kSlotViewZipActivity] = t.slots.view;
    expected[kSlotPauseBetweenBackups] = t.slots.pause;
    for (int slot = 0; slot < kSettingsSlots; ++slot)
      EXPECT_EQ(shared.Settings[slot], expected[slot]) << "slot " << slot;
    // The switches hold a single space, not empty text, while subdirectories are off.
    EXPECT_EQ(w.ZipSwitches, w.menuback.Checked() ? "-pr" : " ");
  }
}

TEST_F(MainWindowTest, MenuClicksAndTheContextMenuReachTheSameToggles) {
  WriteSettings();
  pk& w = Start();
  w.menuback.Click();
  EXPECT_EQ(w.ZipSwitches, "-pr");
  // A left press must open nothing; only the right button brings up the options menu.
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
  // The new window was not clicked, so its switches must have been derived from the stored option.
  EXPECT_EQ(again.ZipSwitches, "-pr");
}

}  // namespace
}  // namespace bakrun::testing
