// What the console needs from a device: keys, presenting the cell screen,
// tones and waits. The terminal backend drives ncursesw; the headless backend
// serves the tests.
#pragma once

#include <array>
#include <cstdint>

namespace console {

constexpr int kCols = 80;
constexpr int kRows = 25;

// The state the console presents: cells, cursor and cursor shape.
struct Frame {
  std::array<uint16_t, kCols * kRows> cells{};  // low byte character, high byte attribute
  int cursor_x = 1;       // absolute, 1-based
  int cursor_y = 1;
  int cursor_shape = 2;   // _NOCURSOR, _SOLIDCURSOR, _NORMALCURSOR
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int read_byte(const Frame& frame) = 0;  // waits; presents first
  virtual bool key_waiting(const Frame& frame) = 0;
  virtual int kbhit_interval() const { return 1; }  // kbhit calls between polls
  virtual void present(const Frame& frame) = 0;
  virtual void tone(int hz) = 0;
  virtual void tone_off() = 0;
  virtual void sleep_ms(int ms, const Frame& frame) = 0;
};

void set_backend(Backend* backend);  // nullptr: the headless one, nothing scripted
Backend& backend();
const Frame& frame();                // the current screen
void reset_screen();                 // all cells 0, window full screen, attr 7

}  // namespace console
