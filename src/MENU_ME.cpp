// The editor's help menu of the instruction groups and its F6 command menu,
// and the file helpers both menus use: lookup, reading and showing of the
// help and menu texts, the marker and the help page.
#include "MENU_ME.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "MENU_MEW.h"
#include "TEST.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

// ---- file helpers ------------------------------------------------------------
namespace helpfile {
namespace {

namespace fs = std::filesystem;

constexpr int kMenuLeft = 47;
constexpr int kMenuTop = 6;
constexpr int kMarkerLeft = 51;
constexpr int kMarkerRight = 53;
constexpr int kPageLeft = 3, kPageTop = 3, kPageRight = 78, kPageBottom = 23;
constexpr int kBlack = 0;

std::optional<std::string> g_data_dir;  // unset: not looked for yet

// Beside the executable in a build tree; share/trainer8080 beside the bin/
// of an installed one.
std::string own_data_dir() {
  std::error_code e;
  const fs::path program = fs::read_symlink("/proc/self/exe", e);
  if (e || !program.has_parent_path()) return {};
  const fs::path bin = program.parent_path();
  const fs::path installed = bin.parent_path() / "share" / "trainer8080";
  return fs::is_directory(installed, e) ? installed.string() : bin.string();
}

}  // namespace

const std::string& data_dir() {
  if (!g_data_dir) g_data_dir = own_data_dir();
  return *g_data_dir;
}

void set_data_dir(const std::string& dir) { g_data_dir = dir; }

bool load(const char* name, std::span<char> text) {
  std::fill(text.begin(), text.end(), '\0');
  std::ifstream in(name, std::ios::binary);
  if (!in && !data_dir().empty()) in.open(data_dir() + "/" + name, std::ios::binary);
  if (!in || text.empty()) return false;
  in.seekg(0, std::ios::end);
  auto length = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
  in.seekg(0, std::ios::beg);
  // A longer file shows its first kMaxText bytes.
  length = std::min({length, kMaxText, text.size() - 1});
  in.read(text.data(), static_cast<std::streamsize>(length));
  return true;
}

void show(std::span<const char> text) {
  for (char c : text) {
    if (c == '\0') break;
    putch(static_cast<unsigned char>(c));
  }
}

int read_key(int y) {
  int c = getch();
  if (c == 0) return getch();
  if (c == console::key::Enter) return y - kFirstMenuRow + console::scan::F1;
  if (c == console::key::Esc) return kEsc;
  return kOther;
}

void marker(int y, bool on) {
  window(kMarkerLeft, y, kMarkerRight, y);
  _setcursortype(_NOCURSOR);
  textbackground(on ? kBlack : kLightGrey);
  clrscr();
}

int move_marker(int y, int key, int last) {
  constexpr int first = kFirstMenuRow;
  marker(y, false);
  if (key == console::scan::Down)
    y = y == last ? first : y + 1;
  else
    y = y == first ? last : y - 1;
  marker(y, true);
  return y;
}

int choose(int& y, int last_row, int last_fkey) {
  for (;;) {
    const int key = read_key(y);
    if (key == console::scan::Down || key == console::scan::Up)
      y = move_marker(y, key, last_row);
    else if (key == kEsc || (key >= console::scan::F1 && key <= last_fkey))
      return key;
  }
}

void open_menu(int right, int clear_bottom, const char* name, const char* failure,
               std::span<char> text) {
  window(kMenuLeft, kMenuTop, right, clear_bottom);
  textbackground(kLightGrey);
  clrscr();
  window(kMenuLeft, kMenuTop, right, 25);
  if (load(name, text))
    show(text);
  else
    plain_puts(failure);
}

void text_page(std::span<const char> text, std::span<char> cells) {
  gettext(kPageLeft, kPageTop, kPageRight, kPageBottom, cells.data());
  window(kPageLeft, kPageTop, kPageRight, kPageBottom);
  textbackground(kLightGrey);
  clrscr();
  window(kPageLeft, kPageTop, 80, 25);
  show(text);
  console::wait_key();
  puttext(kPageLeft, kPageTop, kPageRight, kPageBottom, cells.data());
  _setcursortype(_SOLIDCURSOR);
}

void page(const char* name, std::span<char> text, std::span<char> cells) {
  // A page that cannot be opened stays empty until the key.
  load(name, text);
  text_page(text, cells);
}

void pages(std::span<const char* const> all, std::span<char> text, std::span<char> cells) {
  // A further page whose file is not there is left out.
  std::vector<const char*> names{all[0]};
  for (std::size_t k = 1; k < all.size(); ++k)
    if (load(all[k], text)) names.push_back(all[k]);
  if (names.size() == 1) return page(names[0], text, cells);
  constexpr int kHintRow = kPageBottom + 1;
  gettext(kPageLeft, kPageTop, kPageRight, kHintRow, cells.data());
  for (std::size_t k = 0; k < names.size(); ++k) {
    window(kPageLeft, kPageTop, kPageRight, kHintRow);
    textbackground(kLightGrey);
    clrscr();
    if (k + 1 < names.size()) {
      char hint[80];
      std::snprintf(hint, sizeof hint, " Стp. %zu из %zu: дальше - любая клавиша, выход - Esc"_cp, k + 1,
                    names.size());
      gotoxy(1, kHintRow - kPageTop + 1);
      plain_puts(hint);
    }
    window(kPageLeft, kPageTop, 80, 25);
    load(names[k], text);
    show(text);
    const int key = getch();
    if (key == 0) getch();
    else if (key == console::key::Esc) break;
  }
  puttext(kPageLeft, kPageTop, kPageRight, kHintRow, cells.data());
  _setcursortype(_SOLIDCURSOR);
}

}  // namespace helpfile

// ---- the menus -----------------------------------------------------------------
namespace {

namespace scan = console::scan;

char bufer[700];    // screen cells under the menu area
char bufera[4096];  // text of the file being shown, zero-terminated
char buferb[4096];  // screen cells under a page

constexpr int kLeft = 47, kTop = 6, kRight = 75;
constexpr int kFirstRow = helpfile::kFirstMenuRow;
constexpr int kHelpLastRow = 15;
constexpr int kCommandLastRow = 15;

// The help menu's entries: the instruction groups, some with a second page,
// and the key pages of the editor and of the simulator.
constexpr std::array<std::array<const char*, 2>, 7> kHelpPages = {{{"MOV.TXT", nullptr},
                                                                   {"MAT.TXT", nullptr},
                                                                   {"LOG.TXT", nullptr},
                                                                   {"PER.TXT", "PER2.TXT"},
                                                                   {"DOP.TXT", "DOP2.TXT"},
                                                                   {"CPRAV.TXT", nullptr},
                                                                   {"CPRAVW.TXT", nullptr}}};

int help_menu() {
  gettext(kLeft, kTop, kRight, 16, bufer);
  int y = kFirstRow;
  for (;;) {
    helpfile::open_menu(kRight, 15, "MENU.TXT", "не могу откpыть файл "_cp, bufera);
    helpfile::marker(y, true);
    const int key = helpfile::choose(y, kHelpLastRow, scan::F7);
    if (key == helpfile::kEsc) {
      puttext(kLeft, kTop, kRight, 15, bufer);
      _setcursortype(_SOLIDCURSOR);
      return 0;
    }
    // The menu comes back with the marker on the entry just used, also
    // when it was chosen by its F-key rather than with Enter.
    y = kFirstRow + (key - scan::F1);
    const auto& entry = kHelpPages[key - scan::F1];
    const char* name = entry[0];
    bool found = helpfile::load(name, bufera);
    puttext(kLeft, kTop, kRight, 15, bufer);
    if (!found) {
      window(kLeft, 16, 80, 16);
      plain_puts("Не могу откpыть файл !!!"_cp);
      console::wait_key();
      _setcursortype(_SOLIDCURSOR);
      return 0;
    }
    helpfile::pages(std::span(entry.data(), entry[1] ? 2 : 1), bufera, buferb);
  }
}

int command_menu() {
  gettext(kLeft, kTop, kRight, 16, bufer);
  helpfile::open_menu(kRight, 15, "SHMENU.TXT", "не могу откpыть файл SHMENU.TXT"_cp, bufera);
  int y = kFirstRow;
  helpfile::marker(y, true);
  const int key = helpfile::choose(y, kCommandLastRow, scan::F7);
  puttext(kLeft, kTop, kRight, 16, bufer);
  if (key == scan::F6 || key == scan::F7) {
    helpfile::page(key == scan::F6 ? "CPRAV.TXT" : "BLOK.TXT", bufera, buferb);
    return 0;
  }
  const int answer = key == helpfile::kEsc ? 0 : C_SAVE + (key - scan::F1);
  _setcursortype(_SOLIDCURSOR);
  return answer;
}

}  // namespace

int menu(int n) {
  if (n == MENU_INTRO) return menuw(n);  // the simulator's request, served as its twin does
  if (n != MENU_HELP && n != MENU_COMMANDS) return 0;
  window(1, 1, 80, 25);
  _setcursortype(_NOCURSOR);
  int result = n == MENU_HELP ? help_menu() : command_menu();
  // Callers go on with their own coordinates: leave the whole screen selected.
  window(1, 1, 80, 25);
  return result;
}
