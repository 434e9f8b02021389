// The conio calls over one screen and the current backend, and the formatted
// console input ("%4x", "%4d", "%d", "%f") read with echo at the cursor.
#include "conio.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "backend.h"
#include "headless.h"
#include "screen.h"

namespace console {
namespace {

// Before a backend is installed: the headless one with nothing scripted, so
// code that waits for a key ends instead of blocking.
HeadlessBackend idle;
// Never null: it points at idle or at the object given to set_backend, so every call through it
// goes unchecked.
Backend* current = &idle;
Screen screen;

}  // namespace

// The backend is borrowed, not owned. The caller keeps it alive while it is installed and calls
// this with nullptr before destroying it, as the benchmark's run_once does with its local Backend.
// The screen contents stay as they are; reset_screen is separate.
void set_backend(Backend* b) {
  if (b == nullptr) idle = HeadlessBackend{};  // its counts start afresh
  current = b ? b : &idle;
  // With 1 left, the next kbhit decrements to 0 and asks the new backend at once instead of
  // finishing a count set under the previous one.
  detail::kbhit_countdown = 1;
}
Backend& backend() { return *current; }
const Frame& frame() { return screen.frame(); }
void reset_screen() { screen.reset(); }

namespace detail {
int kbhit_countdown = 1;
}

// Reached from kbhit when the countdown runs out. With an interval of 64 and no key, the next 63
// kbhit calls return 0 without asking and the 64th comes here again.
int kbhit_now() {
  const bool waiting = current->key_waiting(screen.frame());
  // A waiting key stays visible on the next call until getch takes it.
  detail::kbhit_countdown = waiting ? 1 : current->kbhit_interval();
  return waiting ? 1 : 0;
}

// No other backend suspends; the browser's has its own (web.cpp).
#ifndef __EMSCRIPTEN__
int kbhit_no_yield() { return kbhit_now(); }
#endif

}  // namespace console

using console::screen;

// ---- window, cursor, attribute ------------------------------------------------
void window(int left, int top, int right, int bottom) { screen.set_window(left, top, right, bottom); }
void gotoxy(int x, int y) { screen.move_to(x, y); }
int wherex() { return screen.x(); }
int wherey() { return screen.y(); }
void textattr(int attr) { screen.set_attr(attr); }
void textcolor(int fg) { screen.set_foreground(fg); }
void textbackground(int bg) { screen.set_background(bg); }
int gettextattr() { return screen.attr(); }
void _setcursortype(int shape) { screen.set_cursor_shape(shape); }

// ---- clearing, lines ---------------------------------------------------------
void clrscr() { screen.clear_window(); }
void clreol() { screen.clear_to_eol(); }
void insline() { screen.insert_line(); }
void delline() { screen.delete_line(); }

// ---- output -------------------------------------------------------------------
namespace {
// Formats in two passes: the first only measures, the second writes into a string of that size, so
// output has no fixed length limit. An empty result or a formatting error gives an empty string.
std::string format(const char* fmt, va_list args) {
  va_list copy;
  // vsnprintf uses up the list it is given, so the measuring pass works on a copy and args stays
  // fresh for the second pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  // One byte more than the text, for the terminating NUL that vsnprintf writes; the resize below
  // drops it again.
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

int write_text(std::string_view s, bool keep_attr) {
  screen.write(s, keep_attr);
  return static_cast<int>(s.size());
}
}  // namespace

int cprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string s = format(fmt, args);
  va_end(args);
  return write_text(s, false);
}
int cputs(const char* s) { return s ? write_text(s, false) : 0; }
int putch(int c) {
  screen.put(static_cast<uint8_t>(c), false);
  return c & 0xFF;
}

int plain_printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string s = format(fmt, args);
  va_end(args);
  return write_text(s, true);
}
int plain_puts(const char* s) { return s ? write_text(s, true) : 0; }
int plain_putch(int c) {
  screen.put(static_cast<uint8_t>(c), true);
  return c & 0xFF;
}

// ---- the cell array -------------------------------------------------------------
int gettext(int left, int top, int right, int bottom, void* dest) {
  return screen.save(left, top, right, bottom, static_cast<uint8_t*>(dest)) ? 1 : 0;
}
int puttext(int left, int top, int right, int bottom, const void* source) {
  return screen.restore(left, top, right, bottom, static_cast<const uint8_t*>(source)) ? 1 : 0;
}
void poke(int segment, int offset, uint16_t value) { screen.poke_word(offset, value); }
Cell read_cell(int x, int y) { return screen.cell(x, y); }

// Two bytes a cell: the full 80 x 25 screen takes 4000. The max calls turn an inverted rectangle
// into an empty buffer instead of a huge size from a negative product.
console::SavedRect::SavedRect(int left, int top, int right, int bottom)
    : left_(left), top_(top), right_(right), bottom_(bottom),
      cells_(static_cast<std::size_t>(2 * std::max(right - left + 1, 0) * std::max(bottom - top + 1, 0))) {
  gettext(left_, top_, right_, bottom_, cells_.data());
}
void console::SavedRect::restore() const { puttext(left_, top_, right_, bottom_, cells_.data()); }

// ---- keyboard, speaker, time ------------------------------------------------------
int getch() { return console::backend().read_byte(screen.frame()); }
// An extended key arrives as 0 and then its scan code. The second read keeps that scan code from
// being taken for the next key.
void console::wait_key() {
  if (getch() == 0) getch();
}
void sound(int hz) { console::backend().tone(hz); }
void nosound() { console::backend().tone_off(); }
void delay(int ms) { console::backend().sleep_ms(ms, screen.frame()); }

// ---- formatted console input ---------------------------------------------------------
namespace {

// Reads a line with echo in the current attribute, no further than the
// window's right edge; extended keys and control bytes are ignored.
std::string read_line() {
  std::string line;
  for (;;) {
    const int c = getch();
    if (c == 0) {
      getch();
      continue;
    }
    if (c == '\r' || c == '\n') return line;
    if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        // Backspace only moves the cursor, so the glyph is blanked with a space and the cursor is
        // moved back over it.
        putch('\b');
        putch(' ');
        putch('\b');
      }
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;
    // Keep the echo on its row: the window's last column stays free.
    if (screen.x() >= screen.window_width()) continue;
    line += static_cast<char>(c);
    putch(c);
  }
}

}  // namespace

namespace console {

// Leading blanks don't count towards width, and parsing stops quietly at the first other
// character: with width 4, "12FFF" gives 12FF, and "0x10" gives 0. Width 0 or less means no limit.
bool parse_hex(std::string_view s, int width, int& v) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  long value = 0;
  int digits = 0;
  while (i < s.size() && (width <= 0 || digits < width) && std::isxdigit(static_cast<unsigned char>(s[i]))) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    if (value > std::numeric_limits<unsigned>::max()) value = std::numeric_limits<unsigned>::max();
    ++digits;
    ++i;
  }
  if (digits == 0) return false;
  v = static_cast<int>(static_cast<unsigned>(value));
  return true;
}

// Unlike the blanks, the sign uses up one place of width, as in scanf: with width 4, "-1234" gives
// -123. A sign without digits fails and leaves v alone.
bool parse_dec(std::string_view s, int width, int& v) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  int used = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
    ++used;
  }
  long long value = 0;
  int digits = 0;
  while (i < s.size() && (width <= 0 || used < width) && std::isdigit(static_cast<unsigned char>(s[i]))) {
    // The cap lies outside the int range in either sign, yet is small enough that the next
    // multiplication by 10 can't overflow. The clamp below then brings "99999999999" to
    // 2147483647.
    value = std::min<long long>(value * 10 + (s[i] - '0'), 1LL << 32);
    ++digits;
    ++used;
    ++i;
  }
  if (digits == 0) return false;
  if (negative) value = -value;
  value = std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  v = static_cast<int>(value);
  return true;
}

bool parse_float(std::string_view s, float& v) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  const std::size_t start = i;
  auto digit = [&](std::size_t k) { return k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])); };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and a
  // lone sign fail.
  int mantissa_digits = 0;
  while (digit(i)) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (digit(i)) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is scanned ahead with k, and i moves only once a digit is found; "2e+"
    // therefore reads as 2.
    std::size_t k = i + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (digit(k)) {
      while (digit(k)) ++k;
      i = k;
    }
  }
  // strtof needs a terminated string, which a string_view doesn't promise. Passing only the
  // scanned part also keeps out forms strtof would accept itself, such as hexadecimal: "0x10"
  // gives 0.
  const std::string number(s.substr(start, i - start));
  v = std::strtof(number.c_str(), nullptr);
  return true;
}

}  // namespace console

// The line is consumed even when parsing fails, so a caller that asks again starts on fresh input.
bool scan_hex(int width, int& v) { return console::parse_hex(read_line(), width, v); }
bool scan_dec(int width, int& v) { return console::parse_dec(read_line(), width, v); }
bool scan_float(float& v) { return console::parse_float(read_line(), v); }
