#include "platform/qt/window_place.h"

#include <gtest/gtest.h>

namespace bakrun::platform {
namespace {

// A 1024 x 768 screen and the main window's own 476 x 224 (client area and menu bar).
constexpr QSize kScreen{1024, 768};
constexpr QSize kWindow{476, 224};
// A frame as openbox draws it: a one-pixel border and a 21-pixel title bar.
constexpr QMargins kFrame{1, 22, 1, 1};

TEST(WindowPlaceTest, TheWholeWindowFrameIncludedStandsInTheMiddle) {
  struct Case {
    const char* what;
    QSize screen;
    QSize window;
    QMargins frame;
    QPoint place;
  } cases[] = {
      {.what = "no frame known",
       .screen = kScreen,
       .window = kWindow,
       .frame = {},
       .place = {274, 272}},
      {.what = "title bar and border",
       .screen = kScreen,
       .window = kWindow,
       .frame = kFrame,
       .place = {273, 261}},
      // Each half is rounded down on its own, as the program computes it.
      {.what = "odd sizes",
       .screen = {1023, 767},
       .window = {475, 223},
       .frame = {2, 3, 2, 2},
       .place = {272, 269}},
      // A window larger than the screen starts above and left of it.
      {.what = "larger than the screen",
       .screen = {400, 200},
       .window = kWindow,
       .frame = kFrame,
       .place = {-39, -23}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CentredFramePlace(c.screen, c.window, c.frame), c.place) << c.what;
}

TEST(WindowPlaceTest, CentresAgainOnlyAWindowThatIsFramedAndStillWherePlaced) {
  const QPoint unframed = CentredFramePlace(kScreen, kWindow, {});
  const QPoint framed = CentredFramePlace(kScreen, kWindow, kFrame);
  struct Case {
    const char* what;
    QMargins frame;
    QPoint standing;
    std::optional<QPoint> place;
  } cases[] = {
      {.what = "framed where placed", .frame = kFrame, .standing = unframed, .place = framed},
      {.what = "frame not known yet", .frame = {}, .standing = unframed, .place = std::nullopt},
      {.what = "moved by the user",
       .frame = kFrame,
       .standing = unframed + QPoint(40, 0),
       .place = std::nullopt},
      {.what = "placed by the window manager",
       .frame = kFrame,
       .standing = {0, 0},
       .place = std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecentredPlace(kScreen, kWindow, c.frame, unframed, c.standing), c.place) << c.what;
  // Placed where the frame centres it already: nothing to move.
  EXPECT_EQ(RecentredPlace(kScreen, kWindow, kFrame, framed, framed), std::nullopt);
}

}  // namespace
}  // namespace bakrun::platform
