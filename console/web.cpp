// The browser backend: the page (web/page.js, reached through
// web/library.js) draws the frame and queues the keys; waiting for a key,
// sleeping and the periodic yield of a running program are Asyncify
// suspensions, during which the browser handles events and paints. The
// simulator's inner loop asks for keys through kbhit_no_yield, which calls
// nothing that can suspend, so that Asyncify leaves the loop as compiled;
// the loop comes back to its caller often, and the caller's kbhit yields.
#include "web.h"

#include <emscripten.h>

#include <cstdint>
#include <deque>

#include "backend.h"
#include "conio.h"
#include "cp866.h"

// The page's side, in web/library.js.
extern "C" {
void web_init(const char32_t* glyphs);  // the 256 glyphs of code page 866
void web_present(const uint16_t* cells, int cursor_x, int cursor_y, int cursor_shape);
void web_tone(int hz);  // 0 silences
int web_take_key();     // the next queued key as a Unicode code point, -1 when none
// Suspends for ms (ms < 0: for good) or, with wake_on_key, until a key comes.
void web_wait(int ms, int wake_on_key);
void web_yield();       // suspends until the browser has had its turn
}

namespace console {
namespace {

// A run gives the browser its turn this often, so that a key reaches it
// well within 50 ms. A turn after a present that changed cells costs the
// browser a frame (a few ms), a turn without one about a millisecond, so a
// run presents less often than it yields.
constexpr double kYieldEveryMs = 25;
constexpr double kPresentEveryMs = 100;  // frame rate while running
// No key arrives between two yields, so the run loop reads the clock only
// every eight polls of this many instructions (a fraction of a millisecond
// in the fast run, a few in the plain step): the fast run hands back to
// the run loop at each, and at a quarter of this it spent a tenth of its
// time there.
constexpr int kKbhitInterval = 8192;  // kbhit calls between clock checks

bool keys_held = false;  // the backend holds keys the program has not read

class WebBackend : public Backend {
 public:
  int read_byte(const Frame& frame) override {
    take_keys();
    while (keys_.empty()) {
      present(frame);
      web_wait(-1, 1);
      take_keys();
    }
    const int b = keys_.front();
    keys_.pop_front();
    keys_held = !keys_.empty();
    return b;
  }

  bool key_waiting(const Frame& frame) override {
    const double now = emscripten_get_now();
    if (now - last_present_ >= kPresentEveryMs) present(frame);
    if (keys_.empty() && now - last_yield_ >= kYieldEveryMs) {
      web_yield();
      last_yield_ = emscripten_get_now();
      take_keys();
    }
    return !keys_.empty();
  }

  int kbhit_interval() const override { return kKbhitInterval; }

  void present(const Frame& frame) override {
    last_present_ = emscripten_get_now();
    web_present(frame.cells.data(), frame.cursor_x, frame.cursor_y, frame.cursor_shape);
  }

  void tone(int hz) override { web_tone(hz > 0 ? hz : 0); }
  void tone_off() override { web_tone(0); }

  // Keys typed meanwhile stay queued for the reads that follow.
  void sleep_ms(int ms, const Frame& frame) override {
    present(frame);
    if (ms > 0) web_wait(ms, 0);
    last_yield_ = emscripten_get_now();
    take_keys();
  }

 private:
  // The page queues code points: an extended key as 0 and its scan code,
  // text as its characters; those outside code page 866 are dropped, and
  // so are those drawn at a control byte (a typed ← is no Esc).
  void take_keys() {
    for (int u = web_take_key(); u >= 0; u = web_take_key()) {
      const int b = unicode_to_cp866(static_cast<char32_t>(u));
      if (b >= 0 && (u < 0x80 || (b >= 0x20 && b != 0x7F))) keys_.push_back(b);
    }
    keys_held = !keys_.empty();
  }

  std::deque<int> keys_;
  double last_present_ = 0;
  double last_yield_ = 0;
};

}  // namespace

// No event reaches the page while the program runs, so the keys already
// taken are all there are.
int kbhit_no_yield() {
  detail::kbhit_countdown = keys_held ? 1 : kKbhitInterval;
  return keys_held ? 1 : 0;
}

void install_browser_backend() {
  static WebBackend web;
  web_init(kCp866.data());
  set_backend(&web);
}

int run_in_browser(int (*body)()) {
  install_browser_backend();
  for (;;) {
    body();
    reset_screen();
    _setcursortype(_NOCURSOR);
    gotoxy(1, 12);
    cputs("              Работа закончена. Нажмите пробел, чтобы начать снова."_cp);
    while (getch() != ' ') {
    }
    reset_screen();
    _setcursortype(_NORMALCURSOR);
  }
}

}  // namespace console
