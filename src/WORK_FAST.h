// The fast path of the automatic run: the instructions that touch only
// registers, flags and RAM, run in a tight loop over a decoded copy of the
// program. Everything else goes back to the run loop's own step.
#pragma once

#include <cstdint>

#include "WORK.h"

enum class FastEnd : uint8_t {
  Step,  // the current instruction is not executed: the run loop's step must do it
  Poll,  // an instruction was executed whose keyboard check asks the keyboard
  Stop,  // the current line holds a stop address
  Key,   // an instruction was executed after which the keyboard has a key waiting
};

// The run state the fast loop takes and hands back. The lines of the
// program are contiguous: line k holds the address base + k.
struct FastRun {
  Machine* m;
  int imax;              // last program line
  unsigned base;         // address of line 0
  int i, y;              // current line and its row, 2..24
  bool accelerated;      // yck = 1: no listing and no RAM panel during the run
  const int* stop_lines; // the four stop addresses as lines, -1 for none
  // What the next flush draws: the listing from list_top (blank when
  // list_cleared) when list_dirty; the RAM panel from panel_first (-1 blank)
  // when panel_dirty.
  int list_top;
  bool list_cleared, list_dirty;
  int panel_first;
  bool panel_dirty;
  unsigned polls;        // keyboard polls of the run; on every eighth the run loop may flush
};

// Decodes the program for fast_run; called when a run starts (the listing
// does not change while the simulator runs).
void fast_decode(const number* numb, int imax);
FastEnd fast_run(FastRun& run);

// Executes n instructions on m from line i at row y as the fast path of an
// automatic run in the normal display does, without the keyboard or the
// screen; i and y follow. For instructions the fast path has run before
// from the same state (the journal's stretches), which it runs through.
void fast_replay(Machine& m, int imax, unsigned base, int& i, int& y, uint64_t n);

#if defined(__EMSCRIPTEN__)
// Runs the fast loops briefly on a small program, so that the browser has
// them optimized before the first run (at page load).
void fast_warm_up();
#endif

// The tests compare the fast path with the plain step loop.
void set_fast_run(bool on);
bool fast_run_on();
// Instructions handed back to step so far.
uint64_t fast_hand_backs();
