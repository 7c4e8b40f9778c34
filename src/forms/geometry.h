#pragma once
// Places, sizes, colours and fonts as the forms state them: twips from the top left of
// the holder's client area, colours as red, green, blue from 0 to 255.

#include <string>

#include "platform/host.h"

namespace bakrun::forms {

using platform::kTwipsPerPixel;

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct Color {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Color&) const = default;
};

struct Font {
  std::string face;  // empty: the default dialog font
  double points = 0;
  bool operator==(const Font&) const = default;
};

enum class Alignment { Left, Right, Center };

enum class Border {
  None,
  FixedSingle,
  FixedDouble,  // a dialog frame: not resizable
};

}  // namespace bakrun::forms
