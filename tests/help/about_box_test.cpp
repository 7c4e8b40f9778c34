// The about box: centred and titled when loaded, above the other windows after every
// activation, closed by its button, and loaded afresh only once it has closed.

#include "help/about_box.h"

#include <gtest/gtest.h>

#include "common/shared_values.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace bakrun {
namespace {

using testing::FakeHost;
using testing::TempDir;

class AboutBoxTest : public ::testing::Test {
 protected:
  TempDir temp;
  FakeHost host{temp.path()};
  std::unique_ptr<about> box;
};

TEST_F(AboutBoxTest, OpensCentredOnTheScreenUnderTheProgramTitle) {
  host.screen = {12000, 9000};
  about unloaded(host);
  EXPECT_EQ(unloaded.Caption(), "About");

  OpenAboutBox(box, host);
  EXPECT_EQ(box->Caption(), AppTitle);
  // 12000 / 2 - 5205 / 2 and 9000 / 2 - 4185 / 2, in whole twips.
  EXPECT_EQ(box->Geometry(), (forms::Rect{3398, 2408, 5205, 4185}));
  // That size lacks the window manager's frame: the window system centres it again.
  EXPECT_EQ(host.centredForms, std::vector<std::string>{"about"});
  EXPECT_EQ(host.shownForms, std::vector<std::string>{"about"});
  EXPECT_EQ(box->BackColor(), (forms::Color{255, 255, 255}));
}

TEST_F(AboutBoxTest, CarriesTheProgramNameVersionAndPurpose) {
  OpenAboutBox(box, host);
  EXPECT_EQ(box->lblProgram.Caption(), "Bakrun");
  EXPECT_EQ(box->lblVersion.Caption(), "Version 2.30");
  EXPECT_NE(box->lblPurpose.Caption().find("ZIP archives"), std::string::npos);
  EXPECT_EQ(box->Command1.Caption(), "&Ok - fine!");
  EXPECT_EQ(box->Command1.TextFont().points, 13.5);
  EXPECT_EQ(box->Command1.Geometry(), (forms::Rect{2580, 3240, 2235, 795}));
}

TEST_F(AboutBoxTest, EveryActivationMakesItTopmost) {
  OpenAboutBox(box, host);
  EXPECT_TRUE(host.topmostForms.empty());
  box->Activated();
  box->Activated();
  EXPECT_EQ(host.topmostForms, (std::vector<std::string>{"about", "about"}));
}

TEST_F(AboutBoxTest, ItsButtonClosesItAndTheNextOpeningLoadsItAfresh) {
  OpenAboutBox(box, host);
  about* first = box.get();
  // While open, another Help > About only shows it again: it is not centred anew.
  box->Move(0, 0);
  OpenAboutBox(box, host);
  EXPECT_EQ(box.get(), first);
  EXPECT_EQ(box->Geometry().left, 0);
  EXPECT_EQ(host.shownForms.size(), 2u);

  box->Command1.Click();
  EXPECT_TRUE(box->Unloaded());
  EXPECT_FALSE(box->Visible());

  OpenAboutBox(box, host);
  EXPECT_FALSE(box->Unloaded());
  EXPECT_TRUE(box->Visible());
  EXPECT_NE(box->Geometry().left, 0);
}

}  // namespace
}  // namespace bakrun
