// The simulator's screen apart from the run itself: the cell writers, the
// kept key and the messages its steps and dialogs share with the run
// (WORK_PANELS.h), T in the header, printw, the register panel, the RAM and
// port panels and the RAM window.
#include "WORK_PANELS.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <utility>

#include "WORK.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

namespace simscreen {

using console::SavedRect;

// Columns and rows count from 1 and a cell takes two bytes, so column 80 of row 25 is at offset 2
// * (80 * 24 + 79) = 3998. The character is masked to its low byte; a negative char would
// otherwise spill into the attribute above it.
void put_cell(int x, int y, int ch, int attr) {
  poke(a_ozy, 2 * (80 * (y - 1) + (x - 1)), static_cast<uint16_t>((attr << 8) | (ch & 0xFF)));
}
void fill(int x1, int x2, int y, int attr) {
  for (int x = x1; x <= x2; ++x) put_cell(x, y, ' ', attr);
}
void fill_rect(int x1, int y1, int x2, int y2, int attr) {
  for (int y = y1; y <= y2; ++y) fill(x1, x2, y, attr);
}
// The digits come out lowest first, so they gather in s and are written backwards. A value wider
// than `digits` is not cut: 0x123 with two digits takes three cells and returns 3, and the caller
// has to allow for the width.
int put_hex(int x, int y, int attr, unsigned value, int digits) {
  char s[12];
  int n = 0;
  do {
    s[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0 || n < digits);
  for (int k = n - 1; k >= 0; --k) put_cell(x++, y, s[k], attr);
  return n;
}
// The first cell that is no digit decides the result, whatever was read before it: a blank in any
// place makes the whole number -1. Cells "1f" give 1 * 16 + 15 = 31.
int read_hex_cells(int x, int y, int n) {
  int v = 0;
  for (int k = 0; k < n; ++k) {
    const int c = read_cell(x + k, y).ch & 0x7F;
    if (c == ' ' || c == 0) return -1;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    v = v * 16 + d;
  }
  return v;
}

// The key that closed the last message, left for the next key read (as
// read_key gives it); -1 none.
namespace {
int g_kept_key = -1;
}  // namespace

int read_key() {
  // The exchange empties the slot as it hands the key over, so a kept key is read once.
  if (g_kept_key >= 0) return std::exchange(g_kept_key, -1);
  const int c = getch();
  // A zero from getch announces an extended key; its scan code has to be fetched at once, or the
  // next read would take it for an ordinary key.
  if (c == 0) return console::key::extended(getch());
  return c;
}
bool key_waiting() { return g_kept_key >= 0 || kbhit(); }
void drop_kept_key() { g_kept_key = -1; }

void wait_key_kept() {
  // Without this, read_key would return the key of the previous message at once and the new
  // message would vanish unread.
  drop_kept_key();
  g_kept_key = read_key();
}

// ---- texts ------------------------------------------------------------------------
const char* const kHeader = "  метка  адpес   код     мнемокод/комментаpий F6 меню F9 ускp.T=          сек"_cp;
const char* const kKeyLine = "F1 команды F2 шаг F3 пpеpыв. F4 назад F5 авт.Стоп-любой ключ F7 выход F8 Повтоp"_cp;
const char* const kBits = "D7 D6 D5 D4 D3 D2 D1 D0";

// Each bit takes three cells, so the digit of bit b stands in column 58 + 3 * (7 - b): bit 7 in
// 58, bit 0 in 79. inportvv puts its cursor and the typed digits by the same formula.
void put_bits(int value) {
  for (int b = 7; b >= 0; --b) put_text(57 + 3 * (7 - b), 13, ((value >> b) & 1) ? " 1 " : " 0 ", kGrey);
}

// Element 0 holds the count; after it come pairs of port address and value. With two ports in the
// table a third gets its address in element 5 and its value, 0, in element 6, and 5 is returned;
// callers find the value at the result + 1.
int port_slot(int* table, int port) {
  const int count = table[0];
  for (int k = 0; k < count; ++k)
    if (table[2 * k + 1] == port) return 2 * k + 1;
  // Tested after the search, so a port already in a full table is still found.
  if (count >= kMaxPorts) return -1;
  table[2 * count + 1] = port;
  table[2 * count + 2] = 0;
  table[0] = count + 1;
  return 2 * count + 1;
}

void message_until_key(int x1, int x2, int attr, const char* text) {
  // The cells have to be saved before fill overwrites them.
  SavedRect area(x1, 11, x2, 11);
  fill(x1, x2, 11, attr);
  put_text(x1, 11, text, attr);
  wait_key_kept();
  area.restore();
}

void ports_full_message() { message_until_key(45, 80, kBlack, "Не более 19 поpтов"_cp); }

void unreadable_message(unsigned address) {
  char s[64];
  std::snprintf(s, sizeof s, "Чтение %04x вне ОЗУ и пpогpаммы: FF"_cp, address);
  message_until_key(45, 80, kBlinkWhite, s);
  textcolor(14);
}

void outside_program_message(unsigned address) {
  char s[64];
  std::snprintf(s, sizeof s, "Пеpеход на %04x - вне пpогpаммы"_cp, address);
  message_until_key(45, 80, kBlinkWhite, s);
  textcolor(14);
}

// The columns matter beyond the looks: the address in 66-69 and the value in 74-75 are read back
// from the screen by printozy, printozys and the RAM window. An address outside the RAM shows ff.
void ram_row(int row, int address, const int* ozy, int minozy) {
  put_text(61, row, "     ", kGrey);
  put_hex(66, row, kGrey, address, 4);
  put_text(70, row, "    ", kGrey);
  const int k = address - minozy;
  put_hex(74, row, kGrey, k >= 0 && k < kRamCells ? ozy[k] & 0xFF : 0xFF, 2);
}

}  // namespace simscreen

using namespace simscreen;

// Counts a million cycles to the second and gives up decimals as the seconds grow; the result is
// the text's length.
int format_time(uint64_t cycles, char* out) {
  const uint64_t seconds = cycles / 1000000, micro = cycles % 1000000;
  int digits = 1;
  for (uint64_t v = seconds; v >= 10; v /= 10) ++digits;
  if (digits <= 3) return std::snprintf(out, kTimeWidth + 1, "%" PRIu64 ".%06" PRIu64, seconds, micro);
  if (digits <= 8) {
    // Seconds and decimals together make nine digits. For 12345 s and 678901 millionths, four
    // decimals remain, scale becomes 100 and the text is 12345.6789; the rest is cut, not rounded.
    const int decimals = 9 - digits;
    uint64_t scale = 1;
    for (int k = decimals; k < 6; ++k) scale *= 10;
    return std::snprintf(out, kTimeWidth + 1, "%" PRIu64 ".%0*" PRIu64, seconds, decimals, micro / scale);
  }
  if (digits <= kTimeWidth) return std::snprintf(out, kTimeWidth + 1, "%" PRIu64, seconds);
  return std::snprintf(out, kTimeWidth + 1, "%.4e", static_cast<double>(seconds));
}

void show_time(uint64_t cycles) {
  char s[kTimeWidth + 1];
  const int n = format_time(cycles, s);
  // Clears the whole field first, since a shorter text would leave the end of a longer one
  // standing.
  fill(65, 64 + kTimeWidth, 1, kBlack);
  put_text(65, 1, std::string_view(s, n), kBlack);
}

// ---- the listing ----------------------------------------------------------------

void printw(number* numb, comment* text, met1* met, int mn, int cn, int i, int y, int imax, int* par,
            int a_ozy) {
  while (y <= 24 && i <= imax) {
    print_poke(numb, text, met, i, y, dir, a_ozy);
    ++y;
    ++i;
  }
  par[P_LINE] = i;
  par[P_LAST] = imax;
  par[P_ROW] = y;
}

// ---- register panel ---------------------------------------------------------------

namespace {
void register_values(int SP, const int* ron, const int* pris) {
  // The flags are placed from the width of A: two digits put Z in column 66, under its caption. A
  // value of A above ff would push them to the right.
  const int w = put_hex(60, 4, kBlue, ron[R_A], 2);
  constexpr int kFlagOrder[5] = {F_Z, F_M, F_C, F_AC, F_P};
  for (int k = 0; k < 5; ++k) put_hex(60 + w + 4 + 3 * k, 4, kBlue, pris[kFlagOrder[k]], 1);
  for (int r = R_B; r <= R_L; ++r) put_hex(61 + 3 * r, 6, kBlue, ron[r], 2);
  put_hex(67, 8, kBlue, SP & 0xFFFF, 4);
}
}  // namespace

// Draws the frame and the values, and also trims the caller's registers to bytes in place; that
// has to precede register_values, which cuts nothing but SP.
void registr(int SP, int* ron, int* pris) {
  fill_rect(57, 2, 80, 8, kGrey);
  put_text(57, 2, "      Pегистp пpизнаков"_cp, kGrey);
  put_text(60, 3, " A    Z  M  C  AC P ", kGrey);
  fill(60, 78, 4, kBlue);
  ron[R_A] &= 0xFF;
  for (int f = F_Z; f <= F_AC; ++f) pris[f] &= 1;
  put_text(61, 5, "B  C  D  E  H  L ", kGrey);
  fill(61, 80, 6, kBlue);
  for (int r = R_B; r <= R_L; ++r) ron[r] &= 0xFF;
  put_text(61, 7, "       SP         ", kGrey);
  fill(67, 70, 8, kBlue);
  register_values(SP, ron, pris);
}

// Rewrites the values alone, so the frame drawn by registr must already be on the screen.
void registrrep(int SP, int* ron, int* pris) {
  register_values(SP, ron, pris);
  textbackground(1);
}

// ---- RAM and port panels ------------------------------------------------------------

void printozy(int numozy, int* ozy, int minozy, int maxozy, int n) {
  const unsigned a = numozy & 0xFFFF;
  const int last = read_hex_cells(66, 24, 4);
  // With n = 0 an address already on the panel has just its own row redrawn. If row 24 shows 800a,
  // address 8003 goes to row 8003 - 800a + 24 = 17. A blank row 24 reads as -1 and leads to a full
  // redraw.
  if (n == 0 && last != -1 && a <= static_cast<unsigned>(last) && a + 10 >= static_cast<unsigned>(last)) {
    ram_row(static_cast<int>(a) - last + 24, a, ozy, minozy);
  } else {
    fill_rect(61, 14, 78, 24, kGrey);
    for (int k = 0; k < 11; ++k) {
      const unsigned address = a + k;
      // Rows past the end of the RAM stay blank; the address does not wrap round to 0.
      if (address > static_cast<unsigned>(maxozy & 0xFFFF) || address > 0xFFFF) break;
      ram_row(14 + k, address, ozy, minozy);
    }
  }
  textbackground(1);
}

// Scrolls the panel by one address, forward for 304 and back for 303: ten rows are copied and the
// freed one is drawn from the RAM. The position comes from the screen, so with row 14 blank
// nothing happens.
void printozys(int numozy, int* ozy, int minozy, int maxozy, int n) {
  const int first = read_hex_cells(66, 14, 4);
  if (first < 0) return;
  std::array<char, 2 * 18 * 11> rows{};
  if (n == 304) {
    const int f = first + 1;
    // The new bottom row, f + 10, must not pass maxozy. With maxozy = 80ff and 80f5 on top, f is
    // 80f6, the difference is 9 and the panel stays.
    if (maxozy - f <= 9) return;
    gettext(61, 15, 78, 24, rows.data());
    puttext(61, 14, 78, 23, rows.data());
    fill(61, 78, 24, kGrey);
    ram_row(24, f + 10, ozy, minozy);
  } else if (n == 303) {
    if (first - minozy <= 0) return;
    gettext(61, 14, 78, 23, rows.data());
    puttext(61, 15, 78, 24, rows.data());
    fill(61, 78, 14, kGrey);
    ram_row(14, first - 1, ozy, minozy);
  }
  textbackground(1);
}

// j is the element of the port's address, as port_slot returns it; the value follows in j + 1.
void print_porto(int* out_port, int j, int c) {
  fill_rect(58, 11, 80, 13, kGrey);
  char s[48];
  std::snprintf(s, sizeof s, c == 0 ? "      Поpт вывода %02x "_cp : "      Поpт  ввода %02x "_cp,
                out_port[j] & 0xFF);
  put_text(58, 11, s, kGrey);
  put_text(58, 12, kBits, kGrey);
  put_bits(out_port[j + 1]);
}

// Each digit goes into the port's value as it is typed, so Enter halfway keeps the bits already
// entered and leaves the others. The result is 0 when nothing but digits and Enter was pressed, 3
// after any other key.
int inportvv(int* in_port, int j) {
  char s[96];
  fill(1, 80, 25, kBlack);
  std::snprintf(s, sizeof s, " Измените тpебуемые pазpяды на входе поpта %02x и нажмите Enter  "_cp,
                in_port[j] & 0xFF);
  put_text(1, 25, s, kBlack);
  fill(59, 80, 11, kGrey);
  std::snprintf(s, sizeof s, "   Поpт  ввода %02x "_cp, in_port[j] & 0xFF);
  put_text(59, 11, s, kGrey);
  put_text(58, 12, kBits, kGrey);
  put_bits(in_port[j + 1]);
  int m = 0;
  int b = 7;
  int digits = 0;
  window(1, 1, 80, 25);
  _setcursortype(_SOLIDCURSOR);
  // Ends after eight digits even if Left went back over some, or once a digit on bit 0 has taken b
  // to -1. The arrows alone keep b within 0..7.
  while (digits < 8 && b >= 0) {
    gotoxy(58 + 3 * (7 - b), 13);
    const int key = read_key();
    soun_d(40);
    if (key == console::key::Enter) break;
    if (key == '0' || key == '1') {
      const int bit = key - '0';
      put_cell(58 + 3 * (7 - b), 13, key, kGrey);
      in_port[j + 1] = (in_port[j + 1] & ~(1 << b)) | (bit << b);
      --b;
      ++digits;
      continue;
    }
    m = 3;
    if (key == console::key::extended(console::scan::Right) && b > 0) --b;
    if (key == console::key::extended(console::scan::Left) && b < 7) ++b;
  }
  _setcursortype(_NOCURSOR);
  fill(1, 80, 25, kBlack);
  put_text(1, 25, kKeyLine, kBlack);
  textbackground(1);
  return m;
}

// ---- RAM window (menu action 323) ---------------------------------------------------

namespace {
// Highlighting repaints the value that the screen shows; removing the highlight takes it from the
// RAM again, so digits typed but not entered disappear.
void ram_cursor_row(int yozy, bool highlighted, const int* ozy, int minozy) {
  if (highlighted) {
    // Read before the fill below, which blanks these cells.
    const int shown = read_hex_cells(74, yozy, 2);
    fill(73, 76, yozy, kBlue);
    if (shown >= 0) {
      put_cell(73, yozy, ' ', kBlue);
      put_hex(74, yozy, kBlue, shown, 2);
    }
    return;
  }
  const int address = read_hex_cells(66, yozy, 4);
  fill(73, 76, yozy, kGrey);
  const int k = address - minozy;
  if (address >= 0 && k >= 0 && k < kRamCells) put_hex(74, yozy, kGrey, ozy[k] & 0xFF, 2);
}
}  // namespace

void ram_window(int* ozy, int minozy, int maxozy, int& numozy,
                const std::function<void(unsigned address, int value)>& storing) {
  minozy &= 0xFFFF;
  maxozy &= 0xFFFF;
  window(1, 1, 80, 25);
  _setcursortype(_NOCURSOR);
  fill(1, 80, 25, kBlack);
  put_text(1, 25, " PgDn впеpед  PgUp  назад  Esc возвpат  "_cp, kBlack);
  SavedRect area(40, 12, 80, 12);
  fill(40, 57, 12, undir);
  put_text(40, 12, "Введите адpес ОЗУ"_cp, undir);
  fill(58, 61, 12, kBlack);
  gotoxy(58, 12);
  _setcursortype(_SOLIDCURSOR);
  int yozy = 14;
  const int asked = vvod(0, 4, buf);
  if (asked != K_ESC && asked != K_PGDN && asked != K_PGUP && asked != K_UP && asked != K_DOWN) {
    int a = read_t(0, 4, 58, 12);
    if (a <= minozy) a = minozy;
    // An address at or past the end is drawn back so that the panel is full: with maxozy = 80ff,
    // 9000 becomes 80f5 and the eleven rows end at 80ff.
    if (a >= maxozy) a = maxozy - 10 < minozy ? minozy : maxozy - 10;
    numozy = a;
    printozy(numozy, ozy, minozy, maxozy, 1);
  }
  area.restore();
  ram_cursor_row(yozy, true, ozy, minozy);
  for (;;) {
    window(1, 1, 80, 25);
    gotoxy(74, yozy);
    _setcursortype(_NORMALCURSOR);
    const int key = vvod(0, 2, buf);
    _setcursortype(_NOCURSOR);
    const int row_address = read_hex_cells(66, yozy, 4);
    switch (key) {
      case K_ENTER:
      case K_DOWN:
      case K_UP: {
        if (key == K_ENTER) {
          const int value = read_hex_cells(74, yozy, 2);
          const int k = row_address - minozy;
          // A blank value or a row without an address stores nothing.
          if (row_address >= 0 && value >= 0 && k >= 0 && k < kRamCells) {
            // Called before the assignment, while ozy still holds the old value.
            if (storing) storing(static_cast<unsigned>(row_address), value);
            ozy[k] = value;
          }
        }
        ram_cursor_row(yozy, false, ozy, minozy);
        if (key == K_UP) {
          if (yozy > 14) --yozy;
          else printozys(numozy, ozy, minozy, maxozy, 303);
        } else {
          if (yozy < 24) ++yozy;
          else printozys(numozy, ozy, minozy, maxozy, 304);
        }
        const int now = read_hex_cells(66, yozy, 4);
        // On a blank row numozy keeps the last address it had.
        if (now >= 0) numozy = now;
        ram_cursor_row(yozy, true, ozy, minozy);
        break;
      }
      case K_ESC:
        ram_cursor_row(yozy, false, ozy, minozy);
        if (row_address >= 0) numozy = row_address;
        fill(1, 80, 25, kBlack);
        put_text(1, 25, kKeyLine, kBlack);
        textbackground(1);
        _setcursortype(_NOCURSOR);
        return;
      case K_PGDN:
      case K_PGUP: {
        // Paging starts from numozy, which after Up or Down is the address of the cursor's row,
        // not of the top one. Near the end PgDn goes to maxozy itself, leaving a single row
        // filled.
        int a = numozy & 0xFFFF;
        if (a < minozy) a = minozy;
        if (a > maxozy) a = maxozy;
        if (key == K_PGDN) a = maxozy - a < 10 ? maxozy : a + 10;
        else a = a - 10 < minozy ? minozy : a - 10;
        numozy = a;
        printozy(numozy, ozy, minozy, maxozy, 1);
        // The cursor keeps its row, which may now be blank; then only the highlight is drawn.
        ram_cursor_row(yozy, true, ozy, minozy);
        break;
      }
      default:
        soun_d(40);
        break;
    }
  }
}

