// Locating a line by address or label. The editor opens a small dialog at the
// right edge of the screen (address, label and exit fields) and shows the
// listing from the line it finds; the simulator uses the direct modes to turn
// an address into a line index or the line's code field on every jump and
// every read of the program's own bytes, so those paths draw nothing and
// locate the line by arithmetic.
#include "FIND.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "conio.h"
#include "cp866.h"

namespace {

// ---- geometry ------------------------------------------------------------------

constexpr int kAreaLeft = 59, kAreaTop = 5, kAreaRight = 80, kAreaBottom = 12;  // saved
constexpr int kBoxBottom = 10;
constexpr int kFieldRow = 7;
constexpr int kMessageRow = 8;
constexpr int kDirectMessageRow = 11;  // "beyond the last" of the direct modes
constexpr int kMessageLeft = 60;
constexpr int kPanelRight = 57;        // the listing redrawn beside the dialog
constexpr int kListTop = 2, kListBottom = 24;
constexpr int kBlack = 0, kBlue = 1, kYellow = 14;

struct Field {
  int left, right;    // inactive extent on the field row
  int active_right;   // the exit field grows by one cell while active
  int length;         // vvod field length
};
enum FieldId { kAddress, kLabel, kExit };
constexpr std::array<Field, 3> kFields = {{{60, 64, 64, 4}, {68, 74, 74, 6}, {78, 79, 80, 2}}};

// Restored by an explicit call on every return path.
console::SavedRect save_area() { return console::SavedRect(kAreaLeft, kAreaTop, kAreaRight, kAreaBottom); }

// ---- locating a line -------------------------------------------------------------

enum class Where { kFound, kBeyondLast, kBeforeFirst, kEmpty };
struct Located {
  Where where;
  int line;  // valid when found
};

// The first line from 0 to imax holding address v. Addresses run without gaps,
// so while they ascend the line is v - first; the scan is kept for a listing
// that wraps past FFFF (or a store whose addresses are not contiguous).
Located locate(const number* numb, int imax, unsigned v) {
  const int last_line = std::min(imax, kLines - 1);
  if (last_line < 0) return {Where::kEmpty, -1};
  const unsigned first = numb[0].number, last = numb[last_line].number;
  auto scan = [&]() -> Located {
    for (int j = 0; j <= last_line; ++j)
      if (numb[j].number == v) return {Where::kFound, j};
    return {Where::kBeyondLast, -1};
  };
  if (first > last) return scan();
  if (v < first) return {Where::kBeforeFirst, -1};
  if (v > last) return {Where::kBeyondLast, -1};
  const int guess = static_cast<int>(v - first);
  if (guess <= last_line && numb[guess].number == v) return {Where::kFound, guess};
  return scan();
}

// ---- drawing -------------------------------------------------------------------

void show_listing_from(number* numb, comment* text, met1* met, int line, int imax) {
  window(1, kListTop, kPanelRight, kListBottom);
  textbackground(kBlue);
  clrscr();
  const int last_line = std::min(imax, kLines - 1);
  for (int row = kListTop; row <= kListBottom && line <= last_line; ++row, ++line)
    print_poke(numb, text, met, line, row, dir, a_ozy);
}

void address_message(int row, const char* format, unsigned address) {
  window(kMessageLeft, row, kAreaRight, row);
  textattr(undir);
  clrscr();
  cprintf(format, address);
}

void draw_box() {
  window(kAreaLeft, kAreaTop, kAreaRight, kBoxBottom);
  textattr(undir);
  clrscr();
  cputs("    Найти"_cp);
  gotoxy(2, 2);
  cputs("адpес   метку  выход"_cp);
}

void paint_inactive(FieldId id) {
  const Field& f = kFields[id];
  window(f.left, kFieldRow, f.right, kFieldRow);
  textattr(dir);
  clrscr();
  if (f.active_right > f.right) {  // the extra cell belongs to the box again
    window(f.right + 1, kFieldRow, f.active_right, kFieldRow);
    textattr(undir);
    clrscr();
  }
}

void activate(FieldId id) {
  const Field& f = kFields[id];
  window(f.left, kFieldRow, f.active_right, kFieldRow);
  textattr(dir);
  textbackground(kBlack);
  clrscr();
}

void put_cursor_in(FieldId id) {
  const Field& f = kFields[id];
  window(f.left, kFieldRow, f.active_right, kFieldRow);
  gotoxy(1, 1);
}

// ---- labels --------------------------------------------------------------------

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_label(const char* typed, const char* stored) {
  for (std::size_t k = 0; k < sizeof(met1::vmetka); ++k) {
    if (fold(typed[k]) != fold(stored[k])) return false;
    if (typed[k] == '\0') return true;
  }
  return false;
}

// Entry 0 (empty text) is tried first, so an empty field finds address 0000.
int find_label(const met1* met, int mn, const char* typed) {
  const int last = std::clamp(mn, 0, kLabels - 1);
  for (int j = 0; j <= last; ++j)
    if (same_label(typed, met[j].vmetka)) return j;
  return -1;
}

// ---- the modes -----------------------------------------------------------------

int find_dialog(number* numb, comment* text, met1* met, int i, int imax, int mn, int* par, int y,
                char* label_out) {
  const console::SavedRect area = save_area();
  draw_box();
  paint_inactive(kLabel);
  paint_inactive(kExit);

  int current = i, current_y = y;  // what closing hands back
  bool found_once = false;         // the exit field then reads one text cell
  FieldId field = kAddress;
  bool clear_field = true;
  for (;;) {
    if (clear_field) {
      activate(field);
    } else {
      put_cursor_in(field);
    }
    clear_field = true;
    const int length = field == kExit && found_once ? 1 : kFields[field].length;
    const int key = vvod(0, length, buf);

    if (key == K_RIGHT || key == K_LEFT) {
      paint_inactive(field);
      const int step = key == K_RIGHT ? 1 : 2;
      field = static_cast<FieldId>((field + step) % 3);
      continue;
    }
    const bool by_address = field == kAddress && (key == K_DONE || key == K_ENTER);
    const bool by_label = field == kLabel && (key == K_DONE || key == K_EMPTY_ENTER);
    if (!by_address && !by_label) break;  // Esc, Enter in the exit field, any other key

    unsigned v;
    if (by_address) {
      v = static_cast<unsigned>(read_t(0, 4, kFields[kAddress].left, kFieldRow)) & 0xFFFF;  // blank: FFFF
    } else {
      char label[32];
      read_text(6, kFields[kLabel].left, kFieldRow, label);
      if (label_out) std::memcpy(label_out, label, sizeof label);
      const int entry = find_label(met, mn, label);
      if (entry < 0) {
        window(kAreaLeft, kMessageRow, kAreaRight, kMessageRow);
        plain_printf("  Метки `%s`  нет"_cp, label);
        field = kLabel;
        clear_field = false;
        continue;
      }
      v = met[entry].nmet;
    }

    const Located at = locate(numb, imax, v);
    clear_field = false;
    switch (at.where) {
      case Where::kFound:
        show_listing_from(numb, text, met, at.line, imax);
        window(kAreaLeft, kMessageRow, kAreaRight, kMessageRow);
        textattr(dir);
        clrscr();
        current = at.line;
        current_y = kListTop;
        par[P_FOUND_LINE] = current;
        par[P_FOUND_ROW] = current_y;
        found_once = true;
        paint_inactive(field);  // one active field: the exit field
        field = kExit;
        clear_field = true;
        break;
      case Where::kBeyondLast:
        address_message(kMessageRow, "Последний адpес %04x"_cp, numb[std::min(imax, kLines - 1)].number);
        console::wait_key();
        textcolor(kYellow);
        field = kAddress;
        break;
      case Where::kBeforeFirst:
        address_message(kMessageRow, "Пеpвый  адpес   %04x"_cp, numb[0].number);
        field = kAddress;
        break;
      case Where::kEmpty:
        soun_d(50);
        field = kAddress;
        break;
    }
  }
  par[P_FOUND_ROW] = current_y;
  area.restore();
  window(1, kListTop, 80, kListBottom);
  return current;
}

int find_direct(number* numb, comment* text, met1* met, int imax, int* par, int y, unsigned v, int mode) {
  const Located at = locate(numb, imax, v);
  if (at.where == Where::kFound) {
    // FIND_CODE and FIND_LINE draw nothing, so saving and restoring the area is skipped.
    switch (mode) {
      case FIND_CODE:
        par[P_FOUND_ROW] = y;
        par[P_FOUND] = at.line;
        return numb[at.line].mcod;
      case FIND_LINE:
        par[P_LINE] = at.line;
        par[P_FOUND] = imax;
        par[P_FOUND_ROW] = y;
        return at.line;
      default: {
        const console::SavedRect area = save_area();
        show_listing_from(numb, text, met, at.line, imax);
        area.restore();
        par[P_FOUND_LINE] = at.line;
        par[P_FOUND_ROW] = kListTop;
        return at.line;
      }
    }
  }
  if (at.where == Where::kEmpty) return -1;
  const console::SavedRect area = save_area();
  if (at.where == Where::kBeyondLast) {
    address_message(kDirectMessageRow, "Последний адpес %04x"_cp, numb[std::min(imax, kLines - 1)].number);
    console::wait_key();
  } else {
    address_message(kMessageRow, "Пеpвый  адpес   %04x"_cp, numb[0].number);
  }
  area.restore();
  return -1;
}

}  // namespace

int find(int n, number* numb, comment* text, met1* met, int i, int imax, int cn, int mn, int* par, int y,
         char* buf_t, int z, int z1) {
  if (z1 == FIND_DIALOG) return find_dialog(numb, text, met, i, imax, mn, par, y, buf_t);
  if (z1 >= FIND_CODE && z1 <= FIND_LINE) return find_direct(numb, text, met, imax, par, y, static_cast<unsigned>(z) & 0xFFFF, z1);
  return -1;
}
