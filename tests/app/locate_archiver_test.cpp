// Naming the archiver directory: at start-up when the slot is blank, and from "&Config".

#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "picker/picker_dialog.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

class LocateArchiverTest : public MainWindowTest {
 protected:
  // The next picker showing answers `path`; the prompt it showed lands in `prompt`.
  void AnswerPickerSeeingPrompt(const std::string& path, std::string& prompt) {
    host.modalScripts.push_back([this, path, &prompt](forms::Form& picker) {
      prompt = dynamic_cast<picker::modlg&>(picker).Label3.Caption();
      shared.PickerCancelled = false;
      shared.PickedPath = path;
      picker.Hide();
    });
  }
};

TEST_F(LocateArchiverTest, ABlankSlotAsksAtStartUpAndADirectoryWithoutTheArchiverChangesNothing) {
  WriteSettings({{kSlotArchiverDirectory, "   "}});
  fs::create_directories(temp.path() / "tools");
  std::string prompt;
  AnswerPickerSeeingPrompt("C:\\tools\\", prompt);
  pk& w = Start();
  EXPECT_EQ(host.shownModal, (std::vector<std::string>{"modlg"}));
  EXPECT_EQ(shared.PickerRequest, "?dir");
  EXPECT_EQ(prompt, "Enter the directory that contains PKZIP.EXE");
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"No Zip program found, i.e. PKZIP.EXE, in: C:\\tools\\"}));
  EXPECT_EQ(host.messageTitles, (std::vector<std::string>{"Bakrun 2.30"}));
  EXPECT_EQ(shared.Settings[kSlotArchiverDirectory], "   ");
  EXPECT_FALSE(w.Unloaded());
}

TEST_F(LocateArchiverTest, AStoredDirectoryIsNotCheckedAtStartUp) {
  WriteSettings({{kSlotArchiverDirectory, "C:\\gone\\"}});
  Start();
  EXPECT_TRUE(host.shownModal.empty());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(LocateArchiverTest, ConfigTakesOnlyADirectoryHoldingTheArchiverAndCancelKeepsTheOldOne) {
  WriteSettings();
  fs::create_directories(temp.path() / "tools");
  pk& w = Start();

  temp.Write("tools/pkzip.exe", "");  // an empty file is no archiver
  AnswerPicker("C:\\tools\\");
  w.menuconfig.Click();
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(shared.Settings[kSlotArchiverDirectory], "C:\\prog\\");

  fs::remove(temp.path() / "tools" / "pkzip.exe");
  temp.Write("tools/PKZIP.EXE", "MZ");  // names compare without regard to case
  std::string prompt = "unset";
  AnswerPickerSeeingPrompt("C:\\tools\\", prompt);
  w.menuconfig.Click();
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(shared.Settings[kSlotArchiverDirectory], "C:\\tools\\");
  EXPECT_EQ(prompt, "Enter the directory that contains PKZIP.EXE");  // the first opening

  // Closed from the frame: a cancel, even with PickedPath left naming an archiver directory.
  temp.Write("prog/PKZIP.EXE", "MZ");
  shared.PickedPath = "C:\\prog\\";
  host.modalScripts.push_back([](forms::Form& picker) { picker.CloseFromFrame(); });
  w.menuconfig.Click();
  w.menuconfig.Click();  // no script left: cancelled
  EXPECT_EQ(shared.Settings[kSlotArchiverDirectory], "C:\\tools\\");

  w.Unload();  // the slot is written with the others at exit
  EXPECT_NE(Read("prog/bakrun.fil").find("\r\nC:\\tools\\\r\n"), std::string::npos);
}

}  // namespace
}  // namespace bakrun::testing
