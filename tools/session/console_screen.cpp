/*
 * Turns a stream of bytes into rows of code points, and those rows back into UTF-8 text. Put feeds
 * PutByte, which gathers a sequence in partial_ across calls and hands each finished character to
 * PutChar. PutChar moves the cursor or fills a cell, and NewLine scrolls once the cursor is on the
 * last row. Nothing here locks, so callers on several threads must take turns.
 */
#include "session/console_screen.h"

#include <algorithm>

namespace bakrun::session {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// At least one row and one column, because PutChar and NewLine index rows_ without checking.
ConsoleScreen::ConsoleScreen(int columns, int rows)
    : columns_(std::max(columns, 1)), rows_(static_cast<std::size_t>(std::max(rows, 1))) {}

void ConsoleScreen::Put(std::string_view bytes) {
  for (char b : bytes) PutByte(static_cast<unsigned char>(b));
}

void ConsoleScreen::PutByte(unsigned char byte) {
  if (continuationBytes_ > 0) {
    // E2 82 AC: partial_ goes 0x2, 0x82, 0x20AC, and only then is one character put.
    if ((byte & 0xC0) == 0x80) {
      partial_ = (partial_ << 6) | (byte & 0x3F);
      if (--continuationBytes_ == 0) PutChar(partial_);
      return;
    }
    continuationBytes_ = 0;
    PutChar(kReplacement);  // the sequence broke off; the byte stands on its own
  }
  if (byte < 0x80) {
    PutChar(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    partial_ = byte & 0x1F;
    continuationBytes_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    partial_ = byte & 0x0F;
    continuationBytes_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    partial_ = byte & 0x07;
    continuationBytes_ = 3;
  } else {
    // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence.
    PutChar(kReplacement);
  }
}

void ConsoleScreen::PutChar(char32_t c) {
  switch (c) {
    case '\n':
      return NewLine();
    case '\r':
      column_ = 0;
      return;
    case '\b':
      if (column_ > 0) column_ = std::min(column_, columns_) - 1;
      return;
    case '\t':
      // From column 3 to 8; with 80 columns, from 75 to 80, where the next character wraps.
      column_ = std::min((column_ / 8 + 1) * 8, columns_);
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) return;  // other control characters show nothing
  if (column_ >= columns_) {
    NewLine();
  }
  // Looked up after the wrap, since NewLine may shift the rows.
  std::u32string& row = rows_[static_cast<std::size_t>(row_)];
  auto at = static_cast<std::size_t>(column_);
  // Cells the cursor skipped become spaces.
  if (row.size() <= at) row.resize(at + 1, U' ');
  row[at] = c;
  ++column_;
}

void ConsoleScreen::NewLine() {
  column_ = 0;
  if (row_ + 1 < Rows()) {
    ++row_;
    return;
  }
  scrollback_.push_back(std::move(rows_.front()));
  if (scrollback_.size() > kScrollbackRows) scrollback_.pop_front();
  // Keeps counting past the cap, so a reader can tell how many rows are new.
  ++scrolledOff_;
  rows_.erase(rows_.begin());
  rows_.emplace_back();
}

std::string ConsoleScreen::RowUtf8(int index) const {
  std::string out;
  for (char32_t c : Row(index)) AppendUtf8(out, c);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ConsoleScreen::Text() const {
  // Rows of spaces count as empty; a blank screen ends at -1 and gives an empty text.
  int last = Rows() - 1;
  while (last >= 0 && RowUtf8(last).empty()) --last;
  std::string text;
  for (int i = 0; i <= last; ++i) {
    if (i > 0) text += '\n';
    text += RowUtf8(i);
  }
  return text;
}

}  // namespace bakrun::session
