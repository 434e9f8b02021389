// The simulator: its machine state and `work` (WORK.cpp, the run), T and the
// panels (WORK_PANELS.cpp). Its questions are in WORK_DIALOGS.h, the fast
// path in WORK_FAST.h, the step back in WORK_UNDO.h; the instructions
// themselves are in CPU8080.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "CPU8080.h"
#include "TEST.h"

// ---- machine state ------------------------------------------------------------
constexpr int kRamCells = 8192;  // the longest RAM range a run accepts
constexpr int kPortSlots = 40;   // a port table: count, then 19 (address, value) pairs
constexpr int kMaxPorts = 19;

// The 8080's registers, flags, SP, interrupt flag and T (in clock cycles,
// 1 cycle = 1 us) with the simulator's RAM, ports and stops.
struct Machine : i8080::Cpu {
  std::array<int, kRamCells> ozy{};  // RAM: cell k holds the byte at minozy + k
  uint16_t minozy = 0;               // first RAM address
  uint16_t maxozy = 0;               // last RAM address, included
  std::array<int, kPortSlots> out_port{};  // [0] ports in use; [2k+1] address, [2k+2] value
  std::array<int, kPortSlots> in_port{};
  std::array<int, 4> stop{-1, -1, -1, -1};  // stop addresses; -1 = none
  uint16_t numozy = 0;               // address the RAM panel last followed
  uint64_t steps = 0;                // instructions executed in this call of work (HLT not counted)

  // The byte at a RAM address, or -1 outside the RAM.
  int ram(uint16_t address) const {
    return address >= minozy && address <= maxozy ? ozy[address - minozy] & 0xFF : -1;
  }
  int pair(int high) const { return ron[high] * 256 + ron[high + 1]; }
};

// ---- T in the header (WORK_PANELS.cpp) ---------------------------------------------
// The field after "T=" (columns 65-74 of row 1), before "сек".
constexpr int kTimeWidth = 10;
// T in seconds as the field shows it, at most kTimeWidth characters: six
// decimals below 1000 s, fewer above (cut, not rounded, as a clock reads),
// whole seconds from 10^8 s, an exponent beyond 10^10 s. Returns the length.
int format_time(uint64_t cycles, char* out);
// Writes T into the field, clearing what the field held before.
void show_time(uint64_t cycles);

// The state of the last (or the running) call of work; kept after it returns
// so that callers and tests can look at registers, flags and RAM.
const Machine& sim_state();

// ---- the run ----------------------------------------------------------------
// What work returns: kNotStarted for Esc at a start question (the editor
// stays on its line), kLeftRun when F7 leaves the run, and at the end of the
// program its current line then (imax + 1 past the last line, imax after a
// transfer out of the program).
constexpr int kNotStarted = -1;
constexpr int kLeftRun = 0;
int work(number* numb, comment* text, met1* met, int cn, int mn, int imax, int i, int n, int y,
         int* par, int k);

// The instructions are CPU8080.h's; the run in WORK.cpp is the bus they run
// on (`bait1`, `osyo`, `osyi`, `addpic`, the ports).

// ---- listing and panels (WORK_PANELS.cpp) ----------------------------------------
// The listing window from line i on row y down, as far as it goes; par gets
// the line after the last shown, imax and the row after it.
void printw(number* numb, comment* text, met1* met, int mn, int cn, int i, int y, int imax, int* par,
            int a_ozy);
void registr(int SP, int* ron, int* pris);
void registrrep(int SP, int* ron, int* pris);
void printozy(int numozy, int* ozy, int minozy, int maxozy, int n);
void printozys(int numozy, int* ozy, int minozy, int maxozy, int n);
void print_porto(int* out_port, int j, int c);
int inportvv(int* in_port, int j);
// The RAM window dialog (the F6 menu's action 323): pages, scrolls and edits
// the RAM panel; numozy follows the cursor row. `storing` is told of each
// byte about to be stored, before it is.
void ram_window(int* ozy, int minozy, int maxozy, int& numozy,
                const std::function<void(unsigned address, int value)>& storing = {});
