// The editor module: the program store, the console and keyboard primitives,
// the listing view, the start screen, the editor loop and line entry.
#pragma once

#include <cstdint>
#include <string>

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
constexpr int dir = 30;        // listing: yellow on blue
constexpr int undir = 126;     // active field: yellow on light grey
constexpr int a_ozy = 0xB800;  // video segment for poke

extern char buf[32];       // target of hexadecimal field input
extern char buf_t[32];     // text buffer: typed text / a field read back
extern char buf3[12];      // one screen cell read back: character, attribute
extern char bufw3un[62];   // image of an empty highlighted mnemonic field (31 cells)
extern char bufw3d[62];    // image of an empty normal mnemonic field

// ---- key and command codes (returned by vvod) ------------------------------
enum : int {
  K_DONE = 0, K_ENTER = 13, K_ESC = 27,
  K_RIGHT = 301, K_LEFT = 302, K_UP = 303, K_DOWN = 304, K_EMPTY_ENTER = 305,
  K_PGDN = 306, K_PGUP = 307,
  K_F1 = 310, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10,
  C_SAVE = 320, C_OPEN = 321, C_SEARCH = 322, C_MENU4 = 323, C_MENU5 = 324, C_MENU7 = 325,
  K_ALT_W = 17, K_ALT_R = 19, K_ALT_P = 25, K_ALT_K = 37, K_ALT_C = 46, K_ALT_N = 49,
};

// ---- store operations -------------------------------------------------------
void clr_st(number* numb, comment* text, met1* met);
int clean(int i, int a);

// ---- primitives -------------------------------------------------------------
int vvod(int k, int a, char* buf);
void soun_d(int a);
void clear(char* buf_t);
void read_text(int a, int x, int y);
int read_t(int num1, int a, int x, int y);
int data(const char* buf, int a, int b);
void mov_dw();
void mov_up();

// ---- listing view -----------------------------------------------------------
void print_poke(number* numb, comment* text, met1* met, int i, int y, int d, int a_ozy);
int print1(number* numb, comment* text, met1* met, int i, int imax, int y, int dir, int a_ozy, int* par);

// ---- editor loop state ------------------------------------------------------
// The loop's variables; kept after trainer_main returns (or a test's key
// script runs out) so that callers can look at them.
struct EditorState {
  int i = 0;        // cursor line
  int y = 2;        // its screen row, 2..24
  int imax = -1;    // last line of the program; -1 = empty
  int cn = 0;       // last comment record allocated
  int mn = 0;       // last label entry allocated
  int k = 11;       // start mode: 11 normal, 22 after a demonstration open
  int n = 0;        // last key or command code
  int nb = 0;       // length of the instruction whose operand lines are due, else 0
  int nbn = 0;      // operand lines still due
  int l = 0;        // table row found last; 245 after text that is no mnemonic
  int num2 = -1;    // value last read from the byte field
  int par[7] = {};  // exchange block
};
const EditorState& editor_state();

// The program in the editor differs from what was last saved or opened, so
// leaving now would lose it.
bool program_unsaved();

// ---- entry ------------------------------------------------------------------
// Runs the whole program on the current console backend: start screen, then
// the editor loop; returns when the user leaves.
int trainer_main();
