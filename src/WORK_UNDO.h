// The simulator's journal: what every step changed, so that F4 can take
// steps back and the history view can show the last instructions.
//
// Each record holds the state before one change: registers, flags, SP, the
// interrupt flag, T, the current line and row and what the port panel
// shows; the old values of the RAM and port cells written follow in a log
// of their own. An automatic run records one record for each stretch of
// the fast path and no more than the RAM it writes; a step back into such a
// stretch executes it again from its start, silently, up to the instruction
// wanted. Both rings have a fixed size (kRecords, kLogCells).
#pragma once

#include <cstdint>

#include "WORK.h"

namespace undo {

constexpr int kRecords = 16384;    // records kept; each covers one change or one stretch of a run
constexpr int kLogCells = 65536;   // old values of written cells kept
constexpr int kHistoryRows = 2048; // rows the history view shows at most
constexpr uint32_t kStretch = 4096; // a stretch of the run goes on in its record up to this many instructions

enum class Kind : uint8_t {
  Step,       // one instruction stepped (F2, or one the run loop's own step executed)
  Run,        // instructions of the automatic run's fast path, `count` of them
  Interrupt,  // an interrupt taken (F3)
  Registers,  // the register editor
  Ram,        // one byte stored in the RAM window
};

// What the port panel shows: nothing yet (blue, as at the start), its grey
// empty panel, or a port: 64 x table (0 output, 1 input) + the element of
// its address.
constexpr int kPanelNone = -1;
constexpr int kPanelGrey = -2;
constexpr int panel_of(bool input, int element) { return (input ? 64 : 0) + element; }

// The place of the run with a record: current line, its row, the port panel.
struct Place {
  int line = 0;
  int row = 2;
  int port_panel = kPanelNone;
};

// A new machine (the start of `work`, or a new RAM range): nothing to take back.
void clear();

// One record of the state before a change of the given kind.
void record(Kind kind, const Machine& m, const Place& place);
// The last record again, when the change it announced changed nothing.
void drop_if_unchanged(const Machine& m);

// A stretch of the fast path begins and ends; `executed` instructions ran.
// `continues`: nothing happened since the last stretch ended but a look at
// the keyboard, so its record may go on.
void run_begins(const Machine& m, const Place& place, bool continues);
void run_ends(uint64_t executed);

// The old value of a cell about to be written: a RAM address, or element
// `element` of a port table. Every write of a step is logged; the fast path
// logs RAM cell k only at its first write in a record (a cell marked with
// the record's generation is logged already), which is all it takes to put
// the stretch's start back.
namespace detail {
extern uint32_t g_cells[kLogCells];    // the log's ring: address << 8 | old value
extern uint32_t g_logged;              // cells logged so far; the ring position
extern uint32_t g_marks[kRamCells];    // by RAM cell: the generation in which the fast path logged it
extern uint32_t g_generation;          // the newest record's; a new record takes a new one
}  // namespace detail
inline void ram_written(unsigned address, int old) {
  detail::g_cells[detail::g_logged++ & (kLogCells - 1)] = (address & 0xFFFF) << 8 | (old & 0xFF);
}
inline void fast_written(unsigned k, unsigned address, int old) {
  if (detail::g_marks[k] == detail::g_generation) return;
  detail::g_marks[k] = detail::g_generation;
  ram_written(address, old);
}
void port_written(bool input, int element, int old);

// What a step back changed on the screen's behalf.
struct TakenBack {
  Kind kind;
  int first_address = -1;  // the first RAM cell it put back, -1 none
};

// Takes back the newest change: m and place become what they were before it.
// False when nothing is left to take back.
bool take_back(Machine& m, Place& place, const number* numb, int imax, TakenBack& what);

// The history, oldest first: one row of text (code page 866, 80 columns at
// most) per instruction or change, rebuilt from the journal. Returns the
// number of rows, at most kHistoryRows.
int history(const Machine& m, const number* numb, int imax, char (*rows)[81]);

// The history view over the whole screen: the newest row at the bottom,
// arrows and PgUp/PgDn scroll, Esc puts the screen back as it was. False,
// with nothing shown, when there is no history.
bool history_view(const Machine& m, const number* numb, int imax);

}  // namespace undo
