// The simulator's run on the headless backend: the start questions, the
// screen after steps, page turns, the automatic run and its stops, the end
// of the program, memory and port messages, the panels and the RAM window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DATA.h"
#include "FUNK1.h"
#include "WORK.h"
#include "scenario.h"

namespace {

using console::HeadlessBackend;
namespace scan = console::scan;


// The introductory page, the start address and RAM 2000-20ff.
void answer_start(Scenario& s, const char* start = "0800") { s.key(' ').type(start).type("2000").type("20ff"); }

struct Outcome {
  bool returned = false;
  int result = -99;
  int par[7] = {};
};

Outcome simulate(Scenario& s, int imax, int k = 0, long cap = 200'000) {
  Outcome r;
  s.hb.idle_poll_limit = cap;  // the step cap of an automatic run
  r.returned = s.run([&] { r.result = work(numb, text, met, 0, 0, imax, 0, 317, 2, r.par, k); });
  return r;
}

void hidden_f7(Scenario& s) { s.hb.ext(scan::F7, HeadlessBackend::kNeverVisible); }

bool contains(const std::string& row, const std::string& what) { return row.find(what) != std::string::npos; }

// ---- start ----------------------------------------------------------------------

TEST(Start, DemonstrationStartAsksNothing) {
  Scenario s;
  const int imax = load_bytes({0x3E, 0x01, 0x76}, 0x0100);
  s.key(' ').f(7);
  Outcome r = simulate(s, imax, 22);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.par[0], 0);
  const Machine& m = sim_state();
  EXPECT_EQ(m.minozy, 0x8000);
  EXPECT_EQ(m.maxozy, 0x9000);
  const auto first = m.ozy.begin(), end_random = first + 3196;
  EXPECT_TRUE(std::all_of(first, end_random, [](int v) { return v >= 0 && v <= 99; }));
  EXPECT_GT(*std::max_element(first, end_random), 0);
  EXPECT_TRUE(std::all_of(end_random, m.ozy.end(), [](int v) { return v == 0; }));
  EXPECT_EQ(s.text(1, 1, 77), "  метка  адpес   код     мнемокод/комментаpий F6 меню F9 ускp.T=0.000000  сек");
  EXPECT_EQ(s.text(25, 1, 79), "F1 команды F2 шаг F3 пpеpыв. F4 назад F5 авт.Стоп-любой ключ F7 выход F8 Повтоp");
  EXPECT_EQ(s.text(2, 10, 13), "0100");
  EXPECT_EQ(s.attr(10, 2), undir);
  EXPECT_EQ(s.text(9, 59, 80), "      Адpес останова  ");
}

TEST(Start, RepeatAfterDemonstrationAsksForTheStartAddress) {
  Scenario s;
  const int imax = load_bytes({0x3E, 0x01, 0x76}, 0x0100);
  s.key(' ').f(8);  // the start address 0000 lies before the program
  Outcome r = simulate(s, imax, 22);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(s.text(3, 19, 38), "Пеpвый  адpес   0100");
}

TEST(Start, StartAddressQuestion) {
  struct Case {
    const char* typed;
    int line;              // the start line, or -1 when refused
    const char* message;   // beside the field when refused
  };
  const Case cases[] = {
      {"0800", 0, ""},
      {"0805", 5, ""},
      {"07ff", -1, "Пеpвый  адpес   0800"},
      {"0806", -1, "Последний адpес 0805"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Scenario s;
    const int imax = load_bytes({0, 0, 0, 0, 0, 0x76});
    if (c.line >= 0) answer_start(s, c.typed);
    else s.key(' ').type(c.typed);  // refused: the question waits again
    s.f(7);
    Outcome r = simulate(s, imax);
    if (c.line >= 0) {
      ASSERT_TRUE(r.returned);
      EXPECT_EQ(r.par[0], c.line);
    } else {
      EXPECT_FALSE(r.returned);  // the question is asked again and the script runs out
      EXPECT_EQ(s.text(3, 19, 38), c.message);
    }
  }
}

TEST(Start, RamRangeLongerThanTheRamOrBackwardsIsRefused) {
  struct Case {
    const char* first;
    const char* last;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {"2000", "1fff", "Конец ОЗУ ниже начала"},
      {"2000", "4000", "ОЗУ не более 8192 ячеек"},
      {"2000", "3fff", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    Scenario s;
    const int imax = load_bytes({0x76});
    s.key(' ').type("0800").type(c.first).type(c.last).f(7);
    Outcome r = simulate(s, imax);
    if (*c.message == 0) {
      ASSERT_TRUE(r.returned);
      EXPECT_EQ(sim_state().maxozy - sim_state().minozy + 1, 8192);
    } else {
      EXPECT_FALSE(r.returned);
      EXPECT_TRUE(contains(s.text(7), c.message));
    }
  }
}

// ---- stepping -------------------------------------------------------------------

TEST(Step, RegistersTimeAndHighlightAfterEachStep) {
  Scenario s;
  const int imax = load_bytes({0x3E, 0x05, 0x01, 0x34, 0x12, 0x76});  // MVI A,05; LXI B,1234; HLT
  answer_start(s);
  s.f(2);
  Outcome r = simulate(s, imax);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(s.text(4, 60, 61), "05");
  EXPECT_EQ(s.text(1, 65, 72), "0.000007");
  EXPECT_EQ(s.text(4, 10, 13), "0802");  // the highlight moved over the operand byte
  EXPECT_EQ(s.attr(10, 4), undir);
  EXPECT_EQ(s.attr(10, 2), dir);

  Scenario s2;
  load_bytes({0x3E, 0x05, 0x01, 0x34, 0x12, 0x76});
  answer_start(s2);
  s2.f(2).f(2).f(7);
  r = simulate(s2, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.par[0], 5);  // three lines further
  EXPECT_EQ(r.par[3], 7);
  EXPECT_EQ(s2.text(6, 61, 62), "12");
  EXPECT_EQ(s2.text(6, 64, 65), "34");
  EXPECT_EQ(s2.text(1, 65, 72), "0.000017");
  EXPECT_EQ(s2.attr(10, 7), undir);
  EXPECT_EQ(s2.attr(10, 4), dir);
}

TEST(Step, StepFromRow24TurnsThePage) {
  Scenario s;
  const int imax = load_bytes(std::vector<int>(30, 0x00));
  answer_start(s);
  for (int k = 0; k < 23; ++k) s.f(2);
  s.f(7);
  Outcome r = simulate(s, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.par[0], 23);
  EXPECT_EQ(r.par[3], 2);
  EXPECT_EQ(s.text(2, 10, 13), "0817");
  EXPECT_EQ(s.attr(10, 2), undir);
  EXPECT_EQ(s.text(3, 10, 13), "0818");
  EXPECT_EQ(s.attr(10, 3), dir);
}

TEST(Step, HaltStaysOnItsLineAndAddsNoTime) {
  Scenario s;
  const int imax = load_bytes({0x3E, 0x01, 0x76, 0x00});
  answer_start(s);
  s.f(9).type("+").f(5);  // accelerated automatic run to the HLT
  s.hb.ext(scan::F2, HeadlessBackend::kNeverVisible);  // HLT again: nothing happens
  hidden_f7(s);
  Outcome r = simulate(s, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.par[0], 2);
  EXPECT_EQ(sim_state().cycles, 7u);
  EXPECT_EQ(s.text(2, 10, 13), "0802");  // listing redrawn from the HLT, highlighted
  EXPECT_EQ(s.attr(10, 2), undir);
  EXPECT_EQ(s.text(1, 65, 72), "0.000007");
}

TEST(Step, HaltClearsTheAcceleratedChoice) {
  Scenario s;
  const int imax = load_bytes({0x32, 0x05, 0x20, 0x76});  // STA 2005; HLT
  answer_start(s);
  s.f(9).type("+").f(5);  // accelerated: the RAM panel is not drawn
  s.hb.ext(scan::F8, HeadlessBackend::kNeverVisible);
  s.hb.ext(scan::F5, HeadlessBackend::kNeverVisible);  // after the HLT: normal display
  hidden_f7(s);
  ASSERT_TRUE(simulate(s, imax).returned);
  EXPECT_EQ(s.text(14, 66, 69), "2005");
  EXPECT_EQ(sim_state().cycles, 26u);
}

// A dialog or message of an instruction shows the instruction's own row
// highlighted, not the operand row the step has reached.
TEST(Step, InstructionRowStaysHighlightedUnderItsDialog) {
  struct Case {
    const char* name;
    std::vector<int> code;  // from 0800: a NOP, then the instruction on row 3
    int keys;               // extended keys after the second F2
    const char* shown;      // text on screen while the script waits
  };
  const Case cases[] = {
      {"IN dialog", {0x00, 0xDB, 0x07, 0x76}, 0, "Измените"},
      {"write outside the RAM", {0x00, 0x32, 0x00, 0x09, 0x76}, 0, "за гpаницей ОЗУ"},
      {"jump out of the program, end", {0x00, 0xC3, 0x00, 0x09, 0x76}, 2, "Конец пpогpаммы"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_bytes(c.code);
    answer_start(s);
    s.f(2).f(2);
    for (int k = 0; k < c.keys; ++k) s.f(4);
    EXPECT_FALSE(simulate(s, imax).returned);
    bool shown = false;
    for (int row = 11; row <= 25; ++row) shown = shown || contains(s.text(row), c.shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(s.attr(10, 3), undir);
    EXPECT_EQ(s.text(3, 10, 13), "0801");
    EXPECT_EQ(s.attr(10, 4), dir);
    EXPECT_EQ(s.attr(10, 2), dir);
    EXPECT_EQ(s.text(2, 10, 13), "0800");
  }
}

// Stepping, the key that closes a message of the step is taken by the step
// and commands nothing; keys typed ahead of a plain step stay commands.
TEST(Step, KeyClosingAMessageIsNoCommand) {
  struct Case {
    const char* name;
    std::vector<int> code;  // the step's instruction, then MVI A,03 on line `next`
    int next;
  };
  const Case cases[] = {
      {"unknown code", {0x08, 0x3E, 0x03, 0x76}, 1},
      {"write outside the RAM", {0x32, 0x00, 0x09, 0x3E, 0x03, 0x76}, 3},
      {"read outside RAM and program", {0x3A, 0x00, 0x07, 0x3E, 0x03, 0x76}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_bytes(c.code);
    answer_start(s);
    s.f(2).f(2).f(7);  // the second F2 closes the message
    Outcome r = simulate(s, imax);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.par[0], c.next);
    EXPECT_EQ(sim_state().ron[R_A], c.code[0] == 0x3A ? 0xFF : 0);
  }

  Scenario s;  // a plain step leaves the next F2 for the command wait
  const int imax = load_bytes({0x00, 0x3E, 0x03, 0x76});
  answer_start(s);
  s.f(2).f(2).f(7);
  Outcome r = simulate(s, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.par[0], 3);
  EXPECT_EQ(sim_state().ron[R_A], 3);
}

// The initial time is converted to cycles once; steps add to it exactly.
TEST(Step, InitialTime) {
  Scenario s;
  const int imax = load_bytes({0x3E, 0x05, 0x76});
  answer_start(s);
  // The dialog empties the keyboard first: the answer is typed after that.
  s.f(6).f(5);
  s.hb.type("1.5", HeadlessBackend::kNeverVisible);
  s.hb.byte(13, HeadlessBackend::kNeverVisible);
  s.f(7);
  ASSERT_TRUE(simulate(s, imax).returned);
  EXPECT_EQ(s.text(1, 65, 72), "1.500000");

  Scenario s2;
  load_bytes({0x3E, 0x05, 0x76});
  answer_start(s2);
  s2.f(6).f(5);
  s2.hb.type("1.5", HeadlessBackend::kNeverVisible);
  s2.hb.byte(13, HeadlessBackend::kNeverVisible);
  s2.f(2).f(7);
  ASSERT_TRUE(simulate(s2, imax).returned);
  EXPECT_EQ(sim_state().cycles, 1'500'007u);
  EXPECT_EQ(s2.text(1, 65, 72), "1.500007");
}

// The initial-time dialog (F6, F5): each answer is typed text and Enter, or,
// ending in Esc ("\x1b"), typed text and Esc. A refused answer shows the
// bounds and asks again.
void answer_time(Scenario& s, const std::vector<std::string>& answers) {
  s.f(6).f(5);
  for (const std::string& a : answers) {
    // The dialog empties the keyboard first: the answers come after that.
    s.hb.type(a, HeadlessBackend::kNeverVisible);
    if (a.empty() || a.back() != '\x1b') s.hb.byte(13, HeadlessBackend::kNeverVisible);
  }
}

// T already counts one MVI (7 cycles) when the dialog opens.
TEST(InitialTime, TakesATimeTheCycleCountHoldsAndKeepsTOtherwise) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    uint64_t cycles;
    bool refused;  // the first answer is refused
  };
  const Case cases[] = {
      {"1.5", {"1.5"}, 1'500'000, false},
      {"near the largest the count holds", {"1.8446e13"}, 18'446'000'000'000'000'000u, false},
      {"typing stops at the field's end", {"0.1234567890"}, 123'457, false},
      {"empty Enter keeps T", {""}, 7, false},
      {"Esc keeps T", {"3\x1b"}, 7, false},
      {"negative, then Esc", {"-5", "\x1b"}, 7, true},
      {"too large for the count, then 2", {"1.9e13", "2"}, 2'000'000, true},
      {"far too large, then empty Enter", {"1e30", ""}, 7, true},
      {"beyond any number", {"1e999", "\x1b"}, 7, true},
      {"no number", {"abc", "\x1b"}, 7, true},
      {"a number with more after it", {"1.5x", "\x1b"}, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_bytes({0x3E, 0x05, 0x76});
    answer_start(s);
    s.f(2);
    answer_time(s, {c.answers.front()});
    EXPECT_EQ(simulate(s, imax).returned, false);
    EXPECT_EQ(s.text(11, 40, 73) == "Вpемя T - от 0 до 1.8446e13 секунд", c.refused);

    Scenario whole;
    load_bytes({0x3E, 0x05, 0x76});
    answer_start(whole);
    whole.f(2);
    answer_time(whole, c.answers);
    whole.f(7);
    ASSERT_TRUE(simulate(whole, imax).returned);
    EXPECT_EQ(sim_state().cycles, c.cycles);
    EXPECT_FALSE(contains(whole.text(11), "Вpемя T")) << "the dialog's area is put back";
  }
}

// T keeps its field, columns 65-74 before "сек": no digit of an earlier,
// longer value stays, and above 999.999999 s fewer decimals are shown.
TEST(InitialTime, TheFieldKeepsItsColumnsAndLeavesNothingBehind) {
  struct Case {
    std::vector<std::string> answers;  // answered one dialog each, in turn
    int steps;                         // MVI A steps after them, 7 cycles each
    const char* shown;                 // columns 63-77 of row 1
  };
  const Case cases[] = {
      {{"123456789", "1.5"}, 0, "T=1.500000  сек"},
      {{"999.99999"}, 2, "T=1000.00000сек"},
      {{"99999999"}, 0, "T=99999999.0сек"},
      {{"123456789"}, 0, "T=123456789 сек"},
      {{"1e9"}, 0, "T=1000000000сек"},
      {{"1.2345e10"}, 0, "T=1.2345e+10сек"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Scenario s;
    const int imax = load_bytes({0x3E, 0x05, 0x3E, 0x05, 0x76});
    answer_start(s);
    for (const std::string& a : c.answers) answer_time(s, {a});
    for (int k = 0; k < c.steps; ++k) s.f(2);
    s.f(7);
    ASSERT_TRUE(simulate(s, imax).returned);
    EXPECT_EQ(s.text(1, 63, 77), c.shown);
  }
}

// ---- paging the listing ------------------------------------------------------------

// JMP 0805 puts the current line 5 on row 2 of a page that starts at line 5;
// MVI A,05 stands there, and INR B fills the rest, up to line 59.
int load_paging_program() {
  std::vector<int> code = {0xC3, 0x05, 0x08, 0x00, 0x00, 0x3E, 0x05};
  code.resize(60, 0x04);
  return load_bytes(code);
}

// The listing window, text and attributes, row by row.
std::vector<std::string> listing_window(const Scenario& s) {
  std::vector<std::string> rows;
  for (int y = 2; y <= 24; ++y) {
    std::string row = s.text(y, 1, 57) + "|";
    for (int x = 1; x <= 57; ++x) row += std::to_string(s.attr(x, y)) + " ";
    rows.push_back(row);
  }
  return rows;
}

int highlighted_rows(const Scenario& s) {
  int n = 0;
  for (int y = 2; y <= 24; ++y) n += s.attr(10, y) == undir;
  return n;
}

long short_beeps(const Scenario& s) { return std::count(s.tones().begin(), s.tones().end(), console::Tone{1000, 20}); }

TEST(Paging, PagesShownAndTheirEnds) {
  long field_beeps;  // the start questions' fields end with the same tone
  {
    Scenario s;
    const int imax = load_paging_program();
    answer_start(s);
    s.f(2).f(7);
    ASSERT_TRUE(simulate(s, imax).returned);
    field_beeps = short_beeps(s);
  }
  struct Case {
    const char* name;
    std::vector<int> keys;
    int top;        // line on row 2
    int last_row;   // row of the last line shown
    int current;    // row highlighted as the current line's, 0 none
    bool beep;
    int par0;       // F7 then hands back the last line shown, or the current line
  };
  const int dn = scan::PgDn, up = scan::PgUp;
  const Case cases[] = {
      {"next page", {dn}, 28, 24, 0, false, 50},
      {"short last page", {dn, dn}, 51, 10, 0, false, 59},
      {"PgDn on the last page", {dn, dn, dn}, 51, 10, 0, true, 59},
      {"back to the current page", {dn, up}, 5, 24, 2, false, 5},
      {"PgUp stops at line 0", {up}, 0, 24, 7, false, 5},
      {"PgUp on the first page", {up, up}, 0, 24, 7, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_paging_program();
    answer_start(s);
    s.f(2);
    for (int k : c.keys) s.ext(k);
    s.f(7);
    Outcome r = simulate(s, imax);
    ASSERT_TRUE(r.returned);
    char top[8];
    std::snprintf(top, sizeof top, "%04x", 0x0800 + c.top);
    EXPECT_EQ(s.text(2, 10, 13), top);
    EXPECT_NE(s.text(c.last_row, 10, 13), "    ");
    if (c.last_row < 24) {
      EXPECT_EQ(s.text(c.last_row + 1, 1, 57), std::string(57, ' '));
    }
    EXPECT_EQ(highlighted_rows(s), c.current ? 1 : 0);
    if (c.current) {
      EXPECT_EQ(s.attr(10, c.current), undir);
      EXPECT_EQ(s.text(c.current, 10, 13), "0805");
    }
    EXPECT_EQ(short_beeps(s) - field_beeps, c.beep ? 1 : 0);
    EXPECT_EQ(r.par[0], c.par0);
    EXPECT_EQ(r.par[3], c.current ? c.current : c.last_row);
    EXPECT_EQ(sim_state().cycles, 10u);
  }
}

// The step after paging executes the saved current line, on its own page.
TEST(Paging, StepAfterPagingRunsTheCurrentLine) {
  std::vector<std::string> stepped;  // the window after the same step without paging
  {
    Scenario s;
    const int imax = load_paging_program();
    answer_start(s);
    s.f(2).f(2);
    ASSERT_FALSE(simulate(s, imax).returned);
    stepped = listing_window(s);
  }
  struct Case {
    const char* name;
    std::vector<int> keys;
    int row;              // the next line's row after the step
    bool window_restored; // else the page was drawn anew from line 0
  };
  const int dn = scan::PgDn, up = scan::PgUp;
  const Case cases[] = {
      {"from the next page", {dn}, 4, true},
      {"after a beep on the last page", {dn, dn, dn}, 4, true},
      {"from a page left and come back to", {dn, up, dn}, 4, true},
      {"on the current page drawn from line 0", {up}, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_paging_program();
    answer_start(s);
    s.f(2);
    for (int k : c.keys) s.ext(k);
    s.f(2);
    EXPECT_FALSE(simulate(s, imax).returned);
    const Machine& m = sim_state();
    EXPECT_EQ(m.ron[R_A], 5);
    EXPECT_EQ(m.ron[R_B], 0);
    EXPECT_EQ(m.cycles, 17u);
    EXPECT_EQ(highlighted_rows(s), 1);
    EXPECT_EQ(s.attr(10, c.row), undir);
    EXPECT_EQ(s.text(c.row, 10, 13), "0807");
    if (c.window_restored) {
      EXPECT_EQ(listing_window(s), stepped);
    }
  }
}

TEST(Paging, AutomaticRunAfterPagingStartsFromTheCurrentLine) {
  Scenario s;
  const int imax = load_paging_program();
  answer_start(s);
  s.f(2);
  s.f(6).f(1).type("0807").enter().enter().enter();  // stop before the first INR B
  s.ext(scan::PgDn).ext(scan::PgDn).f(5);
  hidden_f7(s);
  Outcome r = simulate(s, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.par[0], 7);
  EXPECT_EQ(r.par[3], 4);
  EXPECT_EQ(sim_state().ron[R_A], 5);
  EXPECT_EQ(sim_state().steps, 2u);
  EXPECT_EQ(s.text(2, 10, 13), "0805");
  EXPECT_EQ(highlighted_rows(s), 1);
  EXPECT_EQ(s.attr(10, 4), undir);
}

// ---- automatic run ----------------------------------------------------------------

TEST(AutomaticRun, ExtendedKeysGoOnAnOrdinaryKeyStops) {
  Scenario s;
  const int imax = load_bytes({0xC3, 0x00, 0x08});  // JMP 0800 for ever
  answer_start(s);
  s.f(5);
  s.hb.ext(scan::F6, 1000);
  s.hb.ext(scan::F9, 1000);
  s.hb.byte('x', 1000);
  hidden_f7(s);
  Outcome r = simulate(s, imax);
  ASSERT_TRUE(r.returned) << "the letter did not stop the run";
  const Machine& m = sim_state();
  EXPECT_GT(m.steps, 2500u);  // F6 and F9 were taken without stopping
  EXPECT_EQ(m.cycles, 10 * m.steps);
}

TEST(AutomaticRun, StopsBeforeAStopAddressAndGoesOnWithF5) {
  Scenario s;
  std::vector<int> code(10, 0x00);
  code.push_back(0x76);
  const int imax = load_bytes(code);
  answer_start(s);
  s.f(6).f(1).type("0805").enter().enter().enter();  // the menu's stop addresses
  s.f(5);
  s.hb.ext(scan::F5, HeadlessBackend::kNeverVisible);
  hidden_f7(s);
  Outcome r = simulate(s, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(sim_state().stop[0], 0x0805);
  EXPECT_EQ(sim_state().stop[1], -1);
  EXPECT_EQ(r.par[0], 10);
  EXPECT_EQ(sim_state().steps, 10u);

  Scenario s2;
  load_bytes(code);
  answer_start(s2);
  s2.f(6).f(1).type("0805").enter().enter().enter().f(5);
  hidden_f7(s2);
  r = simulate(s2, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.par[0], 5);
  EXPECT_EQ(sim_state().steps, 5u);
}

TEST(AutomaticRun, EndOfProgramAndRepeat) {
  Scenario s;
  const int imax = load_bytes({0x3E, 0x01});
  answer_start(s);
  s.f(2);
  Outcome r = simulate(s, imax);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(s.text(11, 37, 80), "Конец пpогpаммы.Для повтоpения нажмите +    ");
  EXPECT_TRUE(s.beeped(100));

  Scenario s2;
  load_bytes({0x3E, 0x01});
  answer_start(s2);
  s2.f(2).type("+").f(2).type("x");
  r = simulate(s2, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(r.par[0], 1);
  EXPECT_EQ(sim_state().cycles, 14u);  // T survives the repeat
}

// T as a whole count of cycles: after ten million instructions it is exact.
TEST(AutomaticRun, TimeExactAfterTenMillionInstructions) {
  class Backend : public HeadlessBackend {
   public:
    int kbhit_interval() const override { return 64; }
  };
  Scenario s;
  Backend backend;
  backend.idle_poll_limit = 1'000'000;  // the step cap: polls, one per 64 instructions
  const int imax = load_bytes({
      0x16, 0x28,              // MVI D,40
      0x01, 0xFF, 0xFF,        // LXI B,FFFF
      0x0B, 0x78, 0xB1,        // DCX B; MOV A,B; ORA C
      0xC2, 0x05, 0x08,        // JNZ
      0x15, 0xC2, 0x02, 0x08,  // DCR D; JNZ
      0x76,
  });
  backend.byte(' ');
  backend.type("0800200020ff");
  backend.ext(scan::F5);
  backend.ext(scan::F7, HeadlessBackend::kNeverVisible);
  console::set_backend(&backend);
  int par[7] = {};
  bool returned = s.run([&] { work(numb, text, met, 0, 0, imax, 0, 317, 2, par, 0); });
  ASSERT_TRUE(returned);
  const uint64_t per_outer = 10 + 65535ull * (5 + 5 + 4 + 10) + 5 + 10;
  EXPECT_EQ(sim_state().cycles, 7 + 40 * per_outer);
  EXPECT_GE(sim_state().steps, 10'000'000u);
  EXPECT_EQ(s.text(1, 65, 73), "62.914607");
}

// ---- memory, ports, unknown codes -----------------------------------------------

TEST(Memory, WriteOutsideTheRamIsRefusedWithAMessage) {
  Scenario s;
  const int imax = load_bytes({0x3E, 0x55, 0x32, 0x00, 0x09, 0x76});  // MVI A,55; STA 0900
  answer_start(s);
  s.f(5);
  Outcome r = simulate(s, imax, 0, 1000);
  EXPECT_FALSE(r.returned);  // waiting for a key under the message
  EXPECT_TRUE(contains(s.text(11, 50, 80), "Адpес 0900 за гpаницей ОЗУ"));
  EXPECT_EQ(s.attr(50, 11), 143);

  Scenario s2;
  load_bytes({0x3E, 0x55, 0x32, 0x00, 0x09, 0x76});
  answer_start(s2);
  s2.f(5);
  s2.hb.ext(scan::F4, 5);  // an extended key under the message: it goes, the run goes on
  hidden_f7(s2);
  r = simulate(s2, imax);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.par[0], 5);
  EXPECT_EQ(sim_state().cycles, 20u);
  const auto& ozy = sim_state().ozy;
  EXPECT_TRUE(std::all_of(ozy.begin(), ozy.end(), [](int v) { return v == 0; }));
  EXPECT_FALSE(contains(s2.text(11), "за гpаницей"));
}

TEST(Memory, ReadOutsideRamAndProgramGivesFF) {
  Scenario s;
  const int imax = load_bytes({0x3A, 0x00, 0x07, 0x76});  // LDA 0700, before the program
  answer_start(s);
  s.f(5);
  s.hb.ext(scan::F4, 3);  // the key the read waits for
  hidden_f7(s);
  ASSERT_TRUE(simulate(s, imax).returned);
  EXPECT_EQ(sim_state().ron[R_A], 0xFF);
  EXPECT_EQ(sim_state().cycles, 13u);
}

TEST(Memory, PanelFollowsAccesses) {
  Scenario s;
  // LXI H,2005; MVI M,AB; STA 2080; HLT
  const int imax = load_bytes({0x21, 0x05, 0x20, 0x36, 0xAB, 0x32, 0x80, 0x20, 0x76});
  answer_start(s);
  s.f(2).f(2);
  Outcome r = simulate(s, imax);
  EXPECT_EQ(s.text(14, 66, 69), "2000");  // drawn from the RAM's start
  EXPECT_EQ(s.text(19, 61, 78), "     2005    ab   ");
  s.clear_tones();

  Scenario s2;
  load_bytes({0x21, 0x05, 0x20, 0x36, 0xAB, 0x32, 0x80, 0x20, 0x76});
  answer_start(s2);
  s2.f(2).f(2).f(2);
  r = simulate(s2, imax);
  EXPECT_EQ(s2.text(14, 66, 75), "2080    00");  // another address: drawn anew from it
  EXPECT_EQ(s2.text(24, 66, 69), "208a");
}

TEST(Ports, OutputTable) {
  Scenario s;
  // MVI A,11; OUT 05; MVI A,22; OUT 05; OUT 06; HLT
  const int imax = load_bytes({0x3E, 0x11, 0xD3, 0x05, 0x3E, 0x22, 0xD3, 0x05, 0xD3, 0x06, 0x76});
  answer_start(s);
  s.f(5);
  hidden_f7(s);
  ASSERT_TRUE(simulate(s, imax).returned);
  const auto& out = sim_state().out_port;
  EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 5), (std::vector<int>{2, 0x05, 0x22, 0x06, 0x22}));
  EXPECT_EQ(sim_state().cycles, 7u + 10 + 7 + 10 + 10);
  EXPECT_EQ(s.text(11, 58, 80), "      Поpт вывода 06   ");
  EXPECT_EQ(s.text(12, 58, 80), "D7 D6 D5 D4 D3 D2 D1 D0");
  EXPECT_EQ(s.text(13, 57, 80), " 0  0  1  0  0  0  1  0 ");
}

TEST(Ports, InputDialog) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // bytes; 256 + scan code for an extended key
    int value;
    unsigned steps;         // 1: the run stopped after the IN; 2: it went on
  };
  const Case cases[] = {
      {"three rights, 1, Enter", {256 + scan::Right, 256 + scan::Right, 256 + scan::Right, '1', 13}, 0x10, 1},
      {"eight digits", {'1', '0', '1', '0', '1', '0', '1', '0'}, 0xAA, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_bytes({0xDB, 0x07, 0x00, 0x76});  // IN 07; NOP; HLT
    answer_start(s);
    s.f(5);
    for (int k : c.keys) {
      if (k >= 256) s.hb.ext(k - 256, HeadlessBackend::kNeverVisible);
      else s.hb.byte(k, HeadlessBackend::kNeverVisible);
    }
    hidden_f7(s);
    ASSERT_TRUE(simulate(s, imax).returned);
    const Machine& m = sim_state();
    EXPECT_EQ(m.ron[R_A], c.value);
    EXPECT_EQ(m.in_port[0], 1);
    EXPECT_EQ(m.in_port[1], 7);
    EXPECT_EQ(m.steps, c.steps);
    EXPECT_TRUE(s.beeped(40));
    EXPECT_EQ(s.text(11, 58, 78), "      Поpт  ввода 07 ");
  }
}

TEST(Ports, TwentiethPortIsRefused) {
  Scenario s;
  std::vector<int> code;
  for (int p = 0; p < 20; ++p) code.insert(code.end(), {0xD3, p});
  code.push_back(0x76);
  const int imax = load_bytes(code);
  answer_start(s);
  s.f(5);
  s.hb.ext(scan::F4, 30);  // seen under the message only; dismisses it
  hidden_f7(s);
  ASSERT_TRUE(simulate(s, imax).returned);
  EXPECT_EQ(sim_state().out_port[0], 19);
  EXPECT_EQ(sim_state().steps, 20u);

  Scenario s2;  // without a key the message waits
  load_bytes(code);
  answer_start(s2);
  s2.f(5);
  EXPECT_FALSE(simulate(s2, imax, 0, 1000).returned);
  EXPECT_EQ(sim_state().steps, 19u);
  EXPECT_TRUE(contains(s2.text(11, 45, 80), "Не более 19 поpтов"));
}

TEST(UnknownCode, MessageThenPassedOver) {
  Scenario s;
  const int imax = load_bytes({0x08, 0x3E, 0x03, 0x76});
  answer_start(s);
  s.f(5);
  Outcome r = simulate(s, imax, 0, 1000);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(s.text(11, 45, 66), "Непонятная команда.   ");

  Scenario s2;
  load_bytes({0x08, 0x3E, 0x03, 0x76});
  answer_start(s2);
  s2.f(5).f(4);
  hidden_f7(s2);
  ASSERT_TRUE(simulate(s2, imax).returned);
  EXPECT_EQ(sim_state().ron[R_A], 3);
  EXPECT_EQ(sim_state().cycles, 7u);
}

TEST(Jumps, OutsideTheProgramEndsTheRun) {
  struct Case {
    const char* name;
    int high;          // the target's high byte
    int keys;          // keys taken before the end-of-program question
  };
  // Below the program the run waits for one key; above it the message of the
  // lookup takes one more.
  const Case cases[] = {{"below", 0x07, 1}, {"above", 0x09, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_bytes({0xC3, 0x00, c.high, 0x76});
    answer_start(s);
    s.f(5);
    for (int k = 0; k < c.keys; ++k) s.f(4);
    s.type("x");  // the answer to the end-of-program question
    Outcome r = simulate(s, imax);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.result, imax);
    EXPECT_EQ(sim_state().cycles, 10u);
  }
}

// ---- waits for a key ------------------------------------------------------------------

// Every wait for a key says what it waits about, and each message waits for
// a key of its own: the case's program is stepped once (F2) and `keys` keys
// are given; the run then waits with `shown` on row 11.
TEST(Waits, EachWaitShowsItsMessageAndTakesItsOwnKey) {
  struct Case {
    const char* name;
    std::vector<int> code;  // from 0800, RAM 2000-20ff; the stepped instruction first
    int keys;
    const char* shown;
  };
  // 0800 JMP 0805 over a gap: the lines run 0800-0803, then 0810.
  const Case cases[] = {
      {"PUSH with SP at 0000: the first write", {0xC5, 0x76}, 0, "Адpес ffff за гpаницей ОЗУ"},
      {"PUSH with SP at 0000: the second write", {0xC5, 0x76}, 1, "Адpес fffe за гpаницей ОЗУ"},
      {"MOV A,M below the program and the RAM", {0x7E, 0x76}, 0, "Чтение 0000 вне ОЗУ и пpогpаммы: FF"},
      {"LDA above the program: the lookup", {0x3A, 0x00, 0x09, 0x76}, 0, "Последний адpес 0803"},
      {"LDA above the program: then the read", {0x3A, 0x00, 0x09, 0x76}, 1, "Чтение 0900 вне ОЗУ и пpогpаммы: FF"},
      {"JMP below the program", {0xC3, 0x00, 0x07, 0x76}, 0, "Пеpеход на 0700 - вне пpогpаммы"},
      {"JMP below the program: then the end", {0xC3, 0x00, 0x07, 0x76}, 1, "Конец пpогpаммы"},
      {"RET to below the program", {0xC9, 0x76}, 0, "Чтение 0000 вне ОЗУ и пpогpаммы: FF"},
      {"RET to below the program: the second read", {0xC9, 0x76}, 1, "Чтение 0001 вне ОЗУ и пpогpаммы: FF"},
      {"RET to below the program: the transfer", {0xC9, 0x76}, 3, "Пеpеход на ffff - вне пpогpаммы"},
      {"JMP into a gap: the lookup", {0xC3, 0x05, 0x08, 0x76}, 0, "Последний адpес 0810"},
      {"JMP into a gap: the transfer", {0xC3, 0x05, 0x08, 0x76}, 1, "Пеpеход на 0805 - вне пpогpаммы"},
      {"JMP into a gap: then the end", {0xC3, 0x05, 0x08, 0x76}, 2, "Конец пpогpаммы"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    int imax = load_bytes(c.code);
    if (c.code[0] == 0xC3 && c.code[1] == 0x05) {
      numb[++imax].number = 0x0810;  // the line after the gap: HLT
      numb[imax].mcod = 0x76;
    }
    answer_start(s);
    s.f(2);
    for (int k = 0; k < c.keys; ++k) s.f(4);
    EXPECT_FALSE(simulate(s, imax).returned);
    EXPECT_TRUE(contains(s.text(11), c.shown)) << s.text(11);
  }
}

// A transfer to an address past the program: T stays as it was while the
// lookup's message waits, and gains the transfer's cycles with the end.
TEST(Waits, TheTimeOfATransferPastTheProgramComesAfterTheLookup) {
  struct Case { const char* name; bool interrupt; int keys; const char* time; } const cases[] = {
      {"JMP: the lookup", false, 0, "0.000010"}, {"JMP: the transfer", false, 1, "0.000020"},
      {"interrupt: the lookup", true, 0, "0.000010"}, {"interrupt: the transfer", true, 1, "0.000027"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_bytes({0x31, 0x80, 0x20, 0xC3, 0x00, 0x09, 0x76});  // LXI SP,2080; JMP 0900
    answer_start(s);
    s.f(2);
    if (c.interrupt) s.f(3).type("0900");
    else s.f(2);
    for (int k = 0; k < c.keys; ++k) s.f(4);
    EXPECT_FALSE(simulate(s, imax).returned);
    EXPECT_TRUE(contains(s.text(11), c.keys ? "вне пpогpаммы" : "Последний адpес 0806")) << s.text(11);
    EXPECT_EQ(s.text(1, 65, 72), c.time);
  }
}

// A message closed, the screen under it is as it was: no strip of another
// colour stays on row 11.
TEST(Waits, ScreenUnderAMessageIsPutBack) {
  for (const std::vector<int>& code : {std::vector<int>{0x7E, 0x76}, std::vector<int>{0x3A, 0x00, 0x09, 0x76},
                                       std::vector<int>{0x77, 0x76}}) {
    SCOPED_TRACE(code[0]);
    std::vector<std::pair<std::string, int>> before, after;
    for (bool stepped : {false, true}) {
      Scenario s;
      const int imax = load_bytes(code);
      answer_start(s);
      if (stepped) s.f(2).f(4).f(4);
      EXPECT_FALSE(simulate(s, imax).returned);
      auto& row = stepped ? after : before;
      for (int x = 37; x <= 80; ++x) row.push_back({s.text(11, x, x), s.attr(x, 11)});
    }
    EXPECT_EQ(before, after);
  }
}

// A message's wait blocks on the key read: a key that only a blocking read
// takes (never seen by polling) closes it, and few polls are spent.
TEST(Waits, AMessageWaitsByBlockingNotByPolling) {
  class CountingBackend : public HeadlessBackend {
   public:
    bool key_waiting(const console::Frame& frame) override {
      ++polls;
      return HeadlessBackend::key_waiting(frame);
    }
    long polls = 0;
  };
  struct Case {
    const char* name;
    std::vector<int> code;
  };
  std::vector<int> ports;
  for (int p = 0; p < 20; ++p) ports.insert(ports.end(), {0xD3, p});
  ports.push_back(0x76);
  const Case cases[] = {
      {"a write outside the RAM", {0x77, 0x76}},
      {"the twentieth port", ports},
      {"a code no group executes", {0x08, 0x76}},
      {"a read outside the RAM and the program", {0x7E, 0x76}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    CountingBackend backend;
    console::set_backend(&backend);
    const int imax = load_bytes(c.code);
    backend.byte(' ');
    backend.type("0800200020ff");
    backend.ext(scan::F5);
    backend.ext(scan::F4, HeadlessBackend::kNeverVisible);  // closes the message
    backend.ext(scan::F7, HeadlessBackend::kNeverVisible);  // after the HLT
    backend.idle_poll_limit = 1000;
    int par[7] = {};
    EXPECT_TRUE(s.run([&] { work(numb, text, met, 0, 0, imax, 0, 317, 2, par, 0); }));
    EXPECT_LT(backend.polls, 100);
    EXPECT_EQ(numb[par[0]].mcod & 0xFF, 0x76);
  }
}

// F9's question: '+' or '-' chooses, Esc keeps the display as it was.
TEST(DisplayChoice, EscKeepsTheDisplay) {
  struct Case {
    const char* name;
    std::vector<int> keys;       // after a step of STA 2005, which shows 2005 in the RAM panel
    int row;                     // the panel's row of 2005: 19 from 2000, 14 drawn anew after F5
    const char* panel;           // its columns 66-69
  };
  const Case cases[] = {
      {"Esc while normal: nothing blanked", {27}, 19, "2005"},
      {"'+' blanks the panel", {'+'}, 19, "    "},
      {"Esc after '+': still accelerated, F5 leaves the panel blank", {'+', 256 + scan::F9, 27, 256 + scan::F5}, 14,
       "    "},
      {"Esc after '-': still normal, F5 shows the panel", {'-', 256 + scan::F9, 27, 256 + scan::F5}, 14, "2005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_bytes({0x32, 0x05, 0x20, 0x32, 0x05, 0x20, 0x76});
    answer_start(s);
    s.f(2).f(9);
    for (int k : c.keys) {
      if (k >= 256) s.ext(k - 256);
      else s.key(k);
    }
    EXPECT_FALSE(simulate(s, imax).returned);
    EXPECT_EQ(s.text(c.row, 66, 69), c.panel);
    EXPECT_FALSE(contains(s.text(12), "Ускоpенно")) << "the question's area is put back";
  }
}

// ---- panels ---------------------------------------------------------------------

TEST(Panels, RegisterFormatsAndReductions) {
  Scenario s;
  int ron[8] = {0x0A, 0x1FF, 0, 0, 0, 0, 0, 0x3C};
  int pris[6] = {3, 0, 1, 0, 1, 0};
  registr(0x00FE, ron, pris);
  EXPECT_EQ(s.text(4, 60, 78), "3c    1  0  1  0  1");
  EXPECT_EQ(pris[0], 1);
  EXPECT_EQ(s.text(6, 61, 65), "0a ff");
  EXPECT_EQ(ron[1], 0xFF);
  EXPECT_EQ(s.text(8, 67, 70), "00fe");
  EXPECT_EQ(s.text(3, 60, 79), " A    Z  M  C  AC P ");
  EXPECT_EQ(s.attr(60, 4), dir);
  EXPECT_EQ(s.attr(60, 3), undir);
  registrrep(0x9000, ron, pris);
  EXPECT_EQ(s.text(8, 67, 70), "9000");
}

TEST(Panels, RamWindowEditsPagesAndScrolls) {
  Scenario s;
  static int ozy[kRamCells] = {};
  printozy(0x2000, ozy, 0x2000, 0x20FF, 1);
  int numozy = 0x2000;
  s.type("2000").type("3f").enter();       // a full field beeps; Enter stores and moves down
  for (int k = 0; k < 10; ++k) s.ext(scan::Down);  // to row 24, then one scroll
  s.esc();
  ASSERT_TRUE(s.run([&] { ram_window(ozy, 0x2000, 0x20FF, numozy); }));
  EXPECT_EQ(ozy[0], 0x3F);
  EXPECT_TRUE(s.beeped(40));
  EXPECT_EQ(s.text(14, 66, 69), "2001");
  EXPECT_EQ(s.text(24, 66, 69), "200b");
  EXPECT_EQ(numozy, 0x200B);
  EXPECT_EQ(s.text(14, 74, 75), "00");

  Scenario s2;
  numozy = 0x2000;
  s2.type("20f8").ext(scan::PgDn).esc();   // near the end: the panel from maxozy, one row
  ASSERT_TRUE(s2.run([&] { ram_window(ozy, 0x2000, 0x20FF, numozy); }));
  EXPECT_EQ(s2.text(14, 66, 69), "20ff");
  EXPECT_EQ(s2.text(15, 61, 78), std::string(18, ' '));
}

}  // namespace

// ---- back to the editor -------------------------------------------------------------

namespace editor_path {

// The program saved as ZJT in the current directory, then opened from the
// start screen (F2, Enter): the editor shows it with the cursor on its last line.
void open_program(Scenario& s, const std::vector<int>& bytes, int base) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    numb[k].number = static_cast<uint16_t>(base + k);
    const int row = lookup_code(bytes[k]);
    numb[k].mcod = static_cast<uint16_t>((row < 0 ? 0 : row) << 8 | bytes[k]);
  }
  const std::vector<uint8_t> file = progfile::serialize(numb, text, met, static_cast<int>(bytes.size()) - 1, 0, 0);
  std::FILE* f = std::fopen("ZJT", "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  std::fill(std::begin(numb), std::end(numb), number{});
  s.f(2).enter();
}

// The program's lines as they were saved: address and code byte.
void expect_program(const std::vector<int>& bytes, int base) {
  ASSERT_EQ(editor_state().imax, static_cast<int>(bytes.size()) - 1) << "lines were added or lost";
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    EXPECT_EQ(numb[k].number, static_cast<uint16_t>(base + k)) << "line " << k;
    EXPECT_EQ(numb[k].mcod & 0xFF, bytes[k]) << "line " << k;
  }
}

bool in_editor(const Scenario& s) { return contains(s.text(25), "F4 ассемблеp"); }

}  // namespace editor_path

// A run that ends on an instruction whose operand bytes are missing: the
// editor gets its new line after the program, with the next address, and the
// program keeps exactly its lines. When the program fills every line slot
// there is no new line: the cursor stays on the last line, inside the store.
TEST(BackToTheEditor, RunEndingOnMissingOperandBytes) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    int base;
    const char* start;
    int steps;
  };
  std::vector<int> full(kLines - 1, 0x00);
  full.push_back(0x3E);  // MVI A on the last slot, 1FFE
  const Case cases[] = {
      {"MVI without its byte", {0x00, 0x3E}, 0x0100, "0100", 2},
      {"LXI without both bytes", {0x00, 0x21}, 0x0100, "0100", 2},
      {"the last line slot", full, 0x0000, "1ffe", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    Scenario s;
    editor_path::open_program(s, c.bytes, c.base);
    s.f(8).key(' ').type(c.start).type("8000").type("80ff");
    for (int k = 0; k < c.steps; ++k) s.f(2);
    s.esc();  // the end-of-program question: back to the editor
    s.run();
    ASSERT_TRUE(editor_path::in_editor(s));
    editor_path::expect_program(c.bytes, c.base);
    const int imax = static_cast<int>(c.bytes.size()) - 1;
    const EditorState& e = editor_state();
    if (imax < maxi) {
      EXPECT_EQ(e.i, imax + 1);  // the new line
      EXPECT_EQ(numb[imax + 1].number, c.base + imax + 1);
      char address[8];
      std::snprintf(address, sizeof address, "%04x", c.base + imax + 1);
      EXPECT_EQ(s.text(e.y, 10, 13), address);
      EXPECT_EQ(s.text(e.y + 1, 1, 57), std::string(57, ' '));
    } else {
      EXPECT_EQ(e.i, imax);
    }
  }
}

// Esc at the start-address question or at either RAM question goes back to
// the editor where it was, the program untouched: on the last line too, where
// a run that ended would go on to the new line.
TEST(BackToTheEditor, EscAtTheStartQuestions) {
  const std::vector<int> bytes = {0x00, 0x00, 0x00, 0x76};
  struct Case {
    const char* name;
    std::vector<const char*> typed;  // answers before the Esc
    int line;                        // the editor's line at F8: 1, 3 (the last) or 4 (new)
  };
  const Case cases[] = {
      {"start address, from the new line", {}, 4},
      {"start address, from a line inside", {}, 1},
      {"start address, from the last line", {}, 3},
      {"start address after a refused one", {"0900"}, 1},
      {"first RAM address", {"0800"}, 3},
      {"last RAM address", {"0800", "2000"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    Scenario s;
    editor_path::open_program(s, bytes, 0x0800);  // the cursor on line 3, row 5
    if (c.line == 4) s.ext(scan::Down);
    for (int l = 3; l > c.line; --l) s.ext(scan::Up);
    s.f(8).key(' ');
    for (const char* t : c.typed) s.type(t);
    s.esc();
    EXPECT_FALSE(s.run());
    ASSERT_TRUE(editor_path::in_editor(s));
    editor_path::expect_program(bytes, 0x0800);
    EXPECT_EQ(editor_state().i, c.line);
    EXPECT_EQ(editor_state().y, c.line + 2);
    EXPECT_EQ(s.text(2, 10, 13), "0800");
  }
}

// A program whose addresses run past FFFF into 0000 accepts each of its own
// addresses as the start; the addresses beyond either end are refused.
TEST(Start, ProgramWrappingPastFFFF) {
  struct Case {
    const char* typed;
    int line;             // -1 refused
    const char* message;
  };
  const Case cases[] = {
      {"fffe", 0, ""}, {"ffff", 1, ""}, {"0000", 2, ""}, {"0001", 3, ""},
      {"0002", -1, "Последний адpес 0001"}, {"fffd", -1, "Пеpвый  адpес   fffe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Scenario s;
    const int imax = load_bytes({0x00, 0x00, 0x00, 0x76}, 0xFFFE);
    s.key(' ').type(c.typed);
    if (c.line >= 0) s.type("2000").type("20ff");
    s.f(7);
    Outcome r = simulate(s, imax);
    if (c.line >= 0) {
      ASSERT_TRUE(r.returned);
      EXPECT_EQ(r.par[0], c.line);
    } else {
      EXPECT_FALSE(r.returned);
      EXPECT_EQ(s.text(3, 19, 38), c.message);
    }
  }
}
