// The register editor. Each field is a console window of its own over the
// cells where the register panel shows the same value; the field being
// edited blinks bright white, a field left is written again in yellow. The
// moves between fields are one table per kind of field.
#include "WREGISTR.h"

#include <cstdio>

#include "TEST.h"
#include "WORK.h"
#include "conio.h"
#include "keys.h"

namespace {

// The fields in the order of the panel; fEnd ends the editor.
enum Field : int { fA, fB, fC, fD, fE, fH, fL, fSP, fZ, fM, fCy, fAc, fP, fEnd };

constexpr int kEditing = 0x8F;  // bright white, blinking
constexpr int kLeft = 14;       // yellow

// The value fields: window columns, row, digits, register (-1: SP).
struct ValueField {
  int x1, x2, y, digits, reg;
};
constexpr ValueField kValues[fSP + 1] = {
    {60, 63, 4, 2, R_A}, {61, 62, 6, 2, R_B}, {64, 65, 6, 2, R_C}, {67, 68, 6, 2, R_D},
    {70, 71, 6, 2, R_E}, {73, 74, 6, 2, R_H}, {76, 77, 6, 2, R_L}, {67, 70, 8, 4, -1},
};

// Where a value field goes by the code that ended its input.
enum Ending : int { Full, RightOut, Down, LeftOut, Up, EnterEsc, Other };
constexpr Field kMoves[fSP + 1][Other + 1] = {
    //    0   301  Down Left  Up  13/27 other
    /*A*/ {fB, fZ, fB, fZ, fSP, fEnd, fZ},
    /*B*/ {fC, fC, fSP, fA, fA, fEnd, fC},
    /*C*/ {fD, fD, fSP, fB, fA, fEnd, fD},
    /*D*/ {fE, fE, fSP, fC, fA, fEnd, fE},
    /*E*/ {fH, fH, fSP, fD, fA, fEnd, fH},
    /*H*/ {fL, fL, fSP, fE, fA, fEnd, fL},
    /*L*/ {fSP, fSP, fSP, fH, fA, fEnd, fSP},
    /*SP*/ {fA, fA, fA, fL, fL, fEnd, fEnd},
};

Ending ending_of(int code) {
  switch (code) {
    case K_DONE: return Full;
    case K_RIGHT: return RightOut;
    case K_DOWN: return Down;
    case K_LEFT: return LeftOut;
    case K_UP: return Up;
    case K_ENTER:
    case K_ESC: return EnterEsc;
    default: return Other;
  }
}

// Clears the field's window in the colour and writes the value into its
// cells directly: formatted output into the last cell of a one-row window
// would scroll the window and wipe the value.
void show(int x, int y, int colour, const char* format, int value) {
  textcolor(colour);
  clrscr();
  char digits[8];
  const int n = std::snprintf(digits, sizeof digits, format, value & 0xFFFF);
  const int attr = gettextattr();
  for (int k = 0; k < n; ++k)
    poke(a_ozy, 2 * (80 * (y - 1) + x - 1 + k), static_cast<uint16_t>(attr << 8 | digits[k]));
}

Field edit_value(Field field, int& sp, int* ron) {
  const ValueField& f = kValues[field];
  int& value = f.reg < 0 ? sp : ron[f.reg];
  const char* format = f.digits == 4 ? "%04x" : "%02x";
  window(f.x1, f.y, f.x2, f.y);
  show(f.x1, f.y, kEditing, format, value);
  gotoxy(1, 1);
  _setcursortype(_NORMALCURSOR);
  const int code = vvod(0, f.digits, buf);
  // What the cells show is stored, whatever ended the input; a blank cell
  // (Backspace) keeps the old value.
  const int typed = read_t(0, f.digits, f.x1, f.y);
  if (typed >= 0) value = typed;
  show(f.x1, f.y, kLeft, format, value);
  return kMoves[field][ending_of(code)];
}

Field edit_flag(Field field, int* pris) {
  const int f = field - fZ;
  const int x = 66 + 3 * f;
  window(x, 4, x + 1, 4);
  for (;;) {
    show(x, 4, kEditing, "%01x", pris[f]);
    gotoxy(1, 1);
    const int key = getch();
    if (key == '0' || key == '1') {
      pris[f] = key - '0';
      show(x, 4, kLeft, "%01x", pris[f]);
      return f == 4 ? fB : static_cast<Field>(field + 1);
    }
    if (key == K_ENTER || key == K_ESC) {
      show(x, 4, kLeft, "%01x", pris[f]);
      return fEnd;
    }
    if (key == 0) {
      show(x, 4, kLeft, "%01x", pris[f]);
      switch (getch()) {
        case console::scan::Right: return f == 4 ? fB : static_cast<Field>(field + 1);
        case console::scan::Left: return f == 0 ? fA : static_cast<Field>(field - 1);
        case console::scan::Up: return fSP;
        case console::scan::Down: return fB;
        default: break;
      }
    }
    soun_d(200);
  }
}

}  // namespace

int wregistr(int SP, int* ron, int* pris) {
  Field field = fA;
  while (field != fEnd) field = field >= fZ ? edit_flag(field, pris) : edit_value(field, SP, ron);
  window(1, 1, 80, 25);
  return SP;
}
