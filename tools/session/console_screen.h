#pragma once
// The text screen of the session window: a fixed grid (80 x 25 by default) that scrolls
// up at the bottom, as a DOS box does. Bytes are decoded as UTF-8 (a sequence split across
// two writes is joined); CR returns to the start of the line, so a progress line that
// rewrites itself stays one line; LF starts a new line; BS steps back; TAB goes to the
// next multiple of 8. Writing past the last column wraps before the next character, so
// an 80-character line followed by LF does not leave an empty line. Rows that scroll off
// the top are kept as a scrollback of the last kScrollbackRows rows.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace bakrun::session {

class ConsoleScreen {
 public:
  static constexpr std::size_t kScrollbackRows = 2000;

  ConsoleScreen(int columns = 80, int rows = 25);

  void Put(std::string_view bytes);

  int Columns() const { return columns_; }
  int Rows() const { return static_cast<int>(rows_.size()); }
  // A row from the top; it ends with the last cell written to it.
  const std::u32string& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  std::string RowUtf8(int index) const;
  // All rows as UTF-8, joined with '\n', without trailing empty rows.
  std::string Text() const;
  // Rows that scrolled off the top, oldest first (at most kScrollbackRows), and how many
  // rows have scrolled off in all.
  const std::deque<std::u32string>& Scrollback() const { return scrollback_; }
  std::uint64_t ScrolledOff() const { return scrolledOff_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }

 private:
  void PutByte(unsigned char byte);
  void PutChar(char32_t c);
  void NewLine();

  int columns_;
  std::vector<std::u32string> rows_;
  std::deque<std::u32string> scrollback_;
  std::uint64_t scrolledOff_ = 0;
  int row_ = 0;
  int column_ = 0;  // may equal columns_: the wrap happens at the next character
  char32_t partial_ = 0;
  int continuationBytes_ = 0;
};

}  // namespace bakrun::session
