#include <gtest/gtest.h>

#include "archives/file_operation.h"
#include "main_window_fixture.h"
#include "picker/picker_dialog.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

class ArchiveCommandsTest : public MainWindowTest {
 protected:
  ArchiveCommandsTest() {
    WriteSettings();
    temp.Write("prog/A.ZIP", "archive A");
    temp.Write("prog/B.zip", "archive B");
    fs::create_directories(temp.path() / "dest");
    Start();
  }
  void Select(const std::string& name) {
    auto texts = window->List1.Texts();
    window->List1.SetListIndex(
        static_cast<int>(std::find(texts.begin(), texts.end(), name) - texts.begin()));
  }
  pk& w() { return *window; }
};

TEST_F(ArchiveCommandsTest, CopyLandsInThePickedDirectoryUnderItsOwnName) {
  Select("A.ZIP");
  std::string shownPrompt;
  host.modalScripts.push_back([&](forms::Form& picker) {
    shownPrompt = dynamic_cast<picker::modlg&>(picker).Label3.Caption();
    shared.PickerCancelled = false;
    shared.PickedPath = "C:\\dest\\";
    picker.Hide();
  });
  w().push10.Click();
  EXPECT_EQ(shownPrompt, "Enter the name of the destination directory");
  EXPECT_EQ(shared.PickerRequest, "?dir");
  EXPECT_EQ(Read("dest/A.ZIP"), "archive A");
  EXPECT_EQ(Read("prog/A.ZIP"), "archive A");
  EXPECT_EQ(w().List1.Count(), 2);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ArchiveCommandsTest, CopyFailuresAndCancelAreSilent) {
  Select("A.ZIP");
  w().push10.Click();  // cancelled picker
  EXPECT_FALSE(temp.Exists("dest/A.ZIP"));
  // Closing the picker from its frame cancels too: PickedPath still holds a path from an
  // earlier question, without its backslash, which must not become "C:\destA.ZIP".
  shared.PickedPath = "C:\\dest";
  host.modalScripts.push_back([](forms::Form& picker) { picker.CloseFromFrame(); });
  w().push10.Click();
  EXPECT_FALSE(temp.Exists("destA.ZIP"));
  AnswerPicker("C:\\vanished\\");
  w().push10.Click();
  AnswerPicker("C:\\prog\\");  // onto itself: nothing happens, the archive stays whole
  w().push10.Click();
  EXPECT_EQ(Read("prog/A.ZIP"), "archive A");
  temp.Write("dest/A.ZIP", "older copy");
  AnswerPicker("C:\\dest\\");
  w().push10.Click();
  EXPECT_EQ(Read("dest/A.ZIP"), "archive A");  // replaced
  EXPECT_TRUE(host.messages.empty());
}

// The user's own b.zip is another file than the archive B.zip: the copy lands beside it.
TEST_F(ArchiveCommandsTest, CopyKeepsAFileWhoseNameDiffersInLetterCase) {
  temp.Write("dest/b.zip", "the user's own");
  Select("B.zip");
  AnswerPicker("C:\\DEST\\");
  w().push10.Click();
  EXPECT_EQ(Read("dest/b.zip"), "the user's own");
  EXPECT_EQ(Read("dest/B.zip"), "archive B");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ArchiveCommandsTest, DeleteRemovesTheFileAndTheEntryWhateverTheResult) {
  Select("B.zip");
  w().push11.Click();
  EXPECT_FALSE(temp.Exists("prog/B.zip"));
  EXPECT_EQ(w().List1.Texts(), (std::vector<std::string>{"A.ZIP"}));
  fs::remove(temp.path() / "prog" / "A.ZIP");
  Select("A.ZIP");
  w().push11.Click();  // already gone: the entry goes anyway, silently
  EXPECT_EQ(w().List1.Count(), 0);
  w().push11.Click();  // nothing selected: nothing happens
  EXPECT_TRUE(host.messages.empty());
}

TEST(FileNameOf, TextAfterTheLastBackslash) {
  EXPECT_EQ(archives::FileNameOf("C:\\BAKRUN\\WORK.zip"), "WORK.zip");
  EXPECT_EQ(archives::FileNameOf("WORK.zip"), "WORK.zip");
  EXPECT_EQ(archives::FileNameOf("C:\\BAKRUN\\"), "");
}

}  // namespace
}  // namespace bakrun::testing
