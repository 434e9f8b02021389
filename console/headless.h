// The backend for tests: keys come from a script, tones and waits are
// recorded and take no time, the screen is read straight from the frame.
#pragma once

#include <string_view>
#include <vector>
#include <deque>

#include "backend.h"

namespace console {

// Thrown by getch (and by kbhit after a long idle poll) when the script is
// exhausted, so a scenario always ends.
struct ScriptEnd {};

struct Tone {
  int hz;  // 0 for a silent wait
  int ms;
  bool operator==(const Tone&) const = default;
};

class HeadlessBackend : public Backend {
 public:
  // Script building. `hidden_polls`: how many kbhit calls must pass before the
  // key is visible to kbhit (getch takes it at once regardless); use
  // kNeverVisible for keys meant only for getch, e.g. after an automatic run.
  static constexpr long kNeverVisible = -1;
  void byte(int b, long hidden_polls = 0);
  void ext(int scan_code, long hidden_polls = 0);      // 0, scan code
  void type(std::string_view utf8, long hidden_polls = 0);  // each character as its cp866 byte
  bool script_empty() const { return script_.empty(); }
  std::size_t keys_left() const { return script_.size(); }

  std::vector<Tone> tones;  // every sound()+delay() pair and every bare delay
  // kbhit calls in a row that find no key (script empty, or its next key
  // still hidden) before ScriptEnd, so a program polling forever ends too.
  long idle_poll_limit = 50'000'000;
  long presents = 0;

  int read_byte(const Frame& frame) override;
  bool key_waiting(const Frame& frame) override;
  void present(const Frame&) override { ++presents; }
  void tone(int hz) override { current_hz_ = hz; }
  void tone_off() override { current_hz_ = 0; }
  void sleep_ms(int ms, const Frame&) override { tones.push_back({current_hz_, ms}); }

 private:
  struct Item {
    int byte;
    long hidden_polls;
  };
  std::deque<Item> script_;
  int current_hz_ = 0;
  long idle_polls_ = 0;
};

}  // namespace console
