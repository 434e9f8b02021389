// The simulator's F6 command menu and its introductory page; the twin of
// the editor's menu, on a wider menu area that is cleared and restored whole.
#include "MENU_MEW.h"

#include "MENU_ME.h"
#include "TEST.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

namespace {

namespace scan = console::scan;

char buferw[726];    // screen cells under the menu area, 33 x 11 cells
char buferaw[4096];  // text of the file being shown, zero-terminated
char buferbw[4096];  // screen cells under a page

constexpr int kLeft = 47, kTop = 6, kRight = 79, kBottom = 16;
constexpr int kFirstRow = helpfile::kFirstMenuRow, kLastRow = 15;
constexpr int kBlue = 1;

int command_menu() {
  gettext(kLeft, kTop, kRight, kBottom, buferw);
  helpfile::open_menu(kRight, kBottom, "SHMENUW.TXT", "не могу откpыть файл SHMENUW.TXT"_cp,
                      buferaw);
  int y = kFirstRow;
  helpfile::marker(y, true);
  const int key = helpfile::choose(y, kLastRow, scan::F7);
  puttext(kLeft, kTop, kRight, kBottom, buferw);
  if (key == scan::F6) {
    helpfile::page("CPRAVW.TXT", buferaw, buferbw);
    return 0;
  }
  int answer = 0;
  if (key == scan::F7) answer = C_MENU7;
  else if (key != helpfile::kEsc) answer = C_SAVE + (key - scan::F1);
  _setcursortype(_NOCURSOR);
  textbackground(kBlue);
  return answer;
}

}  // namespace

int menuw(int n) {
  if (n == MENU_HELP) return menu(n);  // the help menu is the editor's, as its twin shows it
  if (n != MENU_COMMANDS && n != MENU_INTRO) return 0;
  window(1, 1, 80, 25);
  _setcursortype(_NOCURSOR);
  int result = 0;
  if (n == MENU_COMMANDS)
    result = command_menu();
  else
    helpfile::page("CPRAVW.TXT", buferaw, buferbw);
  // Callers go on with their own coordinates: leave the whole screen selected.
  window(1, 1, 80, 25);
  return result;
}
