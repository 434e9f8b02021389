// The simulator's questions (WORK_DIALOGS.cpp): start address and RAM range,
// stop addresses, port views, the initial time, the display, the interrupt
// vector and the end of the program. Each asks and answers; what the answer
// does to the run is the run's (WORK.cpp).
#pragma once

#include <optional>

#include "WORK.h"

namespace simdialog {

// Addresses in program order, so that a program running past FFFF into 0000
// accepts each of its own addresses.
bool in_program(const number* numb, int imax, unsigned address);
// The first line at or after the address in program order.
int start_line(const number* numb, int imax, int address);
// Beside the start-address field: why the address is refused.
void refuse_start(const number* numb, int imax, unsigned address);
// The start-address question until an address of the program is typed:
// `address` gets it; returns its line, or -1 for Esc.
int ask_start(const number* numb, int imax, int& address);
// The RAM range questions into m.minozy and m.maxozy; false for Esc.
bool ask_ram(Machine& m);

// The four stop addresses (the F6 menu).
void ask_stops(Machine& m);
// The port question and the port's panel; returns what the panel then shows
// (undo::panel_of, or undo::kPanelGrey for a port not used).
int port_view(Machine& m, bool input);
// The initial time T into m.cycles; Esc or an empty field keeps it.
void ask_time(Machine& m);
// F9: true for the accelerated display, false for the normal one, empty for Esc.
std::optional<bool> ask_display();
// F3: the interrupt vector, or -1 when it is not four digits (after the
// message saying so).
int ask_vector();
// The end of the program: true when '+' asks for the run again.
bool ask_repeat();

}  // namespace simdialog
