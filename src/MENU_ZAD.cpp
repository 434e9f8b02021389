// The exercises on screen: the list of exercises (F4 at the start screen),
// the statement page and the result of a check, drawn in the boxes and
// colours of the program's other lists and pages.
#include "MENU_ZAD.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "EXERCISE.h"
#include "backend.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

namespace {

namespace scan = console::scan;

constexpr int kFrameAttr = 14;   // header and key line: yellow on black
constexpr int kListAttr = dir;   // the list: yellow on blue
constexpr int kBoxAttr = undir;  // pages, boxes and the chosen row: yellow on light grey
constexpr int kListTop = 2, kListBottom = 24;
constexpr int kListRows = kListBottom - kListTop + 1;
constexpr int kPageLeft = 3, kPageTop = 3, kPageRight = 78;
constexpr int kBoxLeft = 6, kBoxTop = 9, kBoxRight = 75, kBoxBottom = 14;

std::optional<exercise::Exercise> current;

void fill(int x1, int x2, int y, int attr) {
  for (int x = x1; x <= x2; ++x) put_text(x, y, " ", attr);
}
void fill_rect(int x1, int y1, int x2, int y2, int attr) {
  for (int y = y1; y <= y2; ++y) fill(x1, x2, y, attr);
}

// A key: an ordinary key as its code, an extended key as
// console::key::extended of its scan code.
int read_key() {
  const int c = getch();
  return c == 0 ? console::key::extended(getch()) : c;
}

// The whole screen, put back by restore().
class SavedScreen {
 public:
  SavedScreen() : x_(console::frame().cursor_x), y_(console::frame().cursor_y), attr_(gettextattr()) {}
  void restore() const {
    cells_.restore();
    window(1, 1, 80, 25);
    textattr(attr_);
    gotoxy(x_, y_);
  }

 private:
  int x_, y_, attr_;
  console::SavedRect cells_{1, 1, 80, 25};
};

// The statement on the page's rows 3-23, the keys on row 25.
void draw_statement(const exercise::Exercise& ex, const char* keys) {
  fill_rect(kPageLeft, kPageTop, kPageRight, kPageTop + exercise::kPageRows - 1, kBoxAttr);
  const auto rows = exercise::page_rows(ex);
  for (std::size_t r = 0; r < rows.size() && r < exercise::kPageRows; ++r)
    put_text(kPageLeft + 1, kPageTop + static_cast<int>(r), rows[r], kBoxAttr);
  fill(1, 80, 25, kFrameAttr);
  put_text(1, 25, keys, kFrameAttr);
}

// A box until a key. A row too long for it goes on under its lead ("До:    ",
// "Случай 2: "), cut at blanks; the box grows down to fit.
void box(const std::vector<std::string>& rows) {
  constexpr std::size_t kWidth = kBoxRight - kBoxLeft - 3;
  std::vector<std::string> lines;
  for (const std::string& row : rows) {
    const std::size_t colon = row.find(": ");
    const std::size_t body = colon == std::string::npos ? std::string::npos : row.find_first_not_of(' ', colon + 1);
    const std::size_t indent = body != std::string::npos && body <= 12 ? body : 2;
    std::string rest = row;
    while (rest.size() > kWidth) {
      std::size_t cut = rest.rfind(' ', kWidth);
      if (cut == std::string::npos || cut <= indent) cut = kWidth;
      lines.push_back(rest.substr(0, cut));
      const std::size_t next = rest.find_first_not_of(' ', cut);
      rest = next == std::string::npos ? std::string() : std::string(indent, ' ') + rest.substr(next);
    }
    lines.push_back(rest);
  }
  const int bottom = std::min(kBoxTop + static_cast<int>(lines.size()) + 1, 24);
  fill_rect(kBoxLeft, kBoxTop, kBoxRight, std::max(bottom, kBoxBottom), kBoxAttr);
  for (std::size_t r = 0; r < lines.size() && kBoxTop + 1 + static_cast<int>(r) < bottom; ++r)
    put_text(kBoxLeft + 2, kBoxTop + 1 + static_cast<int>(r), lines[r], kBoxAttr);
  _setcursortype(_NOCURSOR);
  read_key();
}

// ---- the list ------------------------------------------------------------------

struct Offered {
  exercise::Entry entry;
  std::optional<exercise::Exercise> ex;  // empty when the file breaks the format
  std::string error;
  bool solved = false;
};

std::vector<Offered> offered() {
  std::vector<Offered> list;
  const auto solved = exercise::solved();
  for (auto& e : exercise::list()) {
    Offered o{e, exercise::Exercise{}, {}, false};
    if (!exercise::load(e.path, *o.ex, o.error)) o.ex.reset();
    o.solved = std::find(solved.begin(), solved.end(), e.name) != solved.end();
    list.push_back(std::move(o));
  }
  return list;
}

void draw_list_frame() {
  window(1, 1, 80, 25);
  textattr(kFrameAttr);
  clrscr();
  put_text(1, 1, "  Задания                                          √ - решено в этом каталоге"_cp, kFrameAttr);
  fill_rect(1, kListTop, 80, kListBottom, kListAttr);
  put_text(1, 25, "Стрелки, PgUp, PgDn - выбор   Enter - условие задания   Esc - назад"_cp, kFrameAttr);
}

void draw_list_row(const Offered& o, int row, bool chosen) {
  const int attr = chosen ? kBoxAttr : kListAttr;
  fill(1, 80, row, attr);
  if (o.solved) put_text(2, row, "√"_cp, attr);
  put_text(4, row, console::utf8_to_cp866(o.entry.name).substr(0, 14), attr);
  put_text(20, row, o.ex ? o.ex->title : "ошибка в файле задания"_cp, attr);
}

void draw_list(const std::vector<Offered>& list, int top, int chosen) {
  fill_rect(1, kListTop, 80, kListBottom, kListAttr);
  for (int r = 0; r < kListRows && top + r < static_cast<int>(list.size()); ++r)
    draw_list_row(list[top + r], kListTop + r, top + r == chosen);
}

// The statement from the list: Enter takes the exercise, Esc goes back.
bool take(const exercise::Exercise& ex) {
  fill_rect(1, kListTop, 80, kListBottom, kListAttr);  // no list rows beside the page
  draw_statement(ex, "Enter - к программе   Esc - к списку заданий"_cp);
  for (;;) {
    const int key = read_key();
    if (key == console::key::Enter) return true;
    if (key == console::key::Esc) return false;
    soun_d(50);
  }
}

}  // namespace

bool exercise_menu() {
  _setcursortype(_NOCURSOR);
  std::vector<Offered> list = offered();
  if (list.empty()) {
    window(1, 1, 80, 25);
    box({"Нет файлов заданий *.zad ни в этом каталоге, ни рядом с программой"_cp});
    return false;
  }
  int chosen = 0, top = 0;
  draw_list_frame();
  for (;;) {
    top = std::clamp(top, std::max(0, chosen - kListRows + 1), chosen);
    draw_list(list, top, chosen);
    const int key = read_key();
    const int last = static_cast<int>(list.size()) - 1;
    if (key == console::key::Esc) return false;
    if (key == console::key::extended(scan::Down) || key == console::key::extended(scan::Up)) {
      const int next = chosen + (key == console::key::extended(scan::Down) ? 1 : -1);
      if (next < 0 || next > last) soun_d(50);
      else chosen = next;
    } else if (key == console::key::extended(scan::PgDn) || key == console::key::extended(scan::PgUp)) {
      const int next = std::clamp(chosen + (key == console::key::extended(scan::PgDn) ? kListRows : -kListRows), 0, last);
      if (next == chosen) soun_d(70);
      chosen = next;
    } else if (key == console::key::extended(scan::Home) || key == console::key::extended(scan::End)) {
      chosen = key == console::key::extended(scan::Home) ? 0 : last;
    } else if (key == console::key::Enter) {
      const Offered& o = list[chosen];
      if (!o.ex) {
        box({"Ошибка в файле "_cp + console::utf8_to_cp866(o.entry.path) + ":", o.error,
             "Любая клавиша - к списку"_cp});
        draw_list_frame();
        continue;
      }
      if (take(*o.ex)) {
        current = *o.ex;
        return true;
      }
      draw_list_frame();
    } else if (key < console::key::kExtended) {
      soun_d(50);
    }
  }
}

int exercise_start() { return current ? current->start : -1; }

void exercise_reset() { current.reset(); }

namespace {
// Built when asked: clang 14 crashes trying to evaluate this list as a
// namespace-scope constant.
std::vector<std::string> no_exercise_text() {
  return {"Задание не выбрано."_cp, "Список заданий - F4 на начальном экране."_cp, "Любая клавиша - к программе"_cp};
}
}  // namespace

void exercise_statement() {
  SavedScreen screen;
  if (!current) {
    box(no_exercise_text());
  } else {
    draw_statement(*current, "Любая клавиша - к программе"_cp);
    _setcursortype(_NOCURSOR);
    read_key();
  }
  screen.restore();
  _setcursortype(_SOLIDCURSOR);
}

void exercise_check(const number* numb, int imax) {
  SavedScreen screen;
  if (!current) {
    box(no_exercise_text());
  } else {
    const exercise::Report report = exercise::check(*current, {numb, imax});
    std::vector<std::string> rows{report.summary()};
    if (report.all_passed()) {
      rows.push_back("Все случаи пройдены: "_cp + std::to_string(report.passed()) + " из "_cp +
                     std::to_string(report.failures.size()) + ".");
      rows.push_back(exercise::mark_solved(current->name) ? "Задание отмечено как решённое."_cp
                                                          : "Не могу записать файл RESHENO.TXT"_cp);
    } else if (const int k = report.first_failure();
               k >= 0 && report.program_fault.empty() && current->cases[k].shown) {
      // A hidden case keeps its input to itself: only the difference is shown.
      const std::string before = exercise::describe(current->cases[k].before, false);
      rows.push_back("До:    "_cp + (before.empty() ? "-" : before));  // as the statement page has it
      rows.push_back("После: "_cp + exercise::describe(current->cases[k].after, true));
    }
    rows.push_back("Любая клавиша - к программе"_cp);
    box(rows);
  }
  screen.restore();
  _setcursortype(_SOLIDCURSOR);
}
