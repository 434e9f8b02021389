// The simulator's journal: what every step changed, so that F4 can take
// steps back and the history view can show the last instructions.
//
// Each record holds the state before one change: registers, flags, SP, the
// interrupt flag, T, the current line and row and what the port panel
// shows; the RAM and port cells a step writes follow in a log of their own,
// each with its old and its new value. The automatic run's fast path writes
// nothing into the journal but one record for each stretch of it; a copy of
// the RAM and the ports is kept now and then (every kSnapshotEvery
// instructions or kSnapshotRecords records), and the RAM before a stretch is rebuilt from the copy
// before it: the steps after the copy put their new values in again, the
// stretches after it are executed again, silently. A step back into a
// stretch then executes it again from its start up to the instruction
// wanted. Everything has a fixed size (kRecords, kLogCells, kSnapshots).
#pragma once

#include <cstdint>

#include "WORK.h"

namespace undo {

constexpr int kRecords = 16384;    // records kept; each covers one change or one stretch of a run
constexpr int kLogCells = 65536;   // cells written by steps kept, with old and new values
constexpr int kSnapshots = 3;      // copies of the RAM and the ports kept
constexpr uint64_t kSnapshotEvery = 262144;  // instructions between two copies at most
constexpr uint32_t kSnapshotRecords = 5000;  // and records: the oldest copy is 10,000 records back or more
static_assert((kSnapshots - 1) * kSnapshotRecords >= 10000 && kSnapshots * kSnapshotRecords <= kRecords);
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

// A cell about to be written by a step, the register editor or the RAM
// window: a RAM address, or element `element` of a port table.
void ram_written(unsigned address, int old, int value);
void port_written(bool input, int element, int old, int value);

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
