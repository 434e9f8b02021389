// The editor module: the program store, the console and keyboard primitives,
// the listing view, the start screen, the editor loop and line entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keys.h"

// ---- program store ---------------------------------------------------------
struct number {        // one line of the listing = one byte of the program
  int16_t metka;       // index of the line's label entry in met; 0 = none
  uint16_t number;     // 8080 address of the byte
  uint16_t mcod;       // high byte: instruction table row; low byte: the code byte
  int16_t ncomment;    // index of the line's comment record in text; 0 = none
};
struct comment {       // a comment: up to 24 characters and NUL
  char comm[25];
};
struct met1 {          // a label entry
  uint16_t nmet;       // address of the labelled line
  char vmetka[7];      // up to 6 7-bit characters without blanks, NUL-terminated
};
using number2 = number;   // block buffer records: same layout, other meanings
using comment2 = comment;
using met3 = met1;

constexpr int kLines = 8191;        // numb: lines 0..8190
constexpr int kComments = 2500;     // text
constexpr int kLabels = 200;        // met
constexpr int kBlockLines = 1024;   // numb2
constexpr int kBlockComments = 250; // text2
constexpr int kBlockLabels = 50;    // met2
constexpr int maxi = 8190;          // last line slot

extern number numb[kLines];
extern comment text[kComments];
extern met1 met[kLabels];
extern number2 numb2[kBlockLines];
extern comment2 text2[kBlockComments];
extern met3 met2[kBlockLabels];

// The remarks of the demonstration program in the store (code page 866,
// CR LF lines), as its open read them beside its file: shown before its run
// and printed at the head of its listing. Empty for any other program;
// clr_st empties them.
extern std::string program_remarks;

// ---- screen constants and the module's buffers ------------------------------
constexpr int kLightGrey = 7;  // the colour, as textbackground takes it
constexpr int kYellow = 14;
constexpr int dir = 30;        // listing: yellow on blue
constexpr int undir = kLightGrey * 16 + kYellow;  // active field, bars, boxes, panels: yellow on light grey
constexpr int a_ozy = 0xB800;  // video segment for poke

extern char buf[32];       // target of hexadecimal field input
extern char buf_t[32];     // text buffer: typed text / a field read back
extern char buf3[12];      // one screen cell read back: character, attribute
extern char bufw3un[62];   // image of an empty highlighted mnemonic field (31 cells)
extern char bufw3d[62];    // image of an empty normal mnemonic field

// ---- key and command codes (returned by vvod) ------------------------------
enum : int {
  K_DONE = 0, K_ENTER = console::key::Enter, K_ESC = console::key::Esc,
  K_RIGHT = 301, K_LEFT = 302, K_UP = 303, K_DOWN = 304, K_EMPTY_ENTER = 305,
  K_PGDN = 306, K_PGUP = 307,
  K_F1 = 310, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10,
  C_SAVE = 320, C_OPEN = 321, C_SEARCH = 322, C_MENU4 = 323, C_MENU5 = 324, C_MENU7 = 325,
  // The block keys: vvod gives an Alt key as its scan code.
  K_ALT_W = console::scan::AltW, K_ALT_R = console::scan::AltR, K_ALT_P = console::scan::AltP,
  K_ALT_K = console::scan::AltK, K_ALT_C = console::scan::AltC, K_ALT_N = console::scan::AltN,
};
// The command code of an extended key: F1..F10 give K_F1..K_F10, the two
// scan codes after F10 C_SAVE and C_OPEN; 0 for any other.
constexpr int kLastCommandScan = console::scan::F1 + (C_OPEN - K_F1);
constexpr int command_of_scan(int scan_code) {
  return scan_code >= console::scan::F1 && scan_code <= kLastCommandScan ? scan_code - console::scan::F1 + K_F1 : 0;
}

// ---- modes and exchange slots ------------------------------------------------
// The file routines' modes (wrrd, wrrd1) and work's start mode: save or write,
// open or read the user's own programs, open a demonstration (whose run the
// simulator then starts itself).
enum FileMode : int { M_SAVE = 2, M_OWN = 11, M_DEMO = 22 };

// The slots of the exchange block par, by the exchange that fills them.
enum ParSlot : int {
  // the editor's cursor, handed to find and the simulator and back
  P_LINE = 0, P_LAST = 2, P_ROW = 3,
  // find: the line of the code found (the last line when asked for a line),
  // the line the dialog found, the row the found line shows on
  P_FOUND = 1, P_FOUND_LINE = 3, P_FOUND_ROW = 4,
  // a file read: its last line and its last comment and label records
  P_FILE_LAST = 1, P_FILE_COMMENTS = 2, P_FILE_LABELS = 3,
  // after a run: the stack pointer, the run's time
  P_SP = 4, P_TIME = 6,
};

// ---- store operations -------------------------------------------------------
void clr_st(number* numb, comment* text, met1* met);
int clean(int i, int a);

// ---- primitives -------------------------------------------------------------
int vvod(int k, int a, char* buf);
void soun_d(int a);
// Bytes written straight into cells from column x up to the screen's right
// edge: every byte shows as its glyph. attr < 0 keeps the cells' attributes.
void put_text(int x, int y, std::string_view s, int attr);
void clear(char* buf_t);
// A field read back from the screen into out (32 bytes), the editor's text
// buffer unless told.
void read_text(int a, int x, int y, char* out = buf_t);
int read_t(int num1, int a, int x, int y);
int data(const char* buf, int a, int b);
void mov_dw();
void mov_up();

// ---- listing view -----------------------------------------------------------
void print_poke(number* numb, comment* text, met1* met, int i, int y, int d, int a_ozy);
int print1(number* numb, comment* text, met1* met, int i, int imax, int y, int dir, int a_ozy, int* par);

// ---- editor loop state ------------------------------------------------------
// The block state: the marked lines and the size of what the block buffer
// holds (numb2, text2, met2).
struct BlockState {
  int in = 0;      // first marked line
  int iy = 0;      // its screen row when it was marked
  int ik = 0;      // last marked line
  int f = 0;       // last line of the buffered block within it (lines - 1)
  int cn1 = 0;     // comment texts in the buffer
  int mn1 = 0;     // labels in the buffer
  bool held = false;  // the buffer holds a block (copied or read)
  bool marked = false;  // lines in..in+f are still the copied block, for a move
};

// The loop's variables; kept after trainer_main returns (or a test's key
// script runs out) so that callers can look at them.
struct EditorState {
  int i = 0;        // cursor line
  int y = 2;        // its screen row, 2..24
  int imax = -1;    // last line of the program; -1 = empty
  int cn = 0;       // last comment record allocated
  int mn = 0;       // last label entry allocated
  int k = M_OWN;    // start mode: M_DEMO after a demonstration open
  int n = 0;        // last key or command code
  int nb = 0;       // length of the instruction whose operand lines are due, else 0
  int nbn = 0;      // operand lines still due
  int l = 0;        // table row found last; 245 after text that is no mnemonic
  int num2 = -1;    // value last read from the byte field
  int par[7] = {};  // exchange block
  BlockState blk;
  int low_byte_line = -1;  // the line last captioned as the low byte
  int new_line_label = 0;  // the label entry typed on the new line, until the line is entered
  int field_start = 0;     // input position of the open mnemonic field
  bool editing = false;    // the loop runs: the store holds the user's program
  int preset_start = -1;   // the start address an exercise gives its new program, asked for no more; -1 none
  std::vector<uint8_t> saved_image;  // the program as a save would write it, when last saved or opened
};
const EditorState& editor_state();

// The program in the editor differs from what was last saved or opened, so
// leaving now would lose it.
bool program_unsaved();

// ---- entry ------------------------------------------------------------------
// Runs the whole program on the current console backend: start screen, then
// the editor loop; returns when the user leaves.
int trainer_main();
