// The screen model: window, cursor, attribute and the cell operations, all
// clipped so that no coordinate reaches outside the 80 x 25 cells.
#include "screen.h"

#include <algorithm>

namespace console {

void Screen::reset() {
  frame_ = Frame{};
  left_ = top_ = 1;
  right_ = kCols;
  bottom_ = kRows;
  x_ = y_ = 1;
  attr_ = 7;
  sync_cursor();
}

// x_ and y_ count from 1 inside the window, while the frame's cursor is in screen columns and
// rows: with left_ 10, x_ 3 gives column 12. Code that changes the window or the cursor must call
// this afterwards.
void Screen::sync_cursor() {
  frame_.cursor_x = left_ + x_ - 1;
  frame_.cursor_y = top_ + y_ - 1;
}

// Edges are clipped first, so right 100 becomes 80. If nothing is left, the old window and cursor
// stay as they were.
void Screen::set_window(int left, int top, int right, int bottom) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, kCols);
  bottom = std::min(bottom, kRows);
  if (left > right || top > bottom) return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  x_ = y_ = 1;
  sync_cursor();
}

// A target outside the window is ignored, not clamped. This keeps x_ and y_ inside the window, as
// put and the line operations rely on.
void Screen::move_to(int x, int y) {
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  x_ = x;
  y_ = y;
  sync_cursor();
}

void Screen::fill_row(int row, int from, int to) {
  for (int col = from; col <= to; ++col) at(col, row) = blank();
}

void Screen::clear_window() {
  for (int row = top_; row <= bottom_; ++row) fill_row(row, left_, right_);
  x_ = y_ = 1;
  sync_cursor();
}

// Starts at the cursor's own cell and leaves the cursor where it is.
void Screen::clear_to_eol() { fill_row(top_ + y_ - 1, left_ + x_ - 1, right_); }

void Screen::insert_line() {
  const int cur = top_ + y_ - 1;
  // Copies from the bottom up, so each row is read before it is overwritten.
  for (int row = bottom_; row > cur; --row)
    for (int col = left_; col <= right_; ++col) at(col, row) = at(col, row - 1);
  fill_row(cur, left_, right_);
}

void Screen::delete_line() {
  // Copies from the top down, the reverse of insert_line, for the same reason.
  for (int row = top_ + y_ - 1; row < bottom_; ++row)
    for (int col = left_; col <= right_; ++col) at(col, row) = at(col, row + 1);
  fill_row(bottom_, left_, right_);
}

void Screen::scroll_up() {
  for (int row = top_; row < bottom_; ++row)
    for (int col = left_; col <= right_; ++col) at(col, row) = at(col, row + 1);
  fill_row(bottom_, left_, right_);
}

// x_ is left alone, so a bare '\n' moves straight down. On the bottom row the text moves up
// instead of the cursor.
void Screen::advance_row() {
  if (y_ < bottom_ - top_ + 1) {
    ++y_;
  } else {
    scroll_up();
  }
}

void Screen::put(uint8_t c, bool keep_attr) {
  switch (c) {
    case '\r': x_ = 1; break;
    case '\n': advance_row(); break;
    case '\b': if (x_ > 1) --x_; break;
    case '\a': break;
    default: {
      uint16_t& cell = at(left_ + x_ - 1, top_ + y_ - 1);
      // The attribute is the high byte and the character the low one: attribute 7 with 'A' (0x41)
      // makes 0x0741.
      const uint16_t attr = keep_attr ? (cell & 0xFF00) : static_cast<uint16_t>(attr_ << 8);
      cell = static_cast<uint16_t>(attr | c);
      // As conio does: the cursor wraps at once, and the window scrolls when
      // the last cell of its bottom row has been written.
      if (++x_ > right_ - left_ + 1) {
        x_ = 1;
        advance_row();
      }
    }
  }
  sync_cursor();
}

void Screen::write(std::string_view s, bool keep_attr) {
  for (char c : s) put(static_cast<uint8_t>(c), keep_attr);
}

// dest is laid out for the whole rectangle asked for, two bytes a cell, and must be that large.
// Cells off the screen keep their place but are not written: with left -1 and right 2, column 1
// goes to byte 4 of its row.
bool Screen::save(int left, int top, int right, int bottom, uint8_t* dest) const {
  if (left > right || top > bottom || !dest) return false;
  const long width = static_cast<long>(right) - left + 1;
  for (int row = std::max(top, 1); row <= std::min(bottom, kRows); ++row)
    for (int col = std::max(left, 1); col <= std::min(right, kCols); ++col) {
      const uint16_t cell = frame_.cells[(row - 1) * kCols + (col - 1)];
      uint8_t* p = dest + 2 * ((static_cast<long>(row) - top) * width + (static_cast<long>(col) - left));
      p[0] = static_cast<uint8_t>(cell & 0xFF);
      p[1] = static_cast<uint8_t>(cell >> 8);
    }
  return true;
}

// Reads the layout save writes, so the same coordinates must be given; parts off the screen are
// skipped.
bool Screen::restore(int left, int top, int right, int bottom, const uint8_t* source) {
  if (left > right || top > bottom || !source) return false;
  const long width = static_cast<long>(right) - left + 1;
  for (int row = std::max(top, 1); row <= std::min(bottom, kRows); ++row)
    for (int col = std::max(left, 1); col <= std::min(right, kCols); ++col) {
      const uint8_t* p = source + 2 * ((static_cast<long>(row) - top) * width + (static_cast<long>(col) - left));
      at(col, row) = static_cast<uint16_t>(p[1] << 8 | p[0]);
    }
  return true;
}

void Screen::poke_word(long offset, uint16_t value) {
  // The last offset accepted is 3998, as the word also fills the byte after it.
  if (offset < 0 || offset > 2L * kCols * kRows - 2) return;
  // Byte by byte, as video memory takes a word: an odd offset straddles cells.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  for (long k = 0; k < 2; ++k) {
    const long b = offset + k;
    uint16_t& cell = frame_.cells[b / 2];
    // Even bytes are characters, odd ones attributes: 0x4107 at offset 1 sets the first cell's
    // attribute to 7 and the second cell's character to 'A'.
    cell = b % 2 == 0 ? static_cast<uint16_t>((cell & 0xFF00) | bytes[k])
                      : static_cast<uint16_t>((cell & 0x00FF) | bytes[k] << 8);
  }
}

// Takes screen coordinates, not window ones; outside the screen the result is a zero cell.
Cell Screen::cell(int x, int y) const {
  if (x < 1 || y < 1 || x > kCols || y > kRows) return {0, 0};
  const uint16_t c = frame_.cells[(y - 1) * kCols + (x - 1)];
  return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
}

}  // namespace console
