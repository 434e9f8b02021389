// The CP/M runner of t8080: a CP/M program (a .COM file) on a flat 64 KB
// memory through the simulator's own 8080 executor, with the two console
// calls of the BDOS that test programs use.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "CPU8080.h"

namespace cpm {

constexpr int kTpa = 0x0100;        // where a program is loaded and starts
constexpr int kBdos = 0xFE00;       // the BDOS entry: 0005 jumps here, 0006 holds it
constexpr int kTpaBytes = kBdos - kTpa;
constexpr uint64_t kDefaultLimit = 10'000'000'000;  // instructions: a minute or so

// The flat bus: every address is memory, each instruction's bytes follow it.
struct FlatBus : i8080::NeverHandsBack {
  std::array<uint8_t, 65536> mem{};
  int pc = 0;       // the instruction's first byte
  int cursor = 0;   // its last byte fetched so far
  int target = 0;   // where a transfer went

  int bait1() {
    cursor = (cursor + 1) & 0xFFFF;
    return mem[cursor];
  }
  int osyo(int address) { return mem[address & 0xFFFF]; }
  void osyi(int address, int value) { mem[address & 0xFFFF] = static_cast<uint8_t>(value); }
  int return_address(int k) const { return (pc + k) & 0xFFFF; }
  bool transfer(int address) {
    target = address & 0xFFFF;
    return true;
  }
  // One instruction at pc, on either form of the state; afterwards pc is
  // the next one's.
  template <class State>
  i8080::Event step(State& cpu) {
    cursor = pc;
    const i8080::Event e = i8080::step(cpu, *this, mem[pc]);
    if (e == i8080::Event::Ok) pc = (cursor + 1) & 0xFFFF;
    else if (e == i8080::Event::Jumped) pc = target;
    return e;
  }
};

struct Result {
  int status = 0;           // the exit status: 0 after JMP 0000
  uint64_t instructions = 0;
  uint64_t cycles = 0;
  bool mid_line = false;    // the console output ended inside a line
};

// Runs the program's bytes loaded at 0100; the console output goes to out,
// the reason of an abnormal end to err.
Result run(const std::vector<uint8_t>& program, uint64_t limit, std::ostream& out, std::ostream& err);

// `t8080 cpm [--limit N] [--stats] FILE.COM`: the exit status.
int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cpm
