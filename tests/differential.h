// Runs one program through the simulator twice, once with the automatic
// run's fast path and once with the plain step loop, and lists every
// difference a user could see or the program keeps. Used by the test suite
// (short cases) and by the bench (the long workloads).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "WORK.h"
#include "WORK_FAST.h"
#include "conio.h"
#include "headless.h"
#include "keys.h"

namespace differential {

// The scripted keyboard, asked as often as the caller chooses (the terminal
// asks the clock every 1024 kbhit calls; the tests poll more often).
class Backend : public console::HeadlessBackend {
 public:
  explicit Backend(int interval) : interval_(interval) {}
  int kbhit_interval() const override { return interval_; }

 private:
  int interval_;
};

struct Case {
  std::string name;
  std::vector<int> bytes;    // the program, one byte a line
  unsigned base = 0x0100;    // address of its first line
  int kbhit_interval = 64;
  long idle_polls = 20'000;  // polls without a key before the run is cut off
  int k = 0;                 // work's k: 22 for the demonstration start
  std::function<void(console::HeadlessBackend&)> script;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Outcome {
  bool returned = false;
  int result = 0;
  int par[7] = {};
  Machine m;
  console::Frame frame;
  std::size_t keys_left = 0;
  std::vector<console::Tone> tones;
};

inline void load(const Case& c) {
  std::memset(numb, 0, sizeof numb);
  std::memset(::text, 0, sizeof ::text);
  std::memset(met, 0, sizeof met);
  std::memset(buf, 0, sizeof buf);
  std::memset(buf_t, 0, sizeof buf_t);
  std::memset(buf3, 0, sizeof buf3);
  for (std::size_t k = 0; k < c.bytes.size() && k < static_cast<std::size_t>(kLines); ++k) {
    numb[k].number = static_cast<uint16_t>(c.base + k);
    numb[k].mcod = static_cast<uint16_t>(c.bytes[k] & 0xFF);
  }
}

inline Outcome run(const Case& c, bool fast) {
  if (c.bytes.empty() || c.bytes.size() > static_cast<std::size_t>(kLines)) std::abort();  // the store's lines
  load(c);
  Backend backend(c.kbhit_interval);
  backend.idle_poll_limit = c.idle_polls;
  if (c.script) c.script(backend);
  console::reset_screen();
  console::set_backend(&backend);
  set_fast_run(fast);
  Outcome o;
  try {
    o.result = work(numb, ::text, met, 0, 0, static_cast<int>(c.bytes.size()) - 1, 0, 317, 2, o.par, c.k);
    o.returned = true;
  } catch (const console::ScriptEnd&) {
  }
  set_fast_run(true);
  o.m = sim_state();
  o.frame = console::frame();
  o.keys_left = backend.keys_left();
  o.tones = backend.tones;
  console::set_backend(nullptr);
  return o;
}

// Every difference between the two outcomes, one a line; empty when none.
inline std::string differences(const Outcome& a, const Outcome& b) {
  std::string out;
  char line[160];
  auto note = [&](const char* what, long long x, long long y) {
    if (x == y) return;
    std::snprintf(line, sizeof line, "%s: fast %lld, plain %lld\n", what, x, y);
    out += line;
  };
  note("returned", a.returned, b.returned);
  note("result", a.result, b.result);
  for (int k = 0; k < 7; ++k) note(("par[" + std::to_string(k) + "]").c_str(), a.par[k], b.par[k]);
  static const char* const kRegs[8] = {"B", "C", "D", "E", "H", "L", "ron[6]", "A"};
  for (int k = 0; k < 8; ++k) note(kRegs[k], a.m.ron[k], b.m.ron[k]);
  static const char* const kFlags[6] = {"Z", "M", "C", "AC", "P", "pris[5]"};
  for (int k = 0; k < 6; ++k) note(kFlags[k], a.m.pris[k], b.m.pris[k]);
  note("SP", a.m.SP, b.m.SP);
  note("inta", a.m.inta, b.m.inta);
  note("T (cycles)", static_cast<long long>(a.m.cycles), static_cast<long long>(b.m.cycles));
  note("steps", static_cast<long long>(a.m.steps), static_cast<long long>(b.m.steps));
  note("numozy", a.m.numozy, b.m.numozy);
  note("minozy", a.m.minozy, b.m.minozy);
  note("maxozy", a.m.maxozy, b.m.maxozy);
  for (int k = 0; k < kRamCells; ++k)
    if (a.m.ozy[k] != b.m.ozy[k]) {
      note(("RAM cell " + std::to_string(k)).c_str(), a.m.ozy[k], b.m.ozy[k]);
      break;
    }
  for (int k = 0; k < kPortSlots; ++k) {
    note(("out_port[" + std::to_string(k) + "]").c_str(), a.m.out_port[k], b.m.out_port[k]);
    note(("in_port[" + std::to_string(k) + "]").c_str(), a.m.in_port[k], b.m.in_port[k]);
  }
  for (int k = 0; k < 4; ++k) note(("stop[" + std::to_string(k) + "]").c_str(), a.m.stop[k], b.m.stop[k]);
  note("keys left", static_cast<long long>(a.keys_left), static_cast<long long>(b.keys_left));
  note("tones", static_cast<long long>(a.tones.size()), static_cast<long long>(b.tones.size()));
  if (a.tones.size() == b.tones.size() && a.tones != b.tones) out += "tones differ\n";
  // A run cut off by the end of its script has not drawn its last state.
  if (a.returned && b.returned) {
    for (int k = 0; k < console::kCols * console::kRows; ++k)
      if (a.frame.cells[k] != b.frame.cells[k]) {
        std::snprintf(line, sizeof line, "screen cell column %d row %d: fast %04x, plain %04x\n",
                      k % console::kCols + 1, k / console::kCols + 1, a.frame.cells[k], b.frame.cells[k]);
        out += line;
        break;
      }
    note("cursor column", a.frame.cursor_x, b.frame.cursor_x);
    note("cursor row", a.frame.cursor_y, b.frame.cursor_y);
    note("cursor shape", a.frame.cursor_shape, b.frame.cursor_shape);
  }
  return out;
}

// Both runs of a case; the differences, empty when the two agree.
inline std::string compare(const Case& c, Outcome* fast_outcome = nullptr) {
  const Outcome fast = run(c, true);
  const Outcome plain = run(c, false);
  if (fast_outcome) *fast_outcome = fast;
  return differences(fast, plain);
}

// Script pieces: the introductory page, then the start address and the RAM
// range, each four hex digits.
inline void start(console::HeadlessBackend& b, const char* address, const char* ram_first, const char* ram_last) {
  b.byte(' ');
  b.type(address);
  b.type(ram_first);
  b.type(ram_last);
}
inline void accelerated(console::HeadlessBackend& b) {
  b.ext(console::scan::F9);
  b.byte('+');
}
// Up to four stop addresses through the F6 menu.
inline void stops(console::HeadlessBackend& b, const std::vector<const char*>& addresses) {
  b.ext(console::scan::F6);
  b.ext(console::scan::F1);
  for (const char* a : addresses) b.type(a);
  for (std::size_t k = addresses.size(); k < 4; ++k) b.byte(13);
}
// Leaves the simulator once everything before has been read; a run still
// going on sees the letter after `polls` keyboard polls and stops.
inline void leave(console::HeadlessBackend& b, long polls = console::HeadlessBackend::kNeverVisible) {
  b.byte('q', polls);
  b.ext(console::scan::F7, console::HeadlessBackend::kNeverVisible);
}

// Programs of random instructions from 0000 (so that RST lands in them),
// from a fixed generator start: ports,
// calls, returns, PCHL, the stack and memory through M partly outside the
// small RAM, jumps into the program and out of it.
inline Case random_case(std::mt19937& g, int n) {
  auto pick = [&](int below) { return static_cast<int>(g() % static_cast<unsigned>(below)); };
  const int length = 40 + pick(80);
  std::vector<int> p = {0x31, 0x30, 0x20, 0x21, 0x10, 0x20};  // LXI SP,2030; LXI H,2010
  auto address_in_program = [&] { return pick(length + 4); };
  auto ram_address = [&] { return 0x2000 + pick(0x50); };  // past 203F: refused
  while (static_cast<int>(p.size()) < length) {
    const int kind = pick(20);
    if (kind < 6) {
      p.push_back(pick(256));  // any byte, HLT and unknown codes included
    } else if (kind < 8) {     // conditional or plain jump, call
      static constexpr int kCodes[] = {0xC3, 0xCD, 0xC2, 0xCA, 0xD2, 0xDA, 0xE4, 0xFC, 0xC4, 0xCC};
      const int target = pick(10) == 0 ? pick(0x10000) : address_in_program();
      p.insert(p.end(), {kCodes[pick(10)], target & 0xFF, target >> 8});
    } else if (kind < 9) {
      static constexpr int kCodes[] = {0xC9, 0xC0, 0xC8, 0xD0, 0xD8, 0xC7, 0xCF, 0xFF};
      p.push_back(kCodes[pick(8)]);  // returns, RST
      if (pick(3) == 0) {            // PCHL into the program
        const int target = address_in_program();
        p.insert(p.end(), {0x21, target & 0xFF, target >> 8, 0xE9});
      }
    } else if (kind < 11) {          // memory through HL, direct and the stack
      const int a = ram_address();
      static constexpr int kCodes[] = {0x32, 0x3A, 0x22, 0x2A, 0x21, 0x01, 0x11, 0x31};
      p.insert(p.end(), {kCodes[pick(8)], a & 0xFF, a >> 8});
    } else if (kind < 12) {
      p.insert(p.end(), {pick(2) ? 0xD3 : 0xDB, pick(24)});  // OUT, IN
    } else if (kind < 15) {
      static constexpr int kCodes[] = {0x77, 0x7E, 0x34, 0x35, 0x86, 0xBE, 0xE3, 0xC5, 0xF5, 0xC1, 0xF1, 0x02, 0x1A};
      p.push_back(kCodes[pick(13)]);
    } else {
      p.push_back(0x40 + pick(0x80));  // MOV and arithmetic with registers
      if (p.back() == 0x76) p.back() = 0x3C;
    }
  }
  p.resize(length);
  p.insert(p.end(), {0xC3, 0x06, 0x00});  // JMP 0006: round again
  Case c;
  c.name = "Random" + std::to_string(n);
  c.bytes = p;
  c.base = 0;
  c.kbhit_interval = n % 3 == 0 ? 1 : 64;
  c.idle_polls = c.kbhit_interval == 1 ? 20'000 : 400;
  const bool accel = n % 2 == 0;
  const bool with_stops = n % 5 == 1;
  const long key_at = 1 + pick(300);
  c.script = [=](console::HeadlessBackend& b) {
    start(b, "0000", "2000", "203f");
    if (with_stops) stops(b, {"0010", "0020"});
    if (accel) accelerated(b);
    b.ext(console::scan::F5);
    // Extended keys close messages and are dropped by the run; a letter
    // stops it, F5 goes on; Enter ends an input dialog or stops the run;
    // '+' stops it or repeats the program at its end.
    for (int k = 0; k < 16; ++k) {
      b.ext(console::scan::F5, 1 + k * 7 % 40);
      if (k % 4 == 1) b.byte('x', key_at);
      if (k % 4 == 1) b.ext(console::scan::F5, console::HeadlessBackend::kNeverVisible);
      if (k % 5 == 2) b.byte(13, 20);
      if (k == 9) b.byte('+', 50);
    }
    leave(b, 250);
  };
  return c;
}

}  // namespace differential
