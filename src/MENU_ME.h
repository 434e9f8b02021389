// The editor's help menu (F1), its command menu (F6) and the help pages,
// all shown from text files; also the file helpers the simulator's twin
// menu shares.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "TEST.h"

// What menu and menuw are asked for: the help menu of the instruction groups
// (result 0); the command menu (the editor's: result 320..324 for entries
// 1..5, 0 after the page of entry 6 or 7, 0 for Esc); the simulator's
// introductory page (result 0).
enum MenuRequest : int { MENU_HELP = K_F1, MENU_COMMANDS = K_F6, MENU_INTRO = 340 };
int menu(int n);

namespace helpfile {

// Largest text a help file may show: the text buffer holds it and a zero.
constexpr std::size_t kMaxText = 4095;

// Where the program's own files (help and menu texts, demonstration
// programs) are looked for after the current directory: beside the
// executable in a build tree, share/trainer8080 beside the bin/ of an
// installed program; empty when neither can be told.
const std::string& data_dir();
// Points data_dir elsewhere (the browser build, tests; empty: nowhere).
void set_data_dir(const std::string& dir);

// Clears text, then reads the file (current directory first, then
// data_dir) into it, at most kMaxText bytes and never more than
// text.size() - 1, so a zero byte always follows. False when no file opens.
bool load(const char* name, std::span<char> text);

// Writes text up to its first zero byte at the cursor of the current window
// with attribute-aware output: bytes are data, never a format.
void show(std::span<const char> text);

// A menu's first entry is on this row, the F1 entry; the next rows are F2...
constexpr int kFirstMenuRow = 9;

// Keys of a menu whose marker stands on row y: the scan code of an
// extended key, Enter as the F-key of that row, kEsc for Esc and kOther for
// every other ordinary key.
constexpr int kEsc = -1;
constexpr int kOther = -2;
int read_key(int y);

// The marker of a menu: columns 51-53 of row y, black when on, light grey
// when off; the cursor stays hidden.
void marker(int y, bool on);

// Down or Up on the marker: the next or previous row from kFirstMenuRow to last,
// wrapping at both ends. Returns the new row.
int move_marker(int y, int key, int last);

// Reads keys, moving the marker on Up and Down between kFirstMenuRow and last_row,
// until an F-key from F1 to last_fkey (Enter counts as its row's) or Esc.
// Returns that scan code or kEsc; y follows the marker.
int choose(int& y, int last_row, int last_fkey);

// Clears the menu area columns 47-right, rows 6-clear_bottom to light grey
// and shows the menu file in the window 47-right, 6-25; when it cannot be
// opened, failure is written there instead and the menu goes on without text.
void open_menu(int right, int clear_bottom, const char* name, const char* failure,
               std::span<char> text);

// A help page: saves columns 3-78, rows 3-23 in cells, clears them to light
// grey, shows the file in the window 3-80, 3-25, waits for a key, restores
// the area and sets the solid cursor. A file that cannot be opened leaves
// the page empty. cells needs 3192 bytes.
void page(const char* name, std::span<char> text, std::span<char> cells);
// The same page with a text given, zero-terminated.
void text_page(std::span<const char> text, std::span<char> cells);
// Pages shown one after the other: under each but the last, row 24 says how
// to go on (any key; Esc leaves). cells needs 3344 bytes.
void pages(std::span<const char* const> names, std::span<char> text, std::span<char> cells);

// The remarks of a demonstration (code page 866, CR LF lines): at most this
// many lines of this many characters, shown on a page under a heading.
constexpr int kRemarkLines = 17;
constexpr std::size_t kRemarkColumns = 76;

}  // namespace helpfile
