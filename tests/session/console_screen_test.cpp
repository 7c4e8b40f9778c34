/*
 * Feeds raw program output to a ConsoleScreen and checks the text it ends up showing. Put moves a
 * cursor over a grid of rows, so later bytes can overwrite earlier ones, and state carries over
 * from one call to the next.
 */
#include "session/console_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bakrun::session {
namespace {

struct ScreenCase {
  const char* name;
  // Cutting the output into pieces tests that state, such as half of a UTF-8 character.
  std::vector<std::string> pieces;  // written one after another
  std::string text;
};

// A full row does not wrap until another character arrives, so 80 characters and a newline leave
// no empty row. A broken UTF-8 sequence becomes one replacement character, and the letter after it
// is kept.
TEST(ConsoleScreen, ShowsOutputAsADosBoxDoes) {
  const std::string eighty(80, 'x');
  const ScreenCase cases[] = {
      {.name = "lines", .pieces = {"one\r\ntwo\n", "three"}, .text = "one\ntwo\nthree"},
      {.name = "carriage return rewrites the line",
       .pieces = {"Adding: A.TXT  Deflating (10%)", "\rAdding: A.TXT  Deflating (99%), done.\r\n"},
       .text = "Adding: A.TXT  Deflating (99%), done."},
      {.name = "shorter rewrite keeps the tail", .pieces = {"abcdef\rXY"}, .text = "XYcdef"},
      {.name = "backspace", .pieces = {"ab\bc"}, .text = "ac"},
      {.name = "tab", .pieces = {"a\tb"}, .text = "a       b"},
      {.name = "wrap at the last column", .pieces = {eighty + "yz"}, .text = eighty + "\nyz"},
      {.name = "full line then newline leaves no empty line",
       .pieces = {eighty + "\r\nnext"},
       .text = eighty + "\nnext"},
      {.name = "utf-8 split across writes",
       .pieces = {"gr\xC3", "\xBC\xC3\x9F"},
       .text = "gr\xC3\xBC\xC3\x9F"},
      {.name = "invalid bytes",
       .pieces = {"a\xFF"
                  "b\xC3"
                  "c"},
       .text = "a\xEF\xBF\xBD"
               "b\xEF\xBF\xBD"
               "c"},
      {.name = "other control characters show nothing",
       .pieces = {"a\a\x01"
                  "b"},
       .text = "ab"},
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
  // Row 0 holds L6, so row 23 holds L29.
  EXPECT_EQ(screen.RowUtf8(23), "L29");
  EXPECT_EQ(screen.RowUtf8(24), "");
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.Rows(), 25);
}

}  // namespace
}  // namespace bakrun::session
