#include "session/console_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bakrun::session {
namespace {

struct ScreenCase {
  const char* name;
  std::vector<std::string> pieces;  // written one after another
  std::string text;
};

TEST(ConsoleScreen, ShowsOutputAsADosBoxDoes) {
  const std::string eighty(80, 'x');
  const ScreenCase cases[] = {
      {"lines", {"one\r\ntwo\n", "three"}, "one\ntwo\nthree"},
      {"carriage return rewrites the line",
       {"Adding: A.TXT  Deflating (10%)", "\rAdding: A.TXT  Deflating (99%), done.\r\n"},
       "Adding: A.TXT  Deflating (99%), done."},
      {"shorter rewrite keeps the tail", {"abcdef\rXY"}, "XYcdef"},
      {"backspace", {"ab\bc"}, "ac"},
      {"tab", {"a\tb"}, "a       b"},
      {"wrap at the last column", {eighty + "yz"}, eighty + "\nyz"},
      {"full line then newline leaves no empty line", {eighty + "\r\nnext"}, eighty + "\nnext"},
      {"utf-8 split across writes", {"gr\xC3", "\xBC\xC3\x9F"}, "gr\xC3\xBC\xC3\x9F"},
      {"invalid bytes",
       {"a\xFF"
        "b\xC3"
        "c"},
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c"},
      {"other control characters show nothing",
       {"a\a\x01"
        "b"},
       "ab"},
  };
  for (const ScreenCase& c : cases) {
    ConsoleScreen screen;
    for (const std::string& piece : c.pieces) screen.Put(piece);
    EXPECT_EQ(screen.Text(), c.text) << c.name;
  }
}

TEST(ConsoleScreen, ScrollsUpAtTheBottom) {
  ConsoleScreen screen(80, 25);
  for (int i = 0; i < 30; ++i) screen.Put("L" + std::to_string(i) + "\r\n");
  // 30 lines and the empty line the cursor stands on: the first six scrolled away.
  EXPECT_EQ(screen.RowUtf8(0), "L6");
  EXPECT_EQ(screen.RowUtf8(23), "L29");
  EXPECT_EQ(screen.RowUtf8(24), "");
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.Rows(), 25);
}

}  // namespace
}  // namespace bakrun::session
