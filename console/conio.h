// The DOS-style text console every module draws on: an 80 x 25 cell screen
// (code page 866 character + attribute), a current window, cursor and
// attribute, the keyboard as DOS delivered it, the speaker and a delay.
// Coordinates are 1-based; gotoxy is relative to the current window,
// gettext/puttext/read_cell use absolute screen coordinates.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// ---- window, cursor, attribute --------------------------------------------
void window(int left, int top, int right, int bottom);  // also homes the cursor
void gotoxy(int x, int y);   // window-relative; a position outside is ignored
int wherex();
int wherey();
void textattr(int attr);     // background * 16 + foreground, bit 7 blink
void textcolor(int fg);      // low four bits, keeps blink bit of fg (bit 7 / 128)
void textbackground(int bg); // only the low three bits are kept
int gettextattr();

enum { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };
void _setcursortype(int shape);

// ---- clearing, lines -------------------------------------------------------
void clrscr();               // clear the window with the current attribute
void clreol();
void insline();              // insert a blank line at the cursor row of the window
void delline();

// ---- output ----------------------------------------------------------------
// Attribute-aware output: current attribute, wraps and scrolls inside the
// window; CR goes to the window's first column, LF to the next row, BS one
// cell left, BEL is ignored; every other byte is written as a glyph.
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* s);
int putch(int c);
// Plain output: like cprintf but keeps the attribute bytes already in the cells.
int plain_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int plain_puts(const char* s);
int plain_putch(int c);

// ---- the cell array --------------------------------------------------------
// Save/restore a rectangle, row by row, two bytes a cell (character, attribute).
// Rectangles are clipped to the screen; the buffer layout stays row-major
// over the requested rectangle.
int gettext(int left, int top, int right, int bottom, void* dest);
int puttext(int left, int top, int right, int bottom, const void* source);
// Direct write of a character-attribute word (low byte character) at
// offset 2 * (80 * row + column), row and column from 0; segment is ignored
// but kept for the callers' sake (0xB800). Offsets past the screen are dropped.
void poke(int segment, int offset, uint16_t value);
struct Cell {
  uint8_t ch;
  uint8_t attr;
};
Cell read_cell(int x, int y);  // absolute; outside the screen gives {0, 0}
namespace console {
// A screen rectangle saved when made and put back by restore(): explicitly,
// not on destruction, so a test whose key script ends inside a dialog still
// sees the dialog.
class SavedRect {
 public:
  SavedRect(int left, int top, int right, int bottom);
  void restore() const;

 private:
  int left_, top_, right_, bottom_;
  std::vector<char> cells_;
};
}  // namespace console

// ---- keyboard, speaker, time -----------------------------------------------
int getch();                  // waits; an extended key gives 0, then its scan code
namespace console {
void wait_key();              // waits for a key and takes it whole
namespace detail {
extern int kbhit_countdown;
}
// kbhit asks the backend only once in a while; a loop that counts its own
// instructions reads and sets how many calls are left before it asks.
inline int kbhit_countdown() { return detail::kbhit_countdown; }
inline void set_kbhit_countdown(int calls) { detail::kbhit_countdown = calls; }
// Asks the backend now, whatever the countdown, and sets it anew.
int kbhit_now();
// As kbhit_now, for a loop that must never be suspended (the simulator's
// inner loop, which the browser build keeps free of its instrumentation):
// the backend answers from the keys it holds and gives the browser its turn
// at the next kbhit_now.
int kbhit_no_yield();
}  // namespace console
// Cheap enough to call after every simulated instruction.
inline int kbhit() {
  if (--console::detail::kbhit_countdown > 0) return 0;
  return console::kbhit_now();
}
void sound(int hz);
void nosound();
void delay(int ms);

// ---- formatted console input -------------------------------------------------
// A line is read with echo at the cursor (Backspace, Enter) and parsed as
// scanf would: "%4x" -> scan_hex(4, v), "%4d" -> scan_dec(4, v),
// "%d" -> scan_dec(0, v), "%f" -> scan_float(v). False when nothing parses;
// v is then unchanged.
bool scan_hex(int width, int& v);
bool scan_dec(int width, int& v);
bool scan_float(float& v);
namespace console {
// The parsing half of the above, on a line already read.
bool parse_hex(std::string_view line, int width, int& v);
bool parse_dec(std::string_view line, int width, int& v);
bool parse_float(std::string_view line, float& v);
}
