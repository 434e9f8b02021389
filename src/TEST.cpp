// The editor module. Sections, lowest level first: the program store, the
// console and keyboard primitives, the listing view, the start screen and
// the editor loop with line entry in its three fields.
#include "TEST.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DATA.h"
#include "FIND.h"
#include "FUNK.h"
#include "FUNK1.h"
#include "FUNK2.h"
#include "MENU_ME.h"
#include "MENU_ZAD.h"
#include "WORK.h"
#include "conio.h"
#include "backend.h"
#include "cp866.h"
#include "keys.h"

// ---- program store ------------------------------------------------------------

number numb[kLines];
comment text[kComments];
met1 met[kLabels];
number2 numb2[kBlockLines];
comment2 text2[kBlockComments];
met3 met2[kBlockLabels];

char buf[32], buf_t[32], buf3[12], bufw3un[62], bufw3d[62];

std::string program_remarks;

void clr_st(number* numb, comment*, met1*) {
  for (int j = 0; j <= maxi; ++j) numb[j] = number{};
  program_remarks.clear();
}

int clean(int i, int a) {
  if (a == 6) {
    if (i >= 0 && i < kLabels) std::memset(met[i].vmetka, 0, 6);
  } else if (i >= 0 && i < kComments) {
    std::memset(text[i].comm, 0, sizeof text[i].comm);
  }
  return 0;
}

// ---- console and keyboard primitives -------------------------------------------

namespace {

constexpr int kBlank = 0x20;
constexpr int kLabelLength = 6;  // a text field of this length holds a label

bool is_hex_digit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

int cell_offset(int x, int y) { return 2 * (console::kCols * (y - 1) + (x - 1)); }

// Writes byte c as a glyph into absolute cell (x, y), keeping its attribute;
// used where the formatted output would take c as a control code.
void put_glyph_keep_attr(int x, int y, int c) {
  Cell cell = read_cell(x, y);
  poke(a_ozy, cell_offset(x, y), static_cast<uint16_t>(cell.attr << 8 | (c & 0xFF)));
}

// Echo of a typed byte at the cursor, keeping the cell's attribute. The byte
// goes straight into the cell, so control codes show as glyphs and the last
// cell of a window never wraps or scrolls it. True when the cursor moved on.
bool echo(int c) {
  put_glyph_keep_attr(console::frame().cursor_x, console::frame().cursor_y, c);
  int x = wherex();
  gotoxy(x + 1, wherey());
  return wherex() != x;
}

void cursor_left() { gotoxy(wherex() - 1, wherey()); }
void cursor_right() { gotoxy(wherex() + 1, wherey()); }

// A blank at the cursor, the cursor staying on that cell.
void blank_at_cursor() { put_glyph_keep_attr(console::frame().cursor_x, console::frame().cursor_y, ' '); }

}  // namespace

void put_text(int x, int y, std::string_view s, int attr) {
  for (int j = 0; j < static_cast<int>(s.size()) && x + j <= console::kCols; ++j) {
    const int a = attr < 0 ? read_cell(x + j, y).attr : attr;
    poke(a_ozy, cell_offset(x + j, y), static_cast<uint16_t>(a << 8 | static_cast<unsigned char>(s[j])));
  }
}

void soun_d(int a) {
  sound(1000);
  delay(a);
  nosound();
}

void clear(char* buf_t) { std::memset(buf_t, 0, 32); }

int vvod(int k, int a, char* buf) {
  const bool hex = a == 2 || a == 4;
  int p = k;
  while (p <= a - 1) {
    int c = getch();
    if (c == K_ESC) return K_ESC;
    if (c == 0) {
      int s = getch();
      int s7 = s & 0x7F;
      if (s == console::scan::AltH) {
        if (hex) continue;  // a hexadecimal field takes digits only
        c = 'p';
      } else {
        if (s7 == console::scan::PgDn) return K_PGDN;
        if (s7 == console::scan::PgUp) return K_PGUP;
        if (command_of_scan(s7) != 0) return command_of_scan(s7);
        if (s7 == console::scan::Right) {
          ++p;
          if (p >= a) return K_RIGHT;
          cursor_right();
          continue;
        }
        if (s7 == console::scan::Left) {
          if (p >= k) {
            cursor_left();
            --p;
            if (p < 0) return K_LEFT;
            continue;
          }
          if (a <= 4) {
            cursor_left();
            soun_d(50);
          }
          return K_LEFT;
        }
        if (s7 == console::scan::Up) return K_UP;
        if (s7 == console::scan::Down) return K_DOWN;
        return s7;
      }
    } else if (hex) {
      if (is_hex_digit(c)) {
        if (buf != nullptr && p < 32) buf[p] = static_cast<char>(c);
        echo(c);
        ++p;
      } else if (c == K_ENTER) {
        return K_ENTER;
      } else if (c == console::key::Backspace) {
        blank_at_cursor();
      }
      continue;
    }
    // Text field (also Alt+H as "p").
    if (a == kLabelLength && c != console::key::Backspace && c != K_ENTER && (c < 32 || c >= 127)) {
      soun_d(50);  // labels are stored as 7-bit text
      continue;
    }
    if (c == console::key::Backspace) {
      if (p > 0) --p;
      soun_d(50);
      cursor_left();
      blank_at_cursor();
      continue;
    }
    if (c != K_ENTER && p >= 0 && p < 32) buf_t[p] = static_cast<char>(c);
    if (c == K_ENTER) return p == 0 ? K_EMPTY_ENTER : K_DONE;
    bool moved = echo(c);
    if (p >= a - 1) {
      --p;
      if (moved) cursor_left();
      soun_d(20);
    }
    ++p;
  }
  soun_d(20);
  return K_DONE;
}

void read_text(int a, int x, int y, char* out) {
  clear(out);
  int n = 0;
  if (a != 6) {
    int blanks = 0;
    bool empty = true;
    for (int j = 0; j < a; ++j) {
      Cell c = read_cell(x + j, y);
      if ((c.ch & 0x7F) == kBlank) {
        if (++blanks == 25) return;
      } else {
        blanks = 0;
        empty = false;
      }
      if (n < 31) out[n++] = static_cast<char>(c.ch);
    }
    if (empty) std::memset(out, 0, 25);
    return;
  }
  for (int j = 0; j < 6; ++j) {
    int c = read_cell(x + j, y).ch & 0x7F;
    if (c != kBlank) out[n++] = static_cast<char>(c);
  }
}

int read_t(int, int a, int x, int y) {
  int v = 0;
  for (int j = 0; j < a; ++j) {
    int c = read_cell(x + j, y).ch & 0x7F;
    if (c == kBlank) return -1;
    if (!is_hex_digit(c)) return 0;
    v |= hex_value(c) << (4 * (a - 1 - j));
  }
  return v;
}

int data(const char* buf, int a, int b) {
  if (b == 0) {
    int r = lookup_mnemonic(buf);
    if (a == 0 && r < kRowDan) cprintf("%02x", cod[r] & 0xFF);
    return r;
  }
  int r = lookup_code(a);
  if (r < 0) return -1;
  cprintf("%s", mcod[r]);
  return r;
}

namespace {
void select_listing() {
  window(1, 2, 80, 24);
}
}  // namespace

void mov_dw() {
  select_listing();
  textattr(dir);
  gotoxy(1, 1);
  insline();
}

void mov_up() {
  select_listing();
  textattr(dir);
  gotoxy(1, 1);
  delline();
}

// ---- listing view ----------------------------------------------------------------

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void poke_char(int x, int y, int c, int d) {
  if (x < 1 || x > console::kCols) return;
  poke(a_ozy, cell_offset(x, y), static_cast<uint16_t>((d & 0xFF) << 8 | (c & 0xFF)));
}

void poke_hex(int x, int y, unsigned value, int digits, int d) {
  for (int j = 0; j < digits; ++j)
    poke_char(x + j, y, kHexDigits[(value >> (4 * (digits - 1 - j))) & 0xF], d);
}

// Text of a table row; empty for a row past the table.
const char* row_text_of(int r) { return r >= 0 && r < 250 ? mcod[r] : ""; }

}  // namespace

void print_poke(number* numb, comment* text, met1* met, int i, int y, int d, int a_ozy) {
  if (i < 0 || i >= kLines || y < 1 || y > console::kRows) return;
  const number& line = numb[i];
  int m = line.metka > 0 && line.metka < kLabels ? line.metka : 0;
  for (int j = 0; j < 7; ++j) poke_char(1 + j, y, static_cast<unsigned char>(met[m].vmetka[j]), d);
  poke_hex(10, y, line.number, 4, d);
  poke_hex(18, y, line.mcod & 0xFF, 2, d);
  const char* mn = row_text_of(line.mcod >> 8);
  int len = static_cast<int>(std::strlen(mn));
  for (int j = 0; j < len; ++j) poke_char(26 + j, y, static_cast<unsigned char>(mn[j]), d);
  int c = line.ncomment > 0 && line.ncomment < kComments ? line.ncomment : 0;
  if (c != 0 && text[c].comm[0] != '\0') {
    int cl = static_cast<int>(strnlen(text[c].comm, sizeof text[c].comm));
    for (int j = 0; j < cl; ++j) poke_char(26 + len + j, y, static_cast<unsigned char>(text[c].comm[j]), d);
  }
}

int print1(number* numb, comment* text, met1* met, int i, int imax, int y, int dir, int a_ozy, int* par) {
  while (y > 2) {
    --y;
    --i;
    if (i < 0) {
      i = 0;
      break;
    }
  }
  select_listing();
  textbackground(1);
  clrscr();
  int row = 2;
  while (i <= imax && row <= 24) {
    print_poke(numb, text, met, i, row, dir, a_ozy);
    ++i;
    ++row;
  }
  par[P_LINE] = i - 1;
  return row - 1;
}

// ---- start screen ------------------------------------------------------------------

namespace {

const char* const kHeader = "  метка  адpес   код     мнемокод/комментаpий     F8 выполнить"_cp;
const char* const kStartLine = "F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы F4-задания"_cp;
const char* const kKeyLine = "F1 команды F2 вставить F3 удалить F4 ассемблеp F5 печать F6 меню F7 выход"_cp;

void whole_screen() { window(1, 1, 80, 25); }

void write_at(int x, int y, const char* s) {
  gotoxy(x, y);
  cprintf("%s", s);
}

// Header on row 1, the given key line on row 25, the listing window cleared.
void draw_frame(const char* key_line) {
  textattr(14);
  whole_screen();
  clrscr();
  write_at(1, 1, kHeader);
  write_at(1, 25, key_line);
  textattr(dir);
  select_listing();
  clrscr();
}

constexpr int kStartQuit = 0;
constexpr int kStartExercises = console::scan::F4;

// The start screen: saves the two field images and waits for F1, F2 or F3
// (or the plain keys with the same codes), or F4. Returns the scan code,
// F1..F4, or kStartQuit for F7.
int start_screen() {
  textattr(127);
  whole_screen();
  clrscr();
  gettext(26, 2, 56, 2, bufw3un);
  draw_frame(kStartLine);
  gettext(26, 2, 56, 2, bufw3d);
  clr_st(numb, text, met);
  for (;;) {
    int c = getch();
    const bool extended = c == 0;
    if (extended) c = getch();
    if (extended && c == console::scan::F7) return kStartQuit;
    soun_d(50);
    if (extended && c == kStartExercises) return c;
    if (c >= console::scan::F1 && c <= console::scan::F3) return c;
  }
}

}  // namespace

// ---- editor loop and line entry -------------------------------------------------

namespace {

EditorState ed;

constexpr int kRowIn = 209, kRowOut = 210;
constexpr int kListTop = 2, kListBottom = 24;
constexpr int kFieldLeft = 26, kFieldRight = 56, kFieldCells = 31;
constexpr int kByteLeft = 18, kByteRight = 21;
constexpr int kLabelLeft = 1, kLabelRight = 8;
constexpr int kMessageLeft = 59;

const char* const kAddressPrompt = "  Введите 4-х значный 16-тиpичный начальный адpес пpогpаммы "_cp;
const char* const kNoSuchCode = "                                    Такого кода нет.."_cp;
const char* const kDuplicateLabel = "   Метка %s есть по адpесу %04x"_cp;
const char* const kNoRoomComment = " Нет места комментаpию"_cp;
const char* const kNoRoomLabel = " Нет места для метки"_cp;
const char* const kNoRoomLine = " Нет места для стpоки"_cp;

// Where the loop goes next.
enum class Step {
  NewLine,           // set the address of the line reached, then its field
  Mnemonic,          // open the mnemonic field afresh; a due operand line gets its caption
                     // and its byte field instead
  MnemonicContinue,  // go on reading the mnemonic field as it stands
  Byte,              // open the byte field
  ByteContinue,      // go on reading the byte field as it stands
  Label,             // the label field
  NextLine,          // the next-line rule
  End,               // leave the program
};
enum class From { Mnemonic, Byte };

int row_of(int i) { return numb[i].mcod >> 8; }
int code_of(int i) { return numb[i].mcod & 0xFF; }
void set_line_code(int i, int row, int code) {
  numb[i].mcod = static_cast<uint16_t>((row & 0xFF) << 8 | (code & 0xFF));
}
bool one_operand(int row) { return row >= lmin1b && row <= lmax1b; }
bool two_operands(int row) { return row >= lmin2b && row <= lmax2b; }
bool data_or_operand(int row) { return row >= kRowDan && row <= kRowHigh; }


void clear_cells(int left, int right, int y, int attr) {
  window(left, y, right, y);
  textattr(attr);
  clrscr();
}

const char* comment_text(int i) {
  int c = numb[i].ncomment;
  return c > 0 && c < kComments ? text[c].comm : "";
}
int comment_length(int i) {
  return static_cast<int>(strnlen(comment_text(i), sizeof(comment::comm)));
}

// The mnemonic field painted from a saved image, then the line's mnemonic
// and comment in it.
void paint_field(const char* image) {
  puttext(kFieldLeft, ed.y, kFieldRight, ed.y, image);
  int row = row_of(ed.i);
  if (row == 0) return;
  const char* mn = row_text_of(row);
  int m = static_cast<int>(std::strlen(mn));
  put_text(kFieldLeft, ed.y, std::string_view(mn, m), -1);
  put_text(kFieldLeft + m, ed.y, std::string_view(comment_text(ed.i), comment_length(ed.i)), -1);
}
void paint_field_normal() { paint_field(bufw3d); }

void print_code_byte() { poke_hex(kByteLeft, ed.y, code_of(ed.i), 2, dir); }

void clear_message_area() { clear_cells(kMessageLeft, 80, ed.y, dir); }

// The cursor leaves its line: a message about it goes too. Every message
// starts after column 59, the last one a comment can reach.
void clear_line_message() { clear_cells(kMessageLeft + 1, 80, ed.y, dir); }

// A message in the cursor row's message area, for a refusal that keeps the
// cursor on its line.
void capacity_message(const char* s) {
  clear_message_area();
  put_text(kMessageLeft, ed.y, s, dir);
  soun_d(50);
}

// A message in a box on row 6 until a key: for a refusal made while the
// line is confirmed, after which the cursor may move on.
void message_box(const char* s) {
  char saved[2 * 39];
  gettext(40, 6, 78, 6, saved);
  clear_cells(40, 78, 6, 110);
  put_text(40, 6, std::string_view(s, std::min<int>(39, static_cast<int>(std::strlen(s)))), 110);
  console::wait_key();
  puttext(40, 6, 78, 6, saved);
}

// The new line, not yet part of the program, as entering it showed it: its
// address, and the rest only once something was stored in it.
void draw_new_line() {
  const number& line = numb[ed.i];
  if (line.mcod == 0 && line.metka == 0 && line.ncomment == 0) {
    poke_hex(10, ed.y, line.number, 4, dir);
    return;
  }
  print_poke(numb, text, met, ed.i, ed.y, dir, a_ozy);
  if (line.mcod == 0) put_text(kByteLeft, ed.y, "  ", dir);  // a label typed, no code yet
}

// Redraws the listing so that the cursor line stays on its row; the new
// line is drawn too when the cursor stands on it.
void show_listing() {
  ed.i = std::clamp(ed.i, 0, ed.imax + 1);
  ed.y = std::clamp(ed.y, kListTop, std::min(kListBottom, ed.i + kListTop));
  print1(numb, text, met, ed.i - ed.y + kListTop, ed.imax, 1, dir, a_ozy, ed.par);
  if (ed.i > ed.imax) draw_new_line();
}

// A repeated line shares its comment record with the line it repeats until
// one of them gets a comment of its own.
bool comment_shared(int c, int line) {
  for (int j = 0; j <= std::min(ed.imax + 1, maxi); ++j)
    if (j != line && numb[j].ncomment == c) return true;
  return false;
}

// The line's comment from the 24 cells after its mnemonic. A blank field
// removes the comment when blank_removes, else leaves it.
void store_comment(bool blank_removes) {
  int m = static_cast<int>(std::strlen(row_text_of(row_of(ed.i))));
  read_text(24, kFieldLeft + m, ed.y);
  number& line = numb[ed.i];
  if (buf_t[0] == '\0') {
    if (blank_removes) line.ncomment = 0;
    return;
  }
  int c = line.ncomment;
  if (c <= 0 || c >= kComments || comment_shared(c, ed.i)) {
    if (ed.cn + 1 >= kComments) {
      message_box(kNoRoomComment);
      return;
    }
    c = ++ed.cn;
    line.ncomment = static_cast<int16_t>(c);
  }
  std::memcpy(text[c].comm, buf_t, 24);
  text[c].comm[24] = '\0';
}

bool operand_row(int row) { return row >= kRowData && row <= kRowHigh; }

// An existing operand line whose field still starts with its caption keeps
// its row; elsewhere "  DAD BC" and the like are text like any other.
bool keeps_caption() {
  if (ed.i > ed.imax || !operand_row(row_of(ed.i))) return false;
  const char* caption = mcod[row_of(ed.i)];
  for (int j = 0; caption[j] != '\0'; ++j)
    if (read_cell(kFieldLeft + j, ed.y).ch != static_cast<unsigned char>(caption[j])) return false;
  return true;
}

bool is_block_key(int n) {
  return n == K_ALT_N || n == K_ALT_K || n == K_ALT_C || n == K_ALT_P || n == K_ALT_W || n == K_ALT_R;
}
Step block_command(int n);
Step dispatch(int n, From from);
Step navigate(int key);
Step confirm_byte(int key);
Step no_room_for_a_line();


// No operand line is due any more: the cursor went elsewhere or the program
// was replaced.
void forget_operands() {
  ed.nb = ed.nbn = ed.l = 0;
  ed.low_byte_line = -1;
}

// A command came back to the cursor line. An operand line being entered
// gets its byte field again, so the instruction keeps all its operand lines;
// any other line its mnemonic field.
Step back_on_line() {
  if (ed.nbn > 0 && !(ed.i == ed.low_byte_line && row_of(ed.i) == kRowLow)) forget_operands();
  const bool new_line = ed.i == ed.imax + 1;
  if (ed.nbn > 0 || (new_line && operand_row(row_of(ed.i)))) {
    if (new_line) clear_cells(kByteLeft, kByteRight, ed.y, dir);  // nothing typed there yet
    return Step::Byte;
  }
  return Step::Mnemonic;
}

// A key or command without an action: inside the program the next-line
// rule; the new line and a due operand line stay as they are, so nothing is
// added to the program.
Step no_action() {
  if (ed.nbn > 0 || ed.i == ed.imax + 1) return back_on_line();
  return Step::NextLine;
}

// ---- entering a line ----

// The start-address prompt for line 0; asks again until a hexadecimal number
// is given.
unsigned ask_start_address() {
  textattr(dir);
  select_listing();
  clrscr();
  gotoxy(1, 1);
  cprintf("%s", kAddressPrompt);
  int v = 0;
  for (;;) {
    clear_cells(10, 13, 3, undir);
    window(10, 3, 14, 3);  // the console's line input keeps a window's last column free
    if (scan_hex(4, v)) break;
    soun_d(50);
  }
  draw_frame(kKeyLine);
  return static_cast<unsigned>(v) & 0xFFFF;
}

// A label typed on the new line and not confirmed with it goes with the
// line, so it claims no address.
void drop_new_line_label() {
  if (ed.imax + 1 > maxi) return;
  number& line = numb[ed.imax + 1];
  if (line.metka > 0 && line.metka < kLabels && line.metka == ed.new_line_label) {
    clean(line.metka, 6);
    met[line.metka].nmet = 0;
    line.metka = 0;
  }
  ed.new_line_label = 0;
}

Step enter_line() {
  if (ed.i == 0) {
    numb[0].number = static_cast<uint16_t>(ed.preset_start >= 0 ? ed.preset_start : ask_start_address());
    ed.preset_start = -1;
    ed.y = kListTop;
  } else {
    numb[ed.i].number = static_cast<uint16_t>(numb[ed.i - 1].number + 1);
  }
  if (ed.i <= ed.imax) {
    print_poke(numb, text, met, ed.i, ed.y, dir, a_ozy);
  } else {
    // The new line starts empty, whatever an earlier visit left: a label
    // typed there and left behind goes too, so it claims no address. (The
    // label of a trailing empty line dropped at an open stays linked.)
    drop_new_line_label();
    number& line = numb[ed.i];
    line.mcod = 0;
    clear_cells(1, 80, ed.y, dir);
    poke_hex(10, ed.y, line.number, 4, dir);
  }
  return Step::Mnemonic;
}

// The caption of a due operand line; then its byte field.

Step operand_line() {
  int row;
  if (ed.nb == 2) {
    row = ed.l == kRowIn || ed.l == kRowOut ? kRowPort : kRowData;
  } else if (ed.nbn == 2) {
    row = kRowLow;
    ed.low_byte_line = ed.i;
  } else if (ed.i == ed.low_byte_line) {
    row = kRowLow;  // back on the low-byte line: the high byte is still due after it
    ++ed.nbn;
  } else {
    row = kRowHigh;
  }
  // The field shows the caption and the line's own comment, which its byte
  // field then reads back: nothing of a longer or shorter mnemonic stays.
  set_line_code(ed.i, row, code_of(ed.i));
  paint_field_normal();
  if (--ed.nbn <= 0) ed.nb = ed.nbn = ed.l = 0;
  return Step::Byte;
}

// The new line is an operand line whose byte is not confirmed yet: its
// caption is no mnemonic to edit, so the cursor goes back to its byte field.
bool entering_operand() { return ed.i == ed.imax + 1 && operand_row(row_of(ed.i)); }

// ---- the mnemonic field ----


Step repeat_previous_line() {
  if (ed.i == 0) return Step::Mnemonic;
  if (row_of(ed.i - 1) == 0 || operand_row(row_of(ed.i - 1))) {
    // Only an instruction or a data byte is repeated. The operand's two
    // digits moved on by themselves: a copy of the operand, or of an empty
    // line, would be a hidden instruction.
    soun_d(50);
    return Step::Mnemonic;
  }
  numb[ed.i].mcod = numb[ed.i - 1].mcod;
  numb[ed.i].ncomment = numb[ed.i - 1].ncomment;
  paint_field_normal();
  print_code_byte();
  return Step::NextLine;
}

// ---- Intel-style operands ----
// "mvi a,05", "lxi h,8000", "jmp start", "in 01", "mov a, b", "rst 1": the
// data sheet's way of writing an instruction with its operand. The line
// becomes the table's instruction and its operand lines are filled at once.

struct OperandForm {
  int row = 0;            // the instruction's table row
  int value = -1;         // the operand written as a number; -1 none
  std::string label;      // the operand written as a label name; empty none
  std::string comment;    // the text after ";", leading blanks dropped
};

std::string upper_latin(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

std::string_view trim_blanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The row whose text, without its trailing blank, is exactly `text`.
int exact_row(std::string_view text) {
  for (int r = 1; r <= lmax2b; ++r)
    if (trim_blanks(mcod[r]) == text) return r;
  return -1;
}

// A number of hexadecimal digits with an optional trailing H, at most max.
int hex_operand(std::string_view t, int max) {
  if (t.size() > 1 && t.back() == 'H') t.remove_suffix(1);
  if (t.empty() || t.size() > 5) return -1;
  int v = 0;
  for (char c : t) {
    if (!is_hex_digit(c)) return -1;
    v = v * 16 + hex_value(c);
  }
  return v <= max ? v : -1;
}

bool label_name(std::string_view t) {
  if (t.empty() || t.size() > 6 || !(t[0] >= 'A' && t[0] <= 'Z')) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The label entry whose text is `name`, Latin letter case not counting (as
// the assembly pass looks labels up); -1 for none.
int label_entry(std::string_view name) {
  for (int e = 1; e <= ed.mn && e < kLabels; ++e)
    if (upper_latin(std::string_view(met[e].vmetka, strnlen(met[e].vmetka, 6))) == name) return e;
  return -1;
}

constexpr std::string_view kRegisterWords[] = {"MOV", "MVI", "ADD", "ADC", "SUB", "SBB", "ANA",
                                               "XRA", "ORA", "CMP", "INR", "DCR"};
constexpr std::string_view kPairWords[] = {"LXI", "LDAX", "STAX", "PUSH", "POP", "INX", "DCX", "DAD"};

// The field's text read as an instruction with data-sheet operands, when it
// is one and means something else than the mnemonic lookup makes of it.
std::optional<OperandForm> operand_form(std::string_view field) {
  OperandForm form;
  const std::size_t semicolon = field.find(';');
  if (semicolon != std::string_view::npos) {
    form.comment = std::string(trim_blanks(field.substr(semicolon + 1)));
    field = field.substr(0, semicolon);
  }
  // The mnemonic from the field's first cell, then one blank before the
  // operands: "JMP  back" is a jump with a remark, as it always was.
  const std::string_view typed = field.substr(0, field.find_last_not_of(' ') + 1);
  const std::string code = upper_latin(typed);
  std::size_t w = 0;
  while (w < code.size() && code[w] >= 'A' && code[w] <= 'Z') ++w;
  const std::string word = code.substr(0, w);
  if (word.empty() || (w + 1 < code.size() && code[w] == ' ' && code[w + 1] == ' ')) return std::nullopt;
  const std::string_view rest = trim_blanks(std::string_view(code).substr(w));
  std::vector<std::string> operands;
  if (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    operands.emplace_back(trim_blanks(rest.substr(0, comma)));
    if (comma != std::string_view::npos) operands.emplace_back(trim_blanks(rest.substr(comma + 1)));
  }
  for (const std::string& o : operands)
    if (o.empty() || o.find_first_of(" ,") != std::string::npos) return std::nullopt;

  const auto in = [&](const auto& words) { return std::find(std::begin(words), std::end(words), word) != std::end(words); };
  std::string name = word;
  std::size_t named = 0;  // operands that are part of the table's text
  if (in(kRegisterWords) && !operands.empty()) {
    name += " " + operands[0];
    named = 1;
    if (word == "MOV" && operands.size() == 2) name += "," + operands[1], named = 2;
  } else if (in(kPairWords) && !operands.empty()) {
    const std::string& p = operands[0];
    name += " " + (p == "B" ? std::string("BC") : p == "D" ? std::string("DE") : p == "H" ? std::string("HL") : p);
    named = 1;
  } else if (word == "RST" && operands.size() == 1) {
    name += operands[0];
    named = 1;
  }
  form.row = exact_row(name);
  if (form.row < 0) return std::nullopt;
  const int length = row_length(form.row);
  if (operands.size() > named + (length > 1 ? 1 : 0)) return std::nullopt;
  if (operands.size() == named) {
    // Nothing but the instruction's own name: only where the lookup would
    // not find it ("push b", "lxi h", "rst 1").
    char cells[10] = {};
    std::memcpy(cells, field.data(), std::min<std::size_t>(field.size(), 9));
    std::fill(cells + std::min<std::size_t>(field.size(), 9), cells + 9, ' ');
    if (lookup_mnemonic(cells) == form.row) return std::nullopt;
    return form;
  }
  const std::string& operand = operands.back();
  form.value = hex_operand(operand, length == 2 ? 0xFF : 0xFFFF);
  if (length == 3 && label_name(operand) && (form.value < 0 || label_entry(operand) >= 0)) {
    form.value = -1;
    form.label = typed.substr(typed.size() - operand.size());  // as typed, ending the text
  }
  if (form.value < 0 && form.label.empty()) return std::nullopt;
  return form;
}

// Text straight into the mnemonic field: the instruction and its comment,
// for the comment rule to read back. The line's old comment is not painted:
// the typing covered it.
void show_in_field(int row, const std::string& comment) {
  puttext(kFieldLeft, ed.y, kFieldRight, ed.y, bufw3un);
  const char* mn = mcod[row];
  const int m = static_cast<int>(std::strlen(mn));
  put_text(kFieldLeft, ed.y, std::string_view(mn, m), -1);
  if (!comment.empty()) {
    const std::string c = " " + comment.substr(0, 23);
    put_text(kFieldLeft + m, ed.y, c, -1);
  }
}

// The comment record of line i for a text of its own, made when it has
// none or shares it; -1 when none is left.
int comment_record(int i) {
  number& line = numb[i];
  if (line.ncomment > 0 && line.ncomment < kComments && !comment_shared(line.ncomment, i)) return line.ncomment;
  if (ed.cn + 1 >= kComments) return -1;
  line.ncomment = static_cast<int16_t>(++ed.cn);
  return line.ncomment;
}

Step enter_operand_form(const OperandForm& form) {
  const int length = row_length(form.row);
  set_line_code(ed.i, form.row, cod[form.row]);
  print_code_byte();
  clear_message_area();
  show_in_field(form.row, form.comment);
  store_comment(true);
  paint_field_normal();
  int address = form.value;
  if (!form.label.empty()) {
    const int e = label_entry(upper_latin(form.label));
    if (e >= 0) address = met[e].nmet;
    else if (form.row < lminp) {
      // The assembly pass fills only jumps and calls: the user types the bytes.
      char message[40];
      std::snprintf(message, sizeof message, " Метки %s нет - введите байты"_cp, form.label.c_str());
      message_box(message);
      address = -1;
    }
  }
  if (length == 1) return Step::NextLine;
  // A label not there yet waits for the assembly pass, which fills jumps and calls.
  const bool fill = address >= 0 || (!form.label.empty() && form.row >= lminp);
  if (!fill || ed.i + length - 1 > maxi) {
    // No operand to fill: its lines are due, as after the table's mnemonic.
    ed.l = form.row;
    ed.nb = length, ed.nbn = length - 1;
    return Step::NextLine;
  }
  const int bytes[2] = {address < 0 ? 0xFF : address & 0xFF, address < 0 ? 0xFF : (address >> 8) & 0xFF};
  const bool appends = ed.i + length - 1 > ed.imax;
  for (int k = 1; k < length; ++k) {
    number& line = numb[ed.i + k];
    if (ed.i + k > ed.imax) {
      line = number{};
      line.number = static_cast<uint16_t>(numb[ed.i + k - 1].number + 1);
    }
    const int caption = length == 2 ? (form.row == kRowIn || form.row == kRowOut ? kRowPort : kRowData)
                                    : k == 1 ? kRowLow : kRowHigh;
    set_line_code(ed.i + k, caption, bytes[k - 1]);
    if (caption == kRowLow && !form.label.empty()) {
      const int c = comment_record(ed.i + k);
      if (c < 0) {
        message_box(kNoRoomComment);
      } else {
        // Padded with blanks, as the name read from the field after the caption is.
        std::memset(text[c].comm, ' ', sizeof text[c].comm - 1);
        text[c].comm[sizeof text[c].comm - 1] = '\0';
        std::memcpy(text[c].comm, form.label.data(), form.label.size());
      }
    }
  }
  forget_operands();
  if (!appends) {
    for (int k = 1; k < length && ed.y + k <= kListBottom; ++k)
      print_poke(numb, text, met, ed.i + k, ed.y + k, dir, a_ozy);
    return Step::Mnemonic;
  }
  // Appended at the end: the cursor goes on to the new line after them.
  clear_line_message();
  ed.imax = ed.i + length - 1;
  ed.new_line_label = 0;
  if (ed.imax + 1 > maxi) {
    ed.i = ed.imax;
    ed.y = std::min(ed.y + length - 1, kListBottom);
    show_listing();
    return no_room_for_a_line();
  }
  ed.i = ed.imax + 1;
  ed.y = std::min(ed.y + length, kListBottom);
  show_listing();
  return Step::NewLine;
}

// The mnemonic field's 31 cells as typed.
std::string field_cells() {
  std::string s;
  for (int x = kFieldLeft; x <= kFieldRight; ++x) {
    const int c = read_cell(x, ed.y).ch;
    s += c == 0 ? ' ' : static_cast<char>(c);
  }
  return s;
}

Step confirm_mnemonic() {
  read_text(9, kFieldLeft, ed.y);
  if (!keeps_caption()) {
    if (const auto form = operand_form(field_cells())) return enter_operand_form(*form);
    whole_screen();
    textattr(dir);
    gotoxy(kByteLeft, ed.y);
    ed.l = data(buf_t, 0, 0);
    if (ed.l == kRowDan) return Step::Byte;
    if (one_operand(ed.l)) ed.nb = 2, ed.nbn = 1;
    if (two_operands(ed.l)) ed.nb = 3, ed.nbn = 2;
    clear_message_area();
    ed.num2 = read_t(0, 2, kByteLeft, ed.y);
    set_line_code(ed.i, ed.l, ed.num2);
  }
  store_comment(true);
  paint_field_normal();
  return Step::NextLine;
}

Step mnemonic_field(bool fresh) {
  if (fresh) {
    ed.l = 0;  // a lookup made on another line does not carry over
    paint_field(bufw3un);
    ed.field_start = 0;
    int row = row_of(ed.i);
    if (ed.i <= ed.imax && row >= kRowData && row <= kRowHigh) {
      int above = row == kRowHigh ? 2 : 1;
      int owner = ed.i >= above ? row_of(ed.i - above) : 0;
      bool fits = row == kRowLow || row == kRowHigh ? two_operands(owner) : one_operand(owner);
      if (fits) ed.field_start = row == kRowLow ? 11 : row == kRowHigh ? 10 : 8;
      ed.nb = ed.l = 0;
    }
  }
  window(kFieldLeft, ed.y, kFieldRight, ed.y);
  gotoxy(ed.field_start == 0 ? 1 : ed.field_start, 1);
  int n = ed.n = vvod(ed.field_start, kFieldCells, buf);
  switch (n) {
    case K_DONE:
      return confirm_mnemonic();
    case K_LEFT:
      paint_field_normal();
      return Step::Byte;
    case K_EMPTY_ENTER:
      return ed.i == ed.imax + 1 ? repeat_previous_line() : Step::NextLine;
    case K_UP:
    case K_DOWN:
    case K_PGDN:
    case K_PGUP:
      return navigate(n);
    default:
      break;
  }
  if (n >= K_F1) return dispatch(n, From::Mnemonic);
  if (is_block_key(n)) return block_command(n);
  return no_action();
}

// ---- the byte field ----

void byte_field_normal(int value) {
  clear_cells(kByteLeft, kByteRight, ed.y, dir);
  if (value != -1) poke_hex(kByteLeft, ed.y, value, 2, dir);
}

// The line's code byte as its byte field shows it when left; the new line
// shows none until something is stored in it.
int stored_code() { return ed.i > ed.imax && numb[ed.i].mcod == 0 ? -1 : code_of(ed.i); }

Step byte_field(bool fresh) {
  if (fresh) {
    ed.num2 = read_t(0, 2, kByteLeft, ed.y);
    clear_cells(kByteLeft, kByteRight, ed.y, undir);
    if (ed.num2 != -1) cprintf("%02x", ed.num2 & 0xFF);
    buf[0] = buf[1] = '\0';  // Enter tells typed digits from the code shown
  } else {
    window(kByteLeft, ed.y, kByteRight, ed.y);
  }
  gotoxy(1, 1);
  int n = ed.n = vvod(0, 2, buf);
  if (n >= K_F1) {
    if (n != K_F1) byte_field_normal(stored_code());
    return dispatch(n, From::Byte);
  }
  switch (n) {
    case K_RIGHT:
      byte_field_normal(stored_code());
      return Step::Mnemonic;
    case K_UP:
    case K_DOWN:
      byte_field_normal(stored_code());  // a refused code typed there is not kept
      return ed.l != kRowDan ? Step::Mnemonic : navigate(n);
    case K_LEFT: {
      int v = read_t(0, 2, kByteLeft, ed.y);
      if (v != -1) set_line_code(ed.i, row_of(ed.i), v);
      byte_field_normal(ed.num2 != -1 || v != -1 ? code_of(ed.i) : -1);
      return Step::Label;
    }
    default:
      // An operand byte is stored only when it is entered: two digits or Enter.
      if (n != K_DONE && n != K_ENTER && operand_row(row_of(ed.i))) {
        byte_field_normal(entering_operand() ? -1 : code_of(ed.i));  // a digit typed is dropped
        return Step::Byte;
      }
      return confirm_byte(n);
  }
}

// The value Enter confirms in the byte field: a digit typed alone, else the
// code the field shows; only an empty field gives FF.
int byte_on_enter() {
  if (is_hex_digit(static_cast<unsigned char>(buf[0]))) return hex_value(static_cast<unsigned char>(buf[0]));
  int v = read_t(0, 2, kByteLeft, ed.y);
  return v == -1 ? 0xFF : v;
}

Step confirm_byte(int key) {
  ed.num2 = key == K_ENTER ? byte_on_enter() : read_t(0, 2, kByteLeft, ed.y);
  if (ed.l != kRowDan) ed.l = row_of(ed.i);
  bool looked_up = false;
  if (ed.nb == 0 && !data_or_operand(ed.l)) {
    whole_screen();
    textattr(dir);
    gotoxy(kFieldLeft, ed.y);
    // A line keeps its instruction while its code stays (NOP shares 00 with
    // the empty line).
    const bool same_code = ed.l > 0 && ed.l < kRowDan && cod[ed.l] == ed.num2;
    ed.l = same_code ? ed.l : data(buf, ed.num2, 1);
    if (ed.l == -1) {
      put_text(kFieldLeft, ed.y, kNoSuchCode, dir);
      return Step::Byte;
    }
    if (one_operand(ed.l)) ed.nb = 2, ed.nbn = 1;
    if (two_operands(ed.l)) ed.nb = 3, ed.nbn = 2;
    clear_message_area();
    looked_up = !same_code;
  }
  clear_cells(kByteLeft, kByteRight, ed.y, dir);
  if (ed.num2 != -1) set_line_code(ed.i, ed.l, ed.num2);
  else if (data_or_operand(ed.l)) set_line_code(ed.i, ed.l, code_of(ed.i));  // a blank field keeps the byte
  print_code_byte();
  // The new mnemonic went over the old one: the field shows it with the
  // line's comment again, so the comment read back below is the line's own.
  if (looked_up) paint_field_normal();
  if (key == K_ENTER && ed.num2 == 0xFF && row_of(ed.i) == kRowLow) {
    // A label name after the caption; the assembly pass fills in its address.
    clear_cells(kFieldLeft, kFieldRight, ed.y, undir);
    cprintf("%s", mcod[kRowLow]);
    ed.n = vvod(11, kFieldCells, buf);
  }
  store_comment(false);
  paint_field_normal();
  return Step::NextLine;
}

// ---- the label field ----

void duplicate_label_box(const char* label, unsigned address) {
  char line[64];
  std::snprintf(line, sizeof line, kDuplicateLabel, label, address & 0xFFFF);
  message_box(line);
}

// The entry of another line that already carries this label, or -1.
int label_elsewhere(const char* label) {
  for (int e = 0; e <= ed.mn && e < kLabels; ++e)
    if (std::strncmp(met[e].vmetka, label, sizeof(met1::vmetka)) == 0 && met[e].nmet != numb[ed.i].number)
      return e;
  return -1;
}

Step label_field() {
  read_text(6, kLabelLeft, ed.y);
  clear_cells(kLabelLeft, kLabelRight, ed.y, undir);
  put_text(kLabelLeft, ed.y, buf_t, -1);
  clear(buf_t);
  number& line = numb[ed.i];
  int n;
  bool cancelled = false;  // Esc over a duplicate: the previous label stays
  for (;;) {
    window(kLabelLeft, ed.y, kLabelRight, ed.y);
    textattr(undir);
    gotoxy(1, 1);
    n = ed.n = vvod(0, 6, buf);
    read_text(6, kLabelLeft, ed.y);
    int a = static_cast<int>(std::strlen(buf_t));
    if (a == 0) {
      if (line.metka > 0 && line.metka < kLabels) clean(line.metka, 6);
      break;
    }
    if (int e = label_elsewhere(buf_t); e >= 0) {
      if (n == K_ESC) {
        cancelled = true;
        break;
      }
      char label[8] = {};
      std::memcpy(label, buf_t, 7);
      duplicate_label_box(label, met[e].nmet);
      continue;
    }
    int e = line.metka;
    if (e <= 0 || e >= kLabels) {
      if (ed.mn + 1 >= kLabels) {
        message_box(kNoRoomLabel);
        break;
      }
      e = ++ed.mn;
    }
    std::memset(met[e].vmetka, 0, sizeof met[e].vmetka);
    std::memcpy(met[e].vmetka, buf_t, std::min<std::size_t>(6, a));
    line.metka = static_cast<int16_t>(e);
    met[e].nmet = line.number;
    if (ed.i == ed.imax + 1) ed.new_line_label = e;
    break;
  }
  clear_cells(kLabelLeft, kLabelRight, ed.y, dir);
  int m = line.metka > 0 && line.metka < kLabels ? line.metka : 0;
  put_text(kLabelLeft, ed.y, std::string_view(met[m].vmetka, strnlen(met[m].vmetka, 7)), dir);
  // A label typed first on the new line: its instruction comes next, in the
  // mnemonic field, instead of a code looked up from the empty byte field.
  const bool no_code_yet = ed.i == ed.imax + 1 && read_t(0, 2, kByteLeft, ed.y) < 0;
  return n == K_RIGHT || cancelled || no_code_yet ? Step::Mnemonic : confirm_byte(n);
}

// ---- the next-line rule and navigation ----

// The last line slot is taken: the cursor stays on it and no operand line
// is due any more.
Step no_room_for_a_line() {
  ed.nb = ed.nbn = ed.l = 0;
  capacity_message(kNoRoomLine);
  return Step::Mnemonic;
}

Step next_line() {
  if (ed.i < ed.imax && ed.nbn == 0) return Step::Mnemonic;
  clear_line_message();
  paint_field_normal();
  if (ed.i == ed.imax + 1) ed.imax = ed.i, ed.new_line_label = 0;
  if (ed.i + 1 > maxi) return no_room_for_a_line();
  ++ed.i;
  if (++ed.y == 25) {
    mov_up();
    ed.y = kListBottom;
  }
  return Step::NewLine;
}

// After paging: the cursor keeps its screen row where the listing allows it.
void keep_row(int y0) {
  if (ed.y > y0) {
    ed.i -= ed.y - y0;
    ed.y = y0;
  }
}

Step navigate(int key) {
  paint_field_normal();
  const int i0 = ed.i, y0 = ed.y;
  switch (key) {
    case K_UP:
      if (ed.i == 0) {
        soun_d(50);
        return Step::Mnemonic;
      }
      clear_line_message();
      if (ed.y > kListTop) {
        --ed.i, --ed.y;
      } else {
        --ed.i;
        mov_dw();
        print_poke(numb, text, met, ed.i, kListTop, dir, a_ozy);
      }
      return Step::Mnemonic;
    case K_DOWN:
      if (ed.i >= ed.imax + 1) {
        soun_d(70);
        return Step::Mnemonic;
      }
      clear_line_message();
      if (ed.i < ed.imax) {
        ++ed.i;
        if (ed.y < kListBottom) {
          ++ed.y;
        } else {
          mov_up();
          print_poke(numb, text, met, ed.i, kListBottom, dir, a_ozy);
        }
        return Step::Mnemonic;
      }
      if (ed.i + 1 > maxi) return no_room_for_a_line();
      ++ed.i;
      if (ed.y < kListBottom) ++ed.y;
      else mov_up();
      return Step::NewLine;
    case K_PGDN:
      if (i0 + 22 < ed.imax) {
        ed.y = print1(numb, text, met, i0 + 22, ed.imax, y0, dir, a_ozy, ed.par);
        ed.i = ed.par[P_LINE];
      } else if (i0 - y0 + 24 >= ed.imax) {
        soun_d(70);
      } else {
        ed.y = print1(numb, text, met, ed.imax, ed.imax, y0, dir, a_ozy, ed.par);
        ed.i = ed.par[P_LINE];
      }
      keep_row(y0);
      return Step::Mnemonic;
    default: {  // K_PGUP
      int top = i0 - y0 + kListTop;
      if (top <= 0) {
        soun_d(70);
      } else {
        ed.y = print1(numb, text, met, std::max(top - 22, 0), ed.imax, kListTop, dir, a_ozy, ed.par);
        ed.i = ed.par[P_LINE];
        keep_row(y0);
      }
      return Step::Mnemonic;
    }
  }
}

// ---- block commands ----


const char* const kBlockTooLarge = " Блок больше буфеpа"_cp;
const char* const kMoveIntoItself = " Нельзя внутpь блока"_cp;
const char* const kNoMarkedBlock = " Блок не отмечен"_cp;

// Lines ed.blk.in..last into the block buffer. A block the buffer cannot hold,
// or one marked upwards, is refused and the buffer keeps what it had.
bool copy_lines(int last) {
  const int f = last - ed.blk.in;
  if (f < 0) {
    soun_d(50);
    return false;
  }
  int comments = 0, labels = 0;
  for (int j = ed.blk.in; j <= last; ++j) {
    comments += numb[j].ncomment > 0 && numb[j].ncomment < kComments;
    labels += numb[j].metka > 0 && numb[j].metka < kLabels && met[numb[j].metka].vmetka[0] != '\0';
  }
  // The block file keeps one comment record more than the block has (records 0..cn1).
  if (f >= kBlockLines || comments > kBlockComments - 1 || labels > kBlockLabels - 1) {
    capacity_message(kBlockTooLarge);
    return false;
  }
  ed.blk.ik = last, ed.blk.f = f, ed.blk.cn1 = 0, ed.blk.mn1 = 0, ed.blk.held = ed.blk.marked = true;
  for (int j = 0; j <= f; ++j) {
    const number& line = numb[ed.blk.in + j];
    number2& b = numb2[j];
    b = number2{};
    b.mcod = line.mcod;
    const int m = line.metka;
    if (m > 0 && m < kLabels && met[m].vmetka[0] != '\0') {
      met2[++ed.blk.mn1] = met[m];
      met2[ed.blk.mn1].nmet = static_cast<uint16_t>(j);
      b.metka = static_cast<int16_t>(ed.blk.mn1);
    }
    if (line.ncomment > 0 && line.ncomment < kComments) {
      text2[ed.blk.cn1++] = text[line.ncomment];
      b.ncomment = line.ncomment;
    }
  }
  return true;
}

// Alt+K; the new line is no line of the program yet.
Step copy_block() {
  copy_lines(std::min(ed.i, ed.imax));
  return Step::MnemonicContinue;
}

// The buffered block inserted at the cursor line, jump targets relocated
// (for a move, those into the marked lines follow them); the lines from the
// cursor row down are drawn again. False when the store has no room for it
// (nothing then changes).
bool paste_block(bool moving) {
  const int z = ed.blk.f + 1;
  int comments = 0, labels = 0;
  for (int j = 0; j <= ed.blk.f; ++j) {
    comments += numb2[j].ncomment != 0;
    labels += numb2[j].metka != 0;
  }
  const char* refusal = ed.imax + z > maxi                  ? kNoRoomLine
                        : ed.cn + comments >= kComments      ? kNoRoomComment
                        : ed.mn + labels >= kLabels          ? kNoRoomLabel
                                                             : nullptr;
  if (refusal) {
    capacity_message(refusal);
    return false;
  }
  drop_new_line_label();  // the lines move: it would stay behind, hidden
  const int from = ed.blk.in;
  if (ed.i <= ed.blk.in) ed.blk.in += z;
  else if (ed.i <= ed.blk.in + ed.blk.f) ed.blk.marked = false;  // the marked lines are split
  const int a = ed.i;
  ed.imax = insert_lines(numb, met, ed.imax, a, z, ed.mn, false, false);
  int m = 1, c = 0;
  for (int j = 0; j <= ed.blk.f; ++j) {
    number& line = numb[a + j];
    line.mcod = numb2[j].mcod;
    line.metka = line.ncomment = 0;
    if (numb2[j].metka != 0 && m < kBlockLabels) {
      met[++ed.mn] = met2[m++];
      met[ed.mn].vmetka[6] = '\0';
      met[ed.mn].nmet = line.number;
      line.metka = static_cast<int16_t>(ed.mn);
    }
    if (numb2[j].ncomment != 0 && c < kBlockComments) {
      text[++ed.cn] = text2[c++];
      text[ed.cn].comm[24] = '\0';
      line.ncomment = static_cast<int16_t>(ed.cn);
    }
  }
  relocate_paste(numb, ed.imax, a, z, moving ? from : -1);
  // Lines above keep their places, but their jump operands may have moved.
  for (int up = kListTop; up < ed.y; ++up) print_poke(numb, text, met, a - (ed.y - up), up, dir, a_ozy);
  window(1, ed.y, 80, kListBottom);
  textbackground(1);
  clrscr();
  int j = a, row = ed.y;
  for (; row <= kListBottom && j <= ed.imax; ++j, ++row) print_poke(numb, text, met, j, row, dir, a_ozy);
  --j, --row;
  if (j == ed.imax && row > kListTop && j > 0) --j, --row;  // stopped at the last line
  ed.i = j, ed.y = row;
  return true;
}

Step block_command(int n) {
  switch (n) {
    case K_ALT_N:
      ed.blk.in = ed.i, ed.blk.iy = ed.y;
      ed.blk.marked = false;
      return Step::MnemonicContinue;
    case K_ALT_K:
      return copy_block();
    case K_ALT_W:
      if (!ed.blk.held) {
        soun_d(50);
        return Step::MnemonicContinue;
      }
      wrrd1(numb2, text2, met2, ed.i, ed.blk.f, ed.blk.cn1, ed.blk.mn1, M_SAVE, 0, ed.par, ed.blk.f);
      return Step::MnemonicContinue;
    case K_ALT_R: {
      if (wrrd1(numb2, text2, met2, ed.i, ed.blk.f, ed.blk.cn1, ed.blk.mn1, M_OWN, 0, ed.par, ed.blk.f) == kBlockReadFailed)
        return Step::MnemonicContinue;
      ed.blk.f = ed.par[P_FILE_LAST], ed.blk.cn1 = ed.par[P_FILE_COMMENTS], ed.blk.mn1 = ed.par[P_FILE_LABELS];
      ed.blk.ik = ed.blk.f, ed.blk.in = 0;
      ed.blk.held = ed.blk.f >= 0;
      ed.blk.marked = false;  // no lines of this program were marked
      break;
    }
    default:  // Alt+C, Alt+P
      break;
  }
  if (!ed.blk.held) {
    soun_d(50);
    return Step::MnemonicContinue;
  }
  const int in = ed.blk.in;
  if (n == K_ALT_P && !ed.blk.marked) {
    // The marked lines were moved, or shifted by an edit, or are another
    // program's: a move would delete lines that are not the block.
    capacity_message(kNoMarkedBlock);
    return Step::MnemonicContinue;
  }
  if (n == K_ALT_P && ed.i > in && ed.i <= in + ed.blk.f) {
    // Into its own block: the paste would land inside the lines it deletes.
    capacity_message(kMoveIntoItself);
    return Step::MnemonicContinue;
  }
  // A move takes the marked lines as they are now, edits since Alt+K included.
  if (n == K_ALT_P && !copy_lines(ed.blk.ik)) return Step::MnemonicContinue;
  paint_field_normal();
  if (!paste_block(n == K_ALT_P)) return Step::Mnemonic;
  if (n == K_ALT_P) {
    ed.imax = delete_lines(numb, met, ed.imax, ed.blk.in, ed.blk.f + 1, ed.mn, true, false);
    ed.blk.marked = false;
    const int top = std::clamp(ed.blk.in - ed.blk.iy + kListTop, 0, std::max(ed.imax, 0));
    ed.y = print1(numb, text, met, top, ed.imax, 1, dir, a_ozy, ed.par);
    ed.i = ed.par[P_LINE];
  }
  return Step::Mnemonic;
}

// ---- the unsaved mark ----


std::vector<uint8_t> program_image() {
  return progfile::serialize(numb, text, met, ed.imax, ed.cn, ed.mn);
}
void mark_saved() { ed.saved_image = program_image(); }

const char* const kLeaveUnsaved = " Пpогpамма не записана. Выйти без записи?"_cp;
const char* const kOpenUnsaved = " Пpогpамма не записана. Откpыть без записи?"_cp;
const char* const kAnswerYes = " Да/Y "_cp;
const char* const kAnswerNo = " Нет/N "_cp;
constexpr int kAskLeft = 18, kAskTop = 10, kAskRight = 63, kAskBottom = 12;
constexpr int kAskYesX = 28, kAskNoX = 47;

// The question before the program is given up unsaved; true for "Да".
// Left and Right choose, Enter decides; Y or Д is "Да", N, Н or Esc "Нет".
bool ask_give_up(const char* question) {
  const console::SavedRect saved(kAskLeft, kAskTop, kAskRight, kAskBottom);
  const auto& frame = console::frame();
  const int x = frame.cursor_x, y = frame.cursor_y, attr = gettextattr();
  clear_cells(kAskLeft, kAskRight, kAskTop, undir);
  clear_cells(kAskLeft, kAskRight, kAskTop + 1, undir);
  clear_cells(kAskLeft, kAskRight, kAskTop + 2, undir);
  put_text(kAskLeft + 2, kAskTop, question, undir);
  static const std::string yes_keys = "YyДд"_cp, no_keys = "NnНн"_cp;
  bool yes = false;  // "Нет" at first: Enter alone loses nothing
  int answer = -1;
  while (answer < 0) {
    put_text(kAskYesX, kAskTop + 2, kAnswerYes, yes ? 14 : undir);
    put_text(kAskNoX, kAskTop + 2, kAnswerNo, yes ? undir : 14);
    const int c = getch();
    const int scan = c == 0 ? getch() : 0;
    if (c == 0 && scan == console::scan::Left) yes = true;
    else if (c == 0 && scan == console::scan::Right) yes = false;
    else if (c == K_ENTER) answer = yes;
    else if (c == K_ESC) answer = 0;
    else if (c != 0 && yes_keys.find(static_cast<char>(c)) != std::string::npos) answer = 1;
    else if (c != 0 && no_keys.find(static_cast<char>(c)) != std::string::npos) answer = 0;
  }
  saved.restore();
  window(1, 1, 80, 25);
  textattr(attr);
  gotoxy(x, y);
  return answer == 1;
}

// ---- command dispatch ----

Step run_simulator() {
  ed.par[P_LINE] = ed.i;
  ed.par[P_LAST] = ed.imax;
  ed.par[P_ROW] = ed.y;
  const bool started = work(numb, text, met, ed.cn, ed.mn, ed.imax, ed.i, K_F8, ed.y, ed.par, ed.k) != kNotStarted;
  draw_frame(kKeyLine);
  ed.imax = std::clamp(ed.par[P_LAST], -1, maxi);
  ed.i = ed.par[P_LINE];
  ed.y = ed.par[P_ROW];
  show_listing();
  if (!started) return back_on_line();
  forget_operands();
  return ed.i > ed.imax ? Step::Mnemonic : Step::NextLine;  // the new line is not added by a run
}

Step open_program(bool from_start) {
  for (int s = 0; s < 4; ++s) ed.par[s] = 0;
  int r = wrrd(numb, text, met, ed.i, ed.imax, ed.cn, ed.mn, ed.k, 0, ed.par, 0, buf_t);
  draw_frame(kKeyLine);
  if (r == kOpenCancelled) {
    if (!from_start) {
      show_listing();
      return back_on_line();
    }
    ed.i = 0, ed.y = kListTop, ed.imax = -1, ed.cn = ed.mn = 0;
    mark_saved();
    return Step::NewLine;
  }
  forget_operands();
  ed.blk.marked = false;
  ed.imax = std::clamp(r, -1, maxi);
  ed.cn = std::clamp(ed.par[P_FILE_COMMENTS], 0, kComments - 1);
  ed.mn = std::clamp(ed.par[P_FILE_LABELS], 0, kLabels - 1);
  if (ed.imax >= 0 && numb[ed.imax].mcod == 0) --ed.imax;  // a trailing empty line is dropped
  mark_saved();
  if (ed.imax < 0) {
    ed.i = 0, ed.y = kListTop;
    return Step::NewLine;
  }
  ed.i = -1;
  int row = kListTop;
  for (; ed.i < ed.imax && row <= kListBottom; ++row) print_poke(numb, text, met, ++ed.i, row, dir, a_ozy);
  ed.y = row - 1;
  return ed.k == M_DEMO ? run_simulator() : Step::Mnemonic;
}

Step dispatch(int n, From from) {
  if (n == K_F7) {
    if (from != From::Mnemonic) return no_action();
    return !program_unsaved() || ask_give_up(kLeaveUnsaved) ? Step::End : Step::MnemonicContinue;
  }
  if (n >= K_F2 && n <= K_F5) {
    if ((n == K_F2 || n == K_F3) && ed.i <= ed.blk.in + ed.blk.f) ed.blk.marked = false;  // lines may shift under it
    if (n == K_F2 || n == K_F3) drop_new_line_label();
    ed.imax = std::clamp(wr_rd(numb, text, met, ed.imax, ed.i, n, ed.y, ed.cn, ed.mn, 0), -1, maxi);
    show_listing();
    return back_on_line();
  }
  if (n == K_F6) {
    n = ed.n = menu(MENU_COMMANDS);
    ed.k = M_OWN;
  }
  switch (n) {
    case C_SAVE: {
      // A label typed on the new line belongs to no line of the file.
      const int last = ed.imax + 1;
      const int e = last <= maxi && ed.new_line_label > 0 && numb[last].metka == ed.new_line_label ? ed.new_line_label : 0;
      const met1 kept = met[e];
      if (e > 0) clean(e, 6), met[e].nmet = 0;
      const bool written = wrrd(numb, text, met, ed.i, ed.imax, ed.cn, ed.mn, M_SAVE, 0, ed.par, 0, buf_t) != kNotSaved;
      if (e > 0) met[e] = kept;
      if (written) mark_saved();
      show_listing();
      return back_on_line();
    }
    case C_OPEN:
      if (program_unsaved() && !ask_give_up(kOpenUnsaved)) {
        show_listing();
        return back_on_line();
      }
      return open_program(false);
    case C_SEARCH: {
      const int i0 = ed.i;
      clear_line_message();  // the search may redraw the listing beside it
      ed.par[P_FOUND_ROW] = ed.y;
      ed.i = find(C_SEARCH, numb, text, met, ed.i, ed.imax, ed.cn, ed.mn, ed.par, ed.y, buf_t, 0, FIND_DIALOG);
      ed.y = ed.par[P_FOUND_ROW];
      if (ed.i < 0 || ed.i > ed.imax + 1 || ed.y < kListTop || ed.y > kListBottom) {
        ed.i = std::clamp(ed.i, 0, ed.imax + 1);
        ed.y = kListTop;
        show_listing();
      }
      if (ed.i == i0) return back_on_line();
      forget_operands();
      return Step::Mnemonic;
    }
    case C_MENU4:
      exercise_statement();
      return back_on_line();
    case C_MENU5:
      exercise_check(numb, ed.imax);
      return back_on_line();
    case K_F8:
      return run_simulator();
    case K_F1:
      menu(MENU_HELP);
      return from == From::Mnemonic ? Step::MnemonicContinue : Step::ByteContinue;
    default:
      return no_action();
  }
}

Step step(Step s) {
  switch (s) {
    case Step::NewLine: return enter_line();
    case Step::Mnemonic:
      if (ed.nbn > 0) return operand_line();
      if (!entering_operand()) return mnemonic_field(true);
      clear_cells(kByteLeft, kByteRight, ed.y, dir);  // nothing typed there yet
      return byte_field(true);
    case Step::MnemonicContinue: return mnemonic_field(false);
    case Step::Byte: return byte_field(true);
    case Step::ByteContinue: return byte_field(false);
    case Step::Label: return label_field();
    case Step::NextLine: return next_line();
    case Step::End: break;
  }
  return Step::End;
}

}  // namespace

const EditorState& editor_state() { return ed; }

bool program_unsaved() { return ed.editing && program_image() != ed.saved_image; }

int trainer_main() {
  ed = EditorState{};
  exercise_reset();
  int choice = start_screen();
  // An exercise begins a new program at its start address; Esc in the list
  // comes back here.
  while (choice == kStartExercises) {
    if (exercise_menu()) {
      ed.preset_start = exercise_start();
      choice = console::scan::F1;
    } else {
      choice = start_screen();
    }
  }
  if (choice == kStartQuit) return 0;
  draw_frame(kKeyLine);
  mark_saved();
  ed.editing = true;
  Step s = Step::NewLine;
  if (choice != console::scan::F1) {
    ed.k = choice == console::scan::F2 ? M_OWN : M_DEMO;
    s = open_program(true);
  }
  while (s != Step::End) s = step(s);
  ed.editing = false;
  return 0;
}
