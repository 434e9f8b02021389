// The simulator: `work` with its run loop and machine state, the bus its
// step runs the 8080 on (bait1, osyo, osyi, addpic, the ports), paging, the
// screen's flush and the way back to the editor; the questions are in
// WORK_DIALOGS.cpp, the panels and messages in WORK_PANELS.cpp.
//
// The run keeps its screen lazily: a step records what the listing, the
// highlighted row, the registers, T and the RAM panel must show, and the
// cells are written when somebody can look at them (before the keyboard is
// asked, before any dialog or message, and on return). The screen is then the
// same as if every step had drawn at once, and the automatic run costs little
// more than the instructions themselves.
#include "WORK.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>

#include "FIND.h"
#include "MENU_ME.h"
#include "MENU_MEW.h"
#include "WORK_DIALOGS.h"
#include "WORK_FAST.h"
#include "WORK_PANELS.h"
#include "WORK_UNDO.h"
#include "WREGISTR.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

namespace {

using namespace simscreen;
using console::SavedRect;

Machine g_machine;

}  // namespace

const Machine& sim_state() { return g_machine; }

// ---- the run ------------------------------------------------------------------------

namespace {

constexpr int kDemoCells = 3196;
// Answers of the simulator's F6 menu.
enum : int { A_STOPS = 320, A_OUT_PORT = 321, A_IN_PORT = 322, A_RAM = 323, A_TIME = 324, A_REGS = 325 };
constexpr int kRepeat = -1000;  // end of program answered with '+'

class Run {
 public:
  Run(number* numb, comment* text, met1* met, int cn, int mn, int imax, int i, int y, int* par, Machine& m)
      : numb_(numb), text_(text), met_(met), cn_(cn), mn_(mn), imax_(imax), entry_line_(i), entry_row_(y),
        par_(par), m_(m) {}

  int main(int k);

  // The bus of the step (see CPU8080.h): the program's lines, the RAM with
  // its messages, the port dialogs.
  static constexpr bool kHandsBack = false;
  int osyo(int address);
  void osyi(int address, int value);
  int bait1() {
    const int v = i_ + 1 <= imax_ ? numb_[i_ + 1].mcod & 0xFF : 0xFF;
    addpic();
    return v;
  }
  void addpic() {
    ++i_;
    if (i_ <= imax_ && y_ == 24) {
      list_top_ = i_;
      list_cleared_ = fast();
      list_dirty_ = true;
      y_ = 2;
      pin_row_ = -1;
    } else {
      ++y_;
    }
  }
  int return_address(int k) const { return i_ + k < kLines ? numb_[i_ + k].number : 0; }
  inline bool transfer(int address);
  int in(int port);
  void out(int port, int value);

 private:
  bool fast() const { return avt_ == 1 && yck_ == 1; }
  // The current line's place, also while PgDn or PgUp shows another page.
  undo::Place place() const {
    return paged_ ? undo::Place{paged_->line, paged_->row, port_panel_} : undo::Place{i_, y_, port_panel_};
  }
  int port_entry(bool input, int port);
  void show_port_panel();
  void step_back();
  void show_history();
  int hl() const { return m_.ron[R_H] * 256 + m_.ron[R_L]; }
  inline int line_of(int address);
  void flush();
  // While a run goes on, the screen is brought up to date a few times between
  // two presents of the terminal, never after every instruction.
  void flush_now_and_then() {
    if (console::kbhit_countdown() > 1 || (++polls_ & 7) != 0) return;
    if (std::chrono::steady_clock::now() - last_flush_ >= std::chrono::milliseconds(4)) flush();
  }
  void draw_listing_from_current();
  void note_ram(int address);
  void sync_panel() { panel_first_ = read_hex_cells(66, 14, 4); panel_dirty_ = false; }
  void blank_panel();
  void highlight(int line, int row, int attr);
  void turn_page(bool down);
  void back_to_current_page();

  int ask_start() { return simdialog::ask_start(numb_, imax_, num1_); }
  bool ask_ram() { return simdialog::ask_ram(m_); }
  bool in_program(unsigned address) const { return simdialog::in_program(numb_, imax_, address); }
  int start_line(int address) const { return simdialog::start_line(numb_, imax_, address); }
  void draw_frame();
  void start_panels();
  int loop();
  enum class Next { LoopTest, Top, Wait, End };
  Next step();
  FastEnd fast_steps(bool continued);
  bool stops_here() const;
  // After a step of the automatic run: an ordinary key stops it, F3 raises
  // an interrupt while interrupts are enabled, another extended key is
  // dropped. Stepping leaves keys typed ahead for the command wait, but not
  // the key that closed a message of the step: that is no command.
  Next keyboard_check() {
    if (avt_ == 0) {
      drop_kept_key();
      return Next::Top;
    }
    flush_now_and_then();
    if (key_waiting()) return key_during_run();
    return Next::Top;
  }
  Next key_during_run();
  Next interrupt();
  Next left_program();
  int end_of_program();
  void choose_display();
  void menu_action(int answer);
  void hand_back(int line, int row);
  int leave();
  int back_unstarted();

  number* numb_;
  comment* text_;
  met1* met_;
  int cn_, mn_;
  int imax_;
  int entry_line_, entry_row_;  // the editor's line and row when it started the run
  int* par_;
  Machine& m_;

  int i_ = 0;              // current line
  int avt_ = 0, yck_ = 0;  // automatic run on; accelerated display chosen
  // Not beside i_: a step copies both into the pin, and one wide load of two
  // fields just written one by one stalls every instruction.
  int y_ = 2;              // row of the current line
  int num1_ = 0;           // start address
  unsigned lost_target_ = 0;  // the address of the last transfer out of the program
  int port_panel_ = undo::kPanelNone;  // what the port panel shows (undo::panel_of)

  // Address lookup by arithmetic when the lines' addresses have no gaps.
  bool contiguous_ = false;
  unsigned base_ = 0;

  // What the screen must show; flush() writes it.
  int list_top_ = 0;            // line drawn at row 2
  bool list_cleared_ = false;   // the listing window is blank (accelerated page turn)
  bool list_dirty_ = false;
  int hl_line_ = -1, hl_row_ = -1;  // the row shown highlighted; -1 none
  // While an instruction executes, its dialogs and messages show its own row
  // highlighted, not the operand row it has moved to; -1 after a page turn.
  bool pinned_ = false;
  int pin_line_ = -1, pin_row_ = -1;
  int panel_first_ = -1;        // address in the RAM panel's first row; -1 blank
  bool panel_dirty_ = false;
  std::chrono::steady_clock::time_point last_flush_{};
  unsigned polls_ = 0;          // keyboard polls; the clock is read on every eighth

  // While PgDn or PgUp shows another page (`page` = 3), the listing window
  // and the state behind it as they were on the current line's page; i_ and
  // y_ meanwhile hold the last line shown and its row.
  struct CurrentPage {
    SavedRect window;                // bufpg
    int line, row;                   // buf3[0], buf3[3]
    int hl_line, hl_row;
    int list_top;
    bool list_cleared;
  };
  std::optional<CurrentPage> paged_;  // empty: `page` = 0
};

inline int Run::line_of(int address) {
  const unsigned a = address & 0xFFFF;
  if (contiguous_ && a >= base_) {
    if (a - base_ <= static_cast<unsigned>(imax_)) return static_cast<int>(a - base_);
  } else if (contiguous_) {
    return -1;  // before the first line: no message
  }
  flush();
  int scratch[7] = {};
  return find(0, numb_, text_, met_, i_, imax_, cn_, mn_, scratch, y_, buf_t, a, FIND_LINE);
}

void Run::note_ram(int address) {
  const bool full = panel_first_ >= 0 && panel_first_ + 10 <= m_.maxozy;
  if (!(full && address >= panel_first_ && address <= panel_first_ + 10)) panel_first_ = address;
  panel_dirty_ = true;
}

int Run::osyo(int address) {
  const unsigned a = address & 0xFFFF;
  if (a >= m_.minozy && a <= m_.maxozy) {
    m_.numozy = a;
    if (!fast()) note_ram(a);
    return m_.ozy[a - m_.minozy] & 0xFF;
  }
  if (contiguous_ && a >= base_ && a - base_ <= static_cast<unsigned>(imax_))
    return numb_[a - base_].mcod & 0xFF;
  flush();
  int scratch[7] = {};
  int v = find(1, numb_, text_, met_, 0, imax_, cn_, mn_, scratch, y_, buf_t, a, FIND_CODE);
  if (v == -1) {
    unreadable_message(a);
    v = 0xFF;
  }
  return v & 0xFF;
}

void Run::osyi(int address, int value) {
  const unsigned a = address & 0xFFFF;
  if (a >= m_.minozy && a <= m_.maxozy) {
    undo::ram_written(a, m_.ozy[a - m_.minozy], value);
    m_.ozy[a - m_.minozy] = value;
    m_.numozy = a;
    if (!fast()) note_ram(a);
    return;
  }
  flush();
  SavedRect area(50, 11, 80, 11);
  fill(50, 80, 11, kBlinkWhite);
  char s[64];
  std::snprintf(s, sizeof s, "Адpес %04x за гpаницей ОЗУ"_cp, a);
  put_text(50, 11, s, kBlinkWhite);
  wait_key_kept();
  area.restore();
  textcolor(14);
}

// The time is the caller's to add.
inline bool Run::transfer(int address) {
  const int line = line_of(address);
  y_ = 2;
  i_ = line;
  if (line < 0) {
    lost_target_ = address & 0xFFFF;
    return false;
  }
  if (!fast()) {
    list_top_ = line;
    list_cleared_ = false;
    list_dirty_ = true;
  }
  return true;
}

void Run::out(int port, int value) {
  const int j = port_entry(false, port);
  flush();
  if (j < 0) {
    ports_full_message();
    return;
  }
  undo::port_written(false, j + 1, m_.out_port[j + 1], value);
  m_.out_port[j + 1] = value;
  print_porto(m_.out_port.data(), j, 0);
  port_panel_ = undo::panel_of(false, j);
}

int Run::in(int port) {
  const int j = port_entry(true, port);
  flush();
  if (j < 0) {
    ports_full_message();
    return -1;
  }
  port_panel_ = undo::panel_of(true, j);
  const int bits = m_.in_port[j + 1];
  const int answer = inportvv(m_.in_port.data(), j);
  undo::port_written(true, j + 1, bits, m_.in_port[j + 1]);
  const int v = m_.in_port[j + 1] & 0xFF;
  m_.ron[R_A] = v;  // before the panel shows the port
  print_porto(m_.in_port.data(), j, 1);
  if (answer != 0) avt_ = 0;
  return v;
}

void Run::draw_listing_from_current() {
  list_top_ = i_;
  list_cleared_ = false;
  list_dirty_ = true;
  y_ = 2;
}

void Run::highlight(int line, int row, int attr) {
  fill(10, 21, row, attr);
  put_hex(10, row, attr, numb_[line].number, 4);
  put_hex(18, row, attr, numb_[line].mcod & 0xFF, 2);
}

void Run::flush() {
  last_flush_ = std::chrono::steady_clock::now();
  if (list_dirty_) {
    fill_rect(1, 2, 57, 24, kBlue);
    if (!list_cleared_) {
      int scratch[7];
      printw(numb_, text_, met_, mn_, cn_, list_top_, 2, imax_, scratch, a_ozy);
    }
    list_dirty_ = false;
    hl_line_ = hl_row_ = -1;
  }
  const int line = pinned_ ? pin_line_ : i_;
  const int row = pinned_ ? pin_row_ : y_;
  const bool line_valid = line >= 0 && line <= imax_;
  if (fast()) {
    if (line_valid) put_hex(10, 2, read_cell(10, 2).attr, numb_[line].number, 4);
  } else {
    const bool valid = line_valid && row >= 2 && row <= 24 && !paged_;
    const int want_line = valid ? line : -1;
    const int want_row = valid ? row : -1;
    if (want_line != hl_line_ || want_row != hl_row_) {
      if (hl_row_ >= 0) highlight(hl_line_, hl_row_, kBlue);
      if (want_row >= 0) highlight(want_line, want_row, undir);
      hl_line_ = want_line;
      hl_row_ = want_row;
    }
  }
  registrrep(m_.SP, m_.ron.data(), m_.pris.data());
  show_time(m_.cycles);
  if (panel_dirty_ && panel_first_ >= 0) {
    printozy(panel_first_, m_.ozy.data(), m_.minozy, m_.maxozy, 1);
    panel_dirty_ = false;
  }
}

// PgDn, PgUp: the page after or before the one shown; the current page is
// kept to come back before the next step.
void Run::turn_page(bool down) {
  const int top = i_ - y_ + 2;
  const int bottom = i_ - y_ + 24;
  if (down ? bottom >= imax_ : top <= 0) {
    soun_d(20);
    return;
  }
  if (!paged_) {
    flush();
    paged_.emplace(CurrentPage{{1, 2, 57, 24}, i_, y_, hl_line_, hl_row_, list_top_, list_cleared_});
  }
  const int first = down ? bottom + 1 : std::max(0, top - 23);
  const int last = std::min(first + 22, imax_);
  list_top_ = first;
  list_cleared_ = false;
  list_dirty_ = true;
  i_ = last;
  y_ = 2 + last - first;
  if (paged_->line >= first && paged_->line <= last) {
    i_ = paged_->line;
    y_ = 2 + i_ - first;
    paged_.reset();
  }
}

void Run::back_to_current_page() {
  if (!paged_) return;
  paged_->window.restore();
  i_ = paged_->line;
  y_ = paged_->row;
  hl_line_ = paged_->hl_line;
  hl_row_ = paged_->hl_row;
  list_top_ = paged_->list_top;
  list_cleared_ = paged_->list_cleared;
  list_dirty_ = false;
  paged_.reset();
}

void Run::blank_panel() {
  fill_rect(66, 14, 78, 24, kGrey);
  panel_first_ = -1;
  panel_dirty_ = false;
}

void Run::draw_frame() {
  for (int& f : m_.pris) f &= 1;
  window(1, 1, 80, 25);
  textattr(kBlack);
  clrscr();
  put_text(1, 1, kHeader, kBlack);
  put_text(1, 25, kKeyLine, kBlack);
  fill_rect(1, 2, 80, 24, kBlue);
}

void Run::start_panels() {
  fill_rect(1, 2, 57, 24, kBlue);
  printw(numb_, text_, met_, mn_, cn_, i_, 2, imax_, par_, a_ozy);
  y_ = 2;
  list_dirty_ = false;
  list_cleared_ = false;
  list_top_ = i_;
  hl_line_ = hl_row_ = -1;
  pinned_ = false;
  drop_kept_key();
  paged_.reset();
  m_.stop = {-1, -1, -1, -1};
  fill(59, 80, 9, undir);
  put_text(59, 9, "      Адpес останова"_cp, undir);
  for (int x : {58, 64, 70, 76}) fill(x, x + 4, 10, kBlack);
  m_.numozy = m_.minozy;
  printozy(m_.minozy, m_.ozy.data(), m_.minozy, m_.maxozy, 1);
  sync_panel();
  _setcursortype(_NOCURSOR);
}

int Run::main(int k) {
  window(1, 1, 80, 25);
  textattr(kBlue);
  clrscr();
  _setcursortype(_SOLIDCURSOR);
  menuw(MENU_INTRO);
  window(1, 1, 80, 25);
  textattr(kBlue);
  clrscr();
  i_ = 0;
  y_ = 2;
  if (imax_ < 0) return leave();

  base_ = numb_[0].number;
  contiguous_ = base_ + imax_ <= 0xFFFF;
  for (int l = 0; contiguous_ && l <= imax_; ++l) contiguous_ = numb_[l].number == base_ + l;
  if (contiguous_) fast_decode(numb_, imax_);

  undo::clear();
  if (k == M_DEMO) {
    num1_ = 0;
    m_.minozy = 0x8000;
    m_.maxozy = 0x9000;
    std::minstd_rand random(std::random_device{}());
    for (int c = 0; c < kDemoCells; ++c) m_.ozy[c] = static_cast<int>(random() % 100);
    i_ = 0;
  } else {
    i_ = ask_start();
    if (i_ < 0 || !ask_ram()) return back_unstarted();
  }
  bool frame = true;
  for (;;) {
    if (frame) draw_frame();
    const int start = i_;
    start_panels();
    i_ = start;
    const int result = loop();
    if (result != kRepeat) return result;
    avt_ = 0;
    if (in_program(static_cast<unsigned>(num1_))) {
      i_ = start_line(num1_);
      frame = false;
      continue;
    }
    window(1, 1, 80, 25);
    textattr(kBlue);
    clrscr();
    simdialog::refuse_start(numb_, imax_, static_cast<unsigned>(num1_));
    i_ = ask_start();
    if (i_ < 0 || !ask_ram()) return back_unstarted();
    undo::clear();
    port_panel_ = undo::kPanelNone;
    frame = true;
  }
}

// The position handed back to the editor: line `line` on `row`. The editor
// goes on past the last line onto its new line, so no line past imax is
// handed back (one there would join the program, or lie past the store):
// the line before takes its place, on the row above.
void Run::hand_back(int line, int row) {
  if (imax_ >= 0 && line > imax_) {
    row -= line - imax_;
    line = imax_;
  }
  par_[P_LINE] = line < 0 ? 0 : line;
  par_[P_LAST] = imax_;
  par_[P_ROW] = row < 2 ? 2 : row > 24 ? 24 : row;
  window(1, 1, 80, 25);
  _setcursortype(_NORMALCURSOR);
}

int Run::leave() {
  flush();
  hand_back(i_, y_);
  return kLeftRun;
}

// Esc at a start question: back to the editor where it was.
// The editor's own line may be its new line here, since nothing ran.
int Run::back_unstarted() {
  hand_back(entry_line_, entry_row_);
  par_[P_LINE] = std::clamp(entry_line_, 0, imax_ + 1);
  par_[P_ROW] = std::clamp(entry_row_, 2, 24);
  return kNotStarted;
}

int Run::end_of_program() {
  flush();  // a transfer out of the program leaves its own row highlighted
  pinned_ = false;
  if (simdialog::ask_repeat()) {
    avt_ = 0;
    return kRepeat;
  }
  hand_back(i_ - 1, y_ - 1);
  return i_;
}

void Run::choose_display() {
  flush();
  const std::optional<bool> accelerated = simdialog::ask_display();
  if (!accelerated) return;
  yck_ = *accelerated ? 1 : 0;
  if (yck_ == 1) blank_panel();
}

void Run::menu_action(int answer) {
  switch (answer) {
    case A_STOPS: simdialog::ask_stops(m_); break;
    case A_OUT_PORT: port_panel_ = simdialog::port_view(m_, false); break;
    case A_IN_PORT: port_panel_ = simdialog::port_view(m_, true); break;
    case A_RAM: {
      int numozy = m_.numozy;
      ram_window(m_.ozy.data(), m_.minozy, m_.maxozy, numozy, [this](unsigned address, int value) {
        undo::record(undo::Kind::Ram, m_, place());
        undo::ram_written(address, m_.ozy[address - m_.minozy], value);
      });
      m_.numozy = static_cast<uint16_t>(numozy);
      sync_panel();
      break;
    }
    case A_TIME:
      flush();
      simdialog::ask_time(m_);
      break;
    case A_REGS:
      // On blue, so that a field left looks as the panel shows its value.
      flush();
      textattr(kBlue);
      undo::record(undo::Kind::Registers, m_, place());
      m_.SP = wregistr(m_.SP, m_.ron.data(), m_.pris.data()) & 0xFFFF;
      undo::drop_if_unchanged(m_);
      registr(m_.SP, m_.ron.data(), m_.pris.data());
      _setcursortype(_NOCURSOR);
      textattr(kBlue);
      break;
    default: break;
  }
}

Run::Next Run::key_during_run() {
  const int key = read_key();
  if (key == console::key::extended(console::scan::F3) && avt_ == 1 && m_.inta == 0) return interrupt();
  if (key >= console::key::kExtended) return Next::Top;  // extended keys do not stop the run
  if (yck_ == 1) draw_listing_from_current();
  avt_ = 0;
  return Next::Top;
}

// F3: the vector question. An accepted interrupt pushes the address of the
// current line, the instruction that has not run yet (after a HLT, the next
// one), and disables further
// interrupts, as the 8080 does when it acknowledges one. A vector that is
// not four digits changes nothing: no instruction runs or is passed over.
Run::Next Run::interrupt() {
  back_to_current_page();
  flush();
  const int vector = simdialog::ask_vector();
  if (vector < 0) return Next::Top;
  // A HLT has halted the 8080 (the line is never left), so the interrupt
  // resumes after it, as the wait for an interrupt with EI and HLT needs.
  const int i_from = i_, y_from = y_;
  undo::record(undo::Kind::Interrupt, m_, place());
  const int here = numb_[i_].number;
  const int back = (numb_[i_].mcod & 0xFF) == 0x76 ? (here + 1) & 0xFFFF : here;
  m_.SP = (m_.SP - 1) & 0xFFFF;
  osyi(m_.SP, back >> 8);
  m_.SP = (m_.SP - 1) & 0xFFFF;
  osyi(m_.SP, back & 0xFF);
  par_[P_SP] = m_.SP;
  m_.inta = 1;
  const bool inside = transfer(vector);  // the lookup's message shows T without the interrupt's cycles
  m_.cycles += 17;
  if (!inside) {
    // As after a jump out of the program: the interrupted line stays highlighted.
    pinned_ = true;
    pin_line_ = i_from;
    pin_row_ = y_from;
    return left_program();
  }
  draw_listing_from_current();  // the vector's line at row 2, in either display
  return Next::Top;
}

// After a transfer to an address no line has: the message, then the end.
Run::Next Run::left_program() {
  flush();
  outside_program_message(lost_target_);
  i_ = imax_;
  return Next::End;
}

Run::Next Run::step() {
  undo::record(undo::Kind::Step, m_, place());
  pinned_ = true;
  pin_line_ = i_;
  pin_row_ = y_;
  const int com = numb_[i_].mcod & 0xFF;
  if (com == 0xE9) m_.numozy = static_cast<uint16_t>(hl());  // PCHL
  const i8080::Event event = i8080::step(m_, *this, com);
  ++m_.steps;
  switch (event) {
    case i8080::Event::Ok:
    case i8080::Event::HandBack:  // not from this bus
      break;
    case i8080::Event::Jumped:
      pinned_ = false;
      return keyboard_check();  // after a PCHL onto itself too, else it runs on past every key
    case i8080::Event::Outside:
      return left_program();
    case i8080::Event::Halt:     // the line is not left
      undo::drop_if_unchanged(m_);
      pinned_ = false;
      --m_.steps;
      if (fast()) draw_listing_from_current();
      avt_ = 0;
      yck_ = 0;
      return Next::Wait;
    case i8080::Event::Unknown:
      flush();
      message_until_key(45, 66, kBlack, "Непонятная команда."_cp);
      break;
  }
  pinned_ = false;
  addpic();
  if (i_ > imax_) {
    // Past the last line no current line is left to show: in the accelerated
    // display row 2 keeps the address of the instruction that ended the run,
    // not whichever one the last periodic flush happened to catch.
    if (fast()) put_hex(10, 2, read_cell(10, 2).attr, numb_[pin_line_].number, 4);
    return Next::End;
  }
  return keyboard_check();
}

// Finds or adds a port as port_slot does, journalling the cells it changes.
int Run::port_entry(bool input, int port) {
  int* table = input ? m_.in_port.data() : m_.out_port.data();
  const int count = table[0];
  const int free = 2 * count + 1;
  const int old_address = free + 1 < kPortSlots ? table[free] : 0;
  const int old_value = free + 1 < kPortSlots ? table[free + 1] : 0;
  const int j = port_slot(table, port);
  if (j >= 0 && table[0] != count) {
    undo::port_written(input, 0, count, table[0]);
    undo::port_written(input, j, old_address, table[j]);
    undo::port_written(input, j + 1, old_value, table[j + 1]);
  }
  return j;
}

// The port panel as port_panel_ says.
void Run::show_port_panel() {
  if (port_panel_ == undo::kPanelNone) {
    fill_rect(57, 11, 80, 13, kBlue);
  } else if (port_panel_ == undo::kPanelGrey) {
    fill_rect(57, 11, 80, 13, kBlue);
    fill_rect(58, 11, 80, 13, kGrey);
  } else {
    const bool input = port_panel_ >= 64;
    fill(57, 57, 11, kBlue);
    fill(57, 57, 12, kBlue);
    print_porto(input ? m_.in_port.data() : m_.out_port.data(), port_panel_ & 63, input ? 1 : 0);
  }
  textattr(kBlue);
}

// F4: the newest change taken back, and the screen showing the machine as
// it was before it.
void Run::step_back() {
  flush();
  undo::Place p = place();
  undo::TakenBack what{};
  if (!undo::take_back(m_, p, numb_, imax_, what)) {
    soun_d(20);
    message_until_key(45, 80, kBlack, "Шагов назад больше нет"_cp);
    return;
  }
  i_ = p.line;
  y_ = p.row;
  list_top_ = i_ - y_ + 2;
  if (list_top_ < 0) {
    list_top_ = 0;
    y_ = i_ + 2;
  }
  list_cleared_ = false;
  list_dirty_ = true;
  if (what.first_address >= 0) note_ram(what.first_address);
  else if (panel_first_ < 0) note_ram(m_.numozy);
  panel_dirty_ = true;
  flush();
  // The panels over the listing's column 57, which its redraw has covered.
  registr(m_.SP, m_.ron.data(), m_.pris.data());
  port_panel_ = p.port_panel;
  show_port_panel();
}

void Run::show_history() {
  flush();
  if (!undo::history_view(m_, numb_, imax_)) {
    soun_d(20);
    message_until_key(45, 80, kBlack, "Команд ещё не было"_cp);
  }
  textattr(kBlue);
}

// The automatic run's instructions that need no more than registers, flags
// and RAM, as many as the fast path takes before it hands back.
FastEnd Run::fast_steps(bool continued) {
  if (!contiguous_ || paged_ || !fast_run_on() || i_ < 0 || i_ > imax_ || y_ < 2 || y_ > 24)
    return FastEnd::Step;
  int stop_lines[4];
  for (int k = 0; k < 4; ++k) {
    const unsigned line = static_cast<unsigned>(m_.stop[k]) - base_;
    stop_lines[k] = m_.stop[k] >= 0 && line <= static_cast<unsigned>(imax_) ? static_cast<int>(line) : -1;
  }
  FastRun r{&m_, imax_, base_, i_, y_, fast(), stop_lines, list_top_, list_cleared_, list_dirty_,
            panel_first_, panel_dirty_, polls_};
  // The stretch is journalled whole, also when an exception leaves fast_run.
  struct Stretch {
    const Machine& m;
    uint64_t from;
    ~Stretch() { undo::run_ends(m.steps - from); }
  };
  undo::run_begins(m_, place(), continued);
  const Stretch stretch{m_, m_.steps};
  const FastEnd end = fast_run(r);
  i_ = r.i;
  y_ = r.y;
  list_top_ = r.list_top;
  list_cleared_ = r.list_cleared;
  list_dirty_ = r.list_dirty;
  panel_first_ = r.panel_first;
  panel_dirty_ = r.panel_dirty;
  polls_ = r.polls;
  return end;
}

bool Run::stops_here() const {
  const int* s = m_.stop.data();
  if ((s[0] & s[1] & s[2] & s[3]) == -1) return false;
  const int a = numb_[i_].number;
  return s[0] == a || s[1] == a || s[2] == a || s[3] == a;
}

int Run::loop() {
  Next next = Next::LoopTest;
  for (;;) {
    if (next == Next::End || (next == Next::LoopTest && i_ > imax_)) return end_of_program();
    if (next == Next::LoopTest) {
      flush();
      registr(m_.SP, m_.ron.data(), m_.pris.data());
      next = Next::Top;
    }
    // A stop belongs to the current line, not to the last line of a page
    // that PgDn or PgUp shows.
    if (next == Next::Top && !paged_ && stops_here()) {
      avt_ = 0;
      if (yck_ == 1) draw_listing_from_current();
    }
    // The automatic run: one step after another without the command wait;
    // the fast path takes the instructions it can, step the others.
    if (avt_ == 1) {
      bool polled = false;  // the last stretch ended at a look at the keyboard, and nothing else came
      do {
        const FastEnd end = fast_steps(polled);
        polled = false;
        switch (end) {
          case FastEnd::Poll:
            next = keyboard_check();
            polled = true;
            break;
          case FastEnd::Key: next = key_during_run(); break;
          case FastEnd::Stop: next = Next::Top; break;
          case FastEnd::Step: next = step(); break;
        }
      } while (next == Next::Top && avt_ == 1 && !stops_here());
      continue;
    }
    flush();
    par_[P_LINE] = i_;
    par_[P_LAST] = imax_;
    par_[P_ROW] = y_;
    const int key = read_key();
    int code = K_ESC;
    const int scan = key - console::key::kExtended;
    if (scan >= console::scan::F1 && scan <= console::scan::F10) code = command_of_scan(scan);
    else if (scan == console::scan::PgDn) code = K_PGDN;
    else if (scan == console::scan::PgUp) code = K_PGUP;
    switch (code) {
      case K_F6: {
        const int answer = menuw(MENU_COMMANDS);
        _setcursortype(_NOCURSOR);
        menu_action(answer);
        next = Next::Wait;
        break;
      }
      case K_F1:
        menu(MENU_HELP);
        _setcursortype(_NOCURSOR);
        next = Next::Wait;
        break;
      case K_F5:
        back_to_current_page();
        avt_ = 1;
        blank_panel();
        next = step();
        break;
      case K_PGDN:
      case K_PGUP:
        turn_page(code == K_PGDN);
        next = Next::Wait;
        break;
      case K_F7:
        return leave();
      case K_F8:
        avt_ = 0;
        return kRepeat;
      case K_F9:
        choose_display();
        next = Next::LoopTest;
        break;
      case K_F2:
        back_to_current_page();
        next = step();
        break;
      case K_F3:
        next = interrupt();
        if (next == Next::Top) next = keyboard_check();
        break;
      case K_F4:
        back_to_current_page();
        step_back();
        next = Next::Wait;
        break;
      case K_F10:
        show_history();
        next = Next::Wait;
        break;
      default:
        next = Next::LoopTest;
        break;
    }
  }
}

}  // namespace

int work(number* numb, comment* text, met1* met, int cn, int mn, int imax, int i, int n, int y,
         int* par, int k) {
  g_machine = Machine{};
  drop_kept_key();  // a key kept by an earlier run's message is no key of this one
  Run run(numb, text, met, cn, mn, imax, i, y, par, g_machine);
  return run.main(k);
}
