// The editor module. Sections, lowest level first: the program store, the
// console and keyboard primitives, the listing view, the start screen and
// the editor loop with line entry in its three fields.
#include "TEST.h"

#include <algorithm>
#include <cstring>

#include "DATA.h"
#include "conio.h"
#include "backend.h"
#include "cp866.h"

// ---- program store ------------------------------------------------------------

number numb[kLines];
comment text[kComments];
met1 met[kLabels];
number2 numb2[kBlockLines];
comment2 text2[kBlockComments];
met3 met2[kBlockLabels];

char buf[32], buf_t[32], buf3[12], bufw3un[62], bufw3d[62];

void clr_st(number* numb, comment*, met1*) {
  for (int j = 0; j <= maxi; ++j) numb[j] = number{};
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
constexpr int kAltH = 35;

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

// Echo of a typed byte at the cursor, keeping the cell's attribute. BEL, BS,
// LF and CR would move the cursor instead of showing, so they are written
// straight into the cell.
void echo(int c) {
  if (c == 7 || c == 8 || c == 10 || c == 13) {
    put_glyph_keep_attr(console::frame().cursor_x, console::frame().cursor_y, c);
    gotoxy(wherex() + 1, wherey());
  } else {
    plain_putch(c);
  }
}

void cursor_left() { gotoxy(wherex() - 1, wherey()); }
void cursor_right() { gotoxy(wherex() + 1, wherey()); }

// A blank at the cursor, the cursor staying on that cell.
void blank_at_cursor() {
  int x = wherex(), y = wherey();
  plain_putch(' ');
  gotoxy(x, y);
}

}  // namespace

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
      if (s == kAltH) {
        if (hex) continue;  // a hexadecimal field takes digits only
        c = 'p';
      } else {
        if (s7 == 81) return K_PGDN;
        if (s7 == 73) return K_PGUP;
        if (s7 >= 59 && s7 <= 70) return s7 + 251;
        if (s7 == 77) {
          ++p;
          if (p >= a) return K_RIGHT;
          cursor_right();
          continue;
        }
        if (s7 == 75) {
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
        if (s7 == 72) return K_UP;
        if (s7 == 80) return K_DOWN;
        return s7;
      }
    } else if (hex) {
      if (is_hex_digit(c)) {
        if (buf != nullptr && p < 32) buf[p] = static_cast<char>(c);
        echo(c);
        ++p;
      } else if (c == K_ENTER) {
        return K_ENTER;
      } else if (c == 8) {
        blank_at_cursor();
      }
      continue;
    }
    // Text field (also Alt+H as "p").
    if (c == 8) {
      if (p > 0) --p;
      soun_d(50);
      cursor_left();
      blank_at_cursor();
      continue;
    }
    if (c != K_ENTER && p >= 0 && p < 32) buf_t[p] = static_cast<char>(c);
    if (c == K_ENTER) return p == 0 ? K_EMPTY_ENTER : K_DONE;
    echo(c);
    if (p >= a - 1) {
      --p;
      cursor_left();
      soun_d(20);
    }
    ++p;
  }
  soun_d(20);
  return K_DONE;
}

void read_text(int a, int x, int y) {
  clear(buf_t);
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
      if (n < 31) buf_t[n++] = static_cast<char>(c.ch);
    }
    if (empty) std::memset(buf_t, 0, 25);
    return;
  }
  for (int j = 0; j < 6; ++j) {
    int c = read_cell(x + j, y).ch & 0x7F;
    if (c != kBlank) buf_t[n++] = static_cast<char>(c);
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
    if (a == 0 && r < 245) cprintf("%02x", cod[r] & 0xFF);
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
  par[0] = i - 1;
  return row - 1;
}

// ---- start screen ------------------------------------------------------------------

namespace {

const char* const kHeader = "  метка  адpес   код     мнемокод/комментаpий     F8 выполнить"_cp;
const char* const kStartLine = "F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы"_cp;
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

// The start screen: saves the two field images and waits for F1, F2 or F3
// (or the plain keys with the same codes). Returns the code, 59..61.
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
    if (c == 0) c = getch();
    soun_d(50);
    if (c >= 59 && c <= 61) return c;
  }
}

}  // namespace

int trainer_main() {
  start_screen();
  draw_frame(kKeyLine);
  return 0;
}
