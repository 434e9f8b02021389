// The simulator's questions; see WORK_DIALOGS.h.
#include "WORK_DIALOGS.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

#include "WORK_PANELS.h"
#include "WORK_UNDO.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

namespace simdialog {

using namespace simscreen;
using console::SavedRect;

namespace {

// Distance of an address past the first line's address, modulo 2^16, so a program that wraps past
// FFFF still compares in running order: with the first line at FFF0, address 0005 gives 15h and
// sorts after FFFF, which gives 0Fh.
unsigned order(const number* numb, unsigned address) { return (address - numb[0].number) & 0xFFFF; }

// The typed initial time in whole cycles: a decimal number of seconds
// (digits with a point and an exponent, as scanf's %f takes them), at least 0
// and no more than the cycle count holds. Empty when the text is not one.
std::optional<uint64_t> time_in_cycles(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  // The sign is cut from this copy only. typed keeps it for the negative test below, and
  // from_chars would not take a leading plus.
  std::string_view number = typed;
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) number.remove_prefix(1);
  std::size_t k = 0, digits = 0;
  while (k < number.size() && std::isdigit(static_cast<unsigned char>(number[k]))) ++k, ++digits;
  if (k < number.size() && number[k] == '.') ++k;
  while (k < number.size() && std::isdigit(static_cast<unsigned char>(number[k]))) ++k, ++digits;
  // digits counts both sides of the point, so "5." and ".5" pass while a lone "." does not.
  if (digits == 0) return std::nullopt;
  if (k < number.size() && (number[k] == 'e' || number[k] == 'E')) {
    ++k;
    if (k < number.size() && (number[k] == '+' || number[k] == '-')) ++k;
    std::size_t exponent = 0;
    while (k < number.size() && std::isdigit(static_cast<unsigned char>(number[k]))) ++k, ++exponent;
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (exponent == 0) return std::nullopt;
  }
  if (k != number.size()) return std::nullopt;
  double seconds = 0;
#if defined(__cpp_lib_to_chars)
  const char* first = number.data();
  const auto [end, error] = std::from_chars(first, first + number.size(), seconds);
  if (error != std::errc{} || end != first + number.size()) return std::nullopt;
#else
  // The browser build's library has no floating-point from_chars.
  std::istringstream in{std::string(number)};
  // The classic locale keeps the point as the decimal separator whatever the global locale is.
  in.imbue(std::locale::classic());
  if (!(in >> seconds) || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
#endif
  // The number was parsed without its sign, so the sign is judged here: "-0" passes as zero, "-1"
  // is refused.
  if (typed.front() == '-' && seconds != 0) return std::nullopt;
  // Adding a half makes the truncating cast round to the nearest cycle: 0.0000026 s is 2.6 cycles,
  // becomes 3.1 and is stored as 3.
  const double cycles = seconds * 1e6 + 0.5;
  // This must come before the cast, because converting a double that does not fit in uint64_t is
  // undefined.
  if (!std::isfinite(cycles) || cycles >= 18446744073709551616.0) return std::nullopt;  // 2^64
  return static_cast<uint64_t>(cycles);
}

}  // namespace

// ---- before the run ----

bool in_program(const number* numb, int imax, unsigned address) {
  // The last line's address is still inside. For a program from FFF0 to 0010 the limit is 20h, so
  // 0005 (15h) is in and 0011 (21h) is out.
  return order(numb, address) <= order(numb, numb[imax].number);
}

// Index of the first line at or after the address, so an address between two lines gives the later
// one. After in_program has accepted the address, line imax matches at the latest and the fallback
// is not reached.
int start_line(const number* numb, int imax, int address) {
  const unsigned wanted = order(numb, static_cast<unsigned>(address));
  for (int k = 0; k <= imax; ++k)
    if (order(numb, numb[k].number) >= wanted) return k;
  return imax;
}

// A program that wraps past FFFF names the end nearer to the address.
void refuse_start(const number* numb, int imax, unsigned address) {
  const unsigned first = numb[0].number, last = numb[imax].number;
  // The address is already known to be outside. For a program from FFF0 to 0010, address 0020 lies
  // 10h past the end but FFD0h before the start, so the last address is named; a tie names the
  // first.
  const bool after_last = first <= last ? address > last : ((address - last) & 0xFFFF) < ((first - address) & 0xFFFF);
  char s[48];
  if (after_last) std::snprintf(s, sizeof s, "Последний адpес %04x"_cp, last);
  else std::snprintf(s, sizeof s, "Пеpвый  адpес   %04x"_cp, first);
  fill(19, 80, 3, kBlue);
  put_text(19, 3, s, kBlue);
}

// Returns the line to start from, or -1 on Esc. address is written before it is checked, so after
// a refused try followed by Esc it holds the refused value.
int ask_start(const number* numb, int imax, int& address) {
  for (;;) {
    fill(1, 80, 2, kBlue);
    put_text(1, 2, "  Введите 4-х значный 16-тиpичный начальный адpес "_cp, kBlue);
    fill(10, 13, 3, undir);
    // gotoxy counts from the window's corner and window homes the cursor, so the full-screen
    // window is set first and the cursor placed after it.
    window(1, 1, 80, 25);
    gotoxy(10, 3);
    _setcursortype(_SOLIDCURSOR);
    const int ending = vvod(0, 4, buf);
    if (ending == K_ESC) return -1;
    if (ending != K_DONE) continue;
    address = read_t(0, 4, 10, 3);
    if (in_program(numb, imax, static_cast<unsigned>(address))) {
      fill(19, 80, 3, kBlue);
      return start_line(numb, imax, address);
    }
    refuse_start(numb, imax, static_cast<unsigned>(address));
  }
}

// A range longer than the RAM or ending before it starts is refused and
// asked again.
bool ask_ram(Machine& m) {
  for (int attempt = 0;; ++attempt) {
    int bounds[2];
    for (int q = 0; q < 2; ++q) {
      const int row = 4 + 2 * q;
      fill(1, 80, row, kBlue);
      put_text(1, row,
               q == 0 ? "  Введите 4-х значный 16-тиpичный начальный адpес ОЗУ"_cp
                      : "  Введите 4-х значный 16-тиpичный конечный адpес ОЗУ"_cp, kBlue);
      // The second field shares row 7 with the refusal text. On a retry that row is left alone, so
      // the reason stays readable until both bounds have been entered again.
      if (q == 0 || attempt == 0) fill(19, 80, row + 1, kBlue);
      int ending;
      do {
        fill(10, 13, row + 1, undir);
        gotoxy(10, row + 1);
        ending = vvod(0, 4, buf);
        // Esc at either bound leaves m untouched, since both bounds are stored together only after
        // the checks.
        if (ending == K_ESC) return false;
      } while (ending != K_DONE);
      bounds[q] = read_t(0, 4, 10, row + 1);
    }
    fill(19, 80, 7, kBlue);
    // Both bounds are included, so equal bounds give one cell, and 0000 to 1FFF, a difference of
    // 8191, just fits the 8192 cells. Machine::ram indexes by address minus minozy and relies on
    // this limit.
    if (bounds[1] < bounds[0]) {
      put_text(19, 7, "Конец ОЗУ ниже начала"_cp, kBlue);
    } else if (bounds[1] - bounds[0] >= kRamCells) {
      put_text(19, 7, "ОЗУ не более 8192 ячеек"_cp, kBlue);
    } else {
      m.minozy = static_cast<uint16_t>(bounds[0]);
      m.maxozy = static_cast<uint16_t>(bounds[1]);
      return true;
    }
  }
}

// ---- the F6 menu's questions ----

void ask_stops(Machine& m) {
  fill(58, 80, 9, kGrey);
  put_text(58, 9, "Введите адpес останова   "_cp, kGrey);
  window(1, 1, 80, 25);
  _setcursortype(_SOLIDCURSOR);
  for (int k = 0; k < 4; ++k) {
    const int x = 58 + 6 * k;
    gotoxy(x, 10);
    const int ending = vvod(0, 4, buf);
    // Other endings keep the stop as it was and go on to the next field. A blank field that is
    // stored reads -1, which means no stop.
    if (ending == 0 || ending == K_RIGHT) m.stop[k] = read_t(0, 4, x, 10);
  }
  _setcursortype(_NOCURSOR);
  fill(58, 80, 9, kGrey);
  put_text(58, 9, "    Адpес останова   "_cp, kGrey);
}

// Shows one port's entry and returns which panel is now on the screen, in undo's numbering.
int port_view(Machine& m, bool input) {
  constexpr int kBlinkYellow = 142;
  fill_rect(58, 11, 80, 13, kBlinkYellow | 0x70);
  put_text(58, 11, "Введите адpес поpта"_cp, kBlinkYellow | 0x70);
  window(1, 1, 80, 25);
  gotoxy(64, 12);
  _setcursortype(_SOLIDCURSOR);
  vvod(0, 2, buf);
  _setcursortype(_NOCURSOR);
  const int port = read_t(0, 2, 64, 12);
  int* table = input ? m.in_port.data() : m.out_port.data();
  // j is the table index of the port's address, with its value at j + 1: the second pair has j =
  // 3. An index of -1 means the port is not in the table.
  int j = -1;
  for (int k = 0; k < table[0]; ++k)
    if (table[2 * k + 1] == port) j = 2 * k + 1;
  int panel;
  if (j >= 0) {
    print_porto(table, j, input ? 1 : 0);
    panel = undo::panel_of(input, j);
  } else {
    put_text(58, 11, " Не использовался    "_cp, kBlinkYellow | 0x70);
    read_key();
    fill_rect(58, 11, 80, 13, kGrey);
    panel = undo::kPanelGrey;
  }
  textattr(kBlue);
  return panel;
}

// Esc, or Enter on an empty field, leaves T as it was; a value that is no
// time T can hold is refused with its bounds and asked again.
void ask_time(Machine& m) {
  constexpr int kField = 53, kFieldLength = 9;
  SavedRect area(40, 11, 80, 12);
  fill_rect(40, 11, 80, 12, dir);
  put_text(40, 11, "Введите начальное вpемя T ,но не более"_cp, dir);
  put_text(40, 12, "99 секунд"_cp, dir);
  window(1, 1, 80, 25);
  _setcursortype(_SOLIDCURSOR);
  // Keys pressed before the question appeared must not end up in the field.
  drop_kept_key();
  while (kbhit()) getch();
  for (;;) {
    std::string typed;
    int key;
    for (;;) {
      fill(kField, kField + kFieldLength - 1, 12, undir);
      put_text(kField, 12, typed, undir);
      // With nine characters typed the cursor stays on the last cell, column 61, instead of
      // leaving the field.
      gotoxy(kField + std::min<int>(typed.size(), kFieldLength - 1), 12);
      key = read_key();
      if (key == K_ENTER || key == K_ESC) break;
      if (key == '\b' || key == 0x7F) {
        if (!typed.empty()) typed.pop_back();
      } else if (key >= 0x20 && key < 0x7F) {
        // Any printable character is accepted here; whether the text is a time is decided only
        // after Enter.
        if (static_cast<int>(typed.size()) < kFieldLength) typed += static_cast<char>(key);
        else soun_d(20);
      }
    }
    if (key == K_ESC || typed.find_first_not_of(' ') == std::string::npos) break;
    if (const std::optional<uint64_t> cycles = time_in_cycles(typed)) {
      m.cycles = *cycles;
      break;
    }
    // The bounds replace the prompt inside the saved area, so the one restore at the end removes
    // either text.
    fill_rect(40, 11, 80, 12, dir);
    put_text(40, 11, "Вpемя T - от 0 до 1.8446e13 секунд"_cp, dir);
    put_text(40, 12, "Введите снова"_cp, dir);
  }
  _setcursortype(_NOCURSOR);
  area.restore();
  show_time(m.cycles);
  textattr(kBlue);
}

// ---- the run's own questions ----

std::optional<bool> ask_display() {
  SavedRect area(20, 12, 60, 13);
  fill_rect(20, 12, 60, 13, kBlack);
  put_text(20, 12, " Ускоpенно-нажмите +,ноpма - "_cp, kBlack);
  int key;
  do key = read_key();
  while (key != '+' && key != '-' && key != K_ESC);  // Esc keeps the display as it was
  area.restore();
  if (key == K_ESC) return std::nullopt;
  return key == '+';
}

// Returns the vector, or -1 after showing the refusal. Esc and every other ending but K_DONE count
// as no vector, just like a blank field.
int ask_vector() {
  SavedRect area(45, 11, 80, 12);
  fill_rect(45, 11, 80, 12, kBlack);
  put_text(45, 11, "Введите вектоp пpеpывания   "_cp, kBlack);
  window(1, 1, 80, 25);
  textattr(kBlack);
  gotoxy(71, 11);
  _setcursortype(_SOLIDCURSOR);
  const int ending = vvod(0, 4, buf);
  _setcursortype(_NOCURSOR);
  const int vector = ending == K_DONE ? read_t(0, 4, 71, 11) : -1;  // a blank cell reads -1
  if (vector < 0) {
    fill(45, 80, 11, kBlack);  // the whole prompt and the digits typed
    put_text(45, 11, "Непонятная команда."_cp, kBlack);
    wait_key_kept();
  }
  area.restore();
  textattr(kBlue);
  return vector;
}

// One key decides: plus repeats the program and any other key declines.
bool ask_repeat() {
  drop_kept_key();  // the question waits for a key of its own
  soun_d(100);
  SavedRect area(37, 11, 80, 11);
  fill(37, 80, 11, kBlinkWhite);
  put_text(37, 11, "Конец пpогpаммы.Для повтоpения нажмите +  "_cp, kBlinkWhite);
  textcolor(14);
  const int key = read_key();
  area.restore();
  return key == '+';
}

}  // namespace simdialog
