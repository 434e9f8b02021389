// The pure screen model behind the conio calls: 80 x 25 cells of (code page
// 866 byte, attribute), the current window, the window-relative cursor, the
// current attribute and the cursor shape. It never touches a device; the
// backend presents its frame.
#pragma once

#include <cstdint>
#include <string_view>

#include "backend.h"
#include "conio.h"

namespace console {

class Screen {
 public:
  Screen() { reset(); }
  void reset();  // all cells 0, full-screen window, attribute 7, cursor home

  void set_window(int left, int top, int right, int bottom);
  void move_to(int x, int y);  // window-relative; outside the window ignored
  int x() const { return x_; }
  int y() const { return y_; }
  int window_width() const { return right_ - left_ + 1; }
  void set_attr(int attr) { attr_ = static_cast<uint8_t>(attr); }
  void set_foreground(int fg) { attr_ = static_cast<uint8_t>((attr_ & 0x70) | (fg & 0x8F)); }
  void set_background(int bg) { attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((bg & 7) << 4)); }
  int attr() const { return attr_; }
  void set_cursor_shape(int shape) { frame_.cursor_shape = shape; }

  void clear_window();
  void clear_to_eol();
  void insert_line();
  void delete_line();

  // One byte of formatted output; keep_attr leaves the cell's attribute.
  void put(uint8_t c, bool keep_attr);
  void write(std::string_view s, bool keep_attr);

  bool save(int left, int top, int right, int bottom, uint8_t* dest) const;
  bool restore(int left, int top, int right, int bottom, const uint8_t* source);
  void poke_word(long offset, uint16_t value);
  Cell cell(int x, int y) const;  // absolute; outside gives {0, 0}

  const Frame& frame() const { return frame_; }

 private:
  uint16_t& at(int col, int row) { return frame_.cells[(row - 1) * kCols + (col - 1)]; }
  uint16_t blank() const { return static_cast<uint16_t>(attr_ << 8 | ' '); }
  void fill_row(int row, int from, int to);
  void scroll_up();
  void advance_row();
  void sync_cursor();

  Frame frame_;
  int left_ = 1, top_ = 1, right_ = kCols, bottom_ = kRows;  // window, absolute, inclusive
  int x_ = 1, y_ = 1;  // cursor, window-relative
  uint8_t attr_ = 7;
};

}  // namespace console
