// What the simulator's run (WORK.cpp) and its questions (WORK_DIALOGS.cpp)
// share with its panels and messages (WORK_PANELS.cpp): colours, cell
// writers, the kept key, the texts of the frame and the messages that wait
// for a key.
#pragma once

#include "TEST.h"

namespace simscreen {

// Absolute 1-based columns and rows throughout.
constexpr int kBlack = 14;        // yellow on black: header, key line, message area
constexpr int kGrey = undir;      // yellow on light grey: panels
constexpr int kBlue = dir;        // yellow on blue: listing and values
constexpr int kBlinkWhite = 143;  // blinking white on black: warnings

void put_cell(int x, int y, int ch, int attr);
void fill(int x1, int x2, int y, int attr);
void fill_rect(int x1, int y1, int x2, int y2, int attr);
// Lower-case hexadecimal with at least `digits` digits; returns the width.
int put_hex(int x, int y, int attr, unsigned value, int digits);
// Cells read back as hexadecimal digits: -1 for a blank, 0 for another character.
int read_hex_cells(int x, int y, int n);

// Reads one key, the one a message kept first; an extended key is read
// whole, as console::key::extended of its scan code.
int read_key();
bool key_waiting();
void drop_kept_key();
// Waits until a key is pressed and keeps it for the next key read. Every
// message waits for a key of its own: the key that closed an earlier
// message is no answer to this one.
void wait_key_kept();

extern const char* const kHeader;
extern const char* const kKeyLine;

// Finds the port in a table or adds it; the element of its address, or -1
// when the table is full.
int port_slot(int* table, int port);

// A message on row 11 from x1 to x2 until a key, the cells under it put back.
void message_until_key(int x1, int x2, int attr, const char* text);
void ports_full_message();
// A read from an address in neither the RAM nor the program: the byte is FF.
void unreadable_message(unsigned address);
// A transfer of control to an address that no program line has: the run ends.
void outside_program_message(unsigned address);

}  // namespace simscreen
