// The simulator's interrupt (F3) on the headless backend: when it is raised,
// what it pushes, where it goes on, and what a bad vector leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WORK.h"
#include "scenario.h"

namespace {

using console::HeadlessBackend;
namespace scan = console::scan;

int load(std::vector<int> bytes, int base = 0x0800) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    numb[k].number = static_cast<uint16_t>(base + k);
    numb[k].mcod = static_cast<uint16_t>(bytes[k]);
  }
  return static_cast<int>(bytes.size()) - 1;
}

struct Outcome {
  bool returned = false;
  int result = -99;
  int par[7] = {};
};

// The introductory page, start address 0800 and RAM 2000-20ff, then the keys
// the caller scripted; the idle cap bounds an automatic run.
Outcome simulate(Scenario& s, int imax, long cap = 20'000) {
  Outcome r;
  s.hb.idle_poll_limit = cap;
  r.returned = s.run([&] { r.result = work(numb, text, met, 0, 0, imax, 0, 317, 2, r.par, 0); });
  return r;
}
Scenario& start(Scenario& s) {
  s.key(' ').type("0800").type("2000").type("20ff");
  return s;
}

int pushed(const Machine& m) { return m.ram(static_cast<uint16_t>(m.SP + 1)) * 256 + m.ram(static_cast<uint16_t>(m.SP)); }

// LXI SP,2080; EI or DI; a loop of INR B; the handler at 0808: MVI A,77; HLT.
int load_loop(int ei_or_di) { return load({0x31, 0x80, 0x20, ei_or_di, 0x04, 0xC3, 0x04, 0x08, 0x3E, 0x77, 0x76}); }

TEST(Interrupt, RaisedInAnAutomaticRunOnlyAfterEiAlwaysWhileStepping) {
  struct Case {
    const char* name;
    int ei_or_di;
    bool automatic;
    bool raised;
  };
  const Case cases[] = {
      {"automatic run after EI", 0xFB, true, true},
      {"automatic run after DI", 0xF3, true, false},
      {"stepping after DI", 0xF3, false, true},
      {"stepping after EI", 0xFB, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const int imax = load_loop(c.ei_or_di);
    start(s);
    if (c.automatic) {
      s.f(5);
      s.hb.ext(scan::F3, 30);  // seen by the run's keyboard check after some steps
    } else {
      s.f(2).f(2).f(3);
    }
    s.hb.type("0808", HeadlessBackend::kNeverVisible);  // the vector
    if (!c.automatic) s.f(2);  // MVI A,77 at the vector
    s.hb.ext(scan::F7, HeadlessBackend::kNeverVisible);
    Outcome r = simulate(s, imax);
    const Machine& m = sim_state();
    if (c.raised) {
      ASSERT_TRUE(r.returned);
      EXPECT_EQ(m.ron[R_A], 0x77);
      EXPECT_EQ(m.SP, 0x207E);
      EXPECT_EQ(m.inta, 1);
      // The line that had not run yet: INR B or JMP, never an operand byte
      // or the line three below.
      if (c.automatic) {
        EXPECT_TRUE(pushed(m) == 0x0804 || pushed(m) == 0x0805) << std::hex << pushed(m);
      } else {
        EXPECT_EQ(pushed(m), 0x0804);
        EXPECT_EQ(r.par[0], 10);
      }
    } else {
      EXPECT_FALSE(r.returned);  // F3 dropped; the run went on until the cap
      EXPECT_EQ(m.ron[R_A], 0);
      EXPECT_EQ(m.SP, 0x2080);
      EXPECT_GT(m.steps, 100u);
    }
  }
}

// Stepping: F3 on the INR B line pushes 0804, adds 17 cycles and shows the
// vector's line highlighted on row 2; from another page of the listing the
// current line is still the one interrupted.
TEST(Interrupt, PushesTheCurrentLineAndGoesOnAtTheVector) {
  struct Case {
    const char* name;
    std::vector<int> paging;
  };
  const Case cases[] = {{"on the current page", {}}, {"from the next page", {scan::PgDn}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    std::vector<int> code = {0x31, 0x80, 0x20, 0xFB, 0x04, 0xC3, 0x04, 0x08, 0x3E, 0x77, 0x76};
    code.resize(40, 0x00);
    const int imax = load(code);
    start(s).f(2).f(2);
    for (int k : c.paging) s.ext(k);
    s.f(3).type("0808");
    Outcome r = simulate(s, imax);
    EXPECT_FALSE(r.returned);
    const Machine& m = sim_state();
    EXPECT_EQ(m.SP, 0x207E);
    EXPECT_EQ(m.ram(0x207F), 0x08);  // high byte at SP - 1
    EXPECT_EQ(m.ram(0x207E), 0x04);  // low byte at SP - 2
    EXPECT_EQ(m.cycles, 10u + 4 + 17);
    EXPECT_EQ(m.inta, 1);
    EXPECT_EQ(s.text(1, 65, 72), "0.000031");
    EXPECT_EQ(s.text(8, 67, 70), "207e");
    EXPECT_EQ(s.text(14, 66, 75), "207e    04");
    EXPECT_EQ(s.text(15, 66, 75), "207f    08");
    EXPECT_EQ(s.text(2, 10, 13), "0808");
    EXPECT_EQ(s.attr(10, 2), undir);
    EXPECT_EQ(s.text(3, 10, 13), "0809");
    EXPECT_EQ(s.attr(10, 3), dir);
    EXPECT_EQ(s.text(11, 45, 80).find("Введите"), std::string::npos);  // the area is restored
  }
}

// Waiting for an interrupt with EI and HLT: the program stays on the HLT, the
// interrupt pushes the address after it, and the handler's RET goes on there.
TEST(Interrupt, AtAHltResumesAfterIt) {
  Scenario s;
  // LXI SP,2080; EI; HLT; MVI B,55; HLT; handler at 080a: MVI C,66; EI; RET
  const int imax = load({0x31, 0x80, 0x20, 0xFB, 0x76, 0x06, 0x55, 0x76, 0x00, 0x00, 0x0E, 0x66, 0xFB, 0xC9});
  start(s).f(2).f(2).f(2).f(2);  // LXI, EI, then the HLT twice
  s.f(3).type("080a");
  s.f(2).f(2).f(2).f(2);
  Outcome r = simulate(s, imax);
  EXPECT_FALSE(r.returned);
  const Machine& m = sim_state();
  EXPECT_EQ(m.ram(0x207E), 0x05);  // the line after the HLT at 0804
  EXPECT_EQ(m.ram(0x207F), 0x08);
  EXPECT_EQ(m.SP, 0x2080);
  EXPECT_EQ(m.ron[R_C], 0x66);
  EXPECT_EQ(m.ron[R_B], 0x55);
}

TEST(Interrupt, QuestionText) {
  Scenario s;
  const int imax = load_loop(0xFB);
  start(s).f(3).type("08");
  EXPECT_FALSE(simulate(s, imax).returned);
  EXPECT_EQ(s.text(11, 45, 80), "Введите вектоp пpеpывания 08        ");  // the field from column 71
  EXPECT_EQ(s.attr(45, 12), 14);
  EXPECT_EQ(s.cursor_x(), 73);
  EXPECT_EQ(s.cursor_y(), 11);
}

// A taken interrupt disables interrupts: a second F3 while its handler loops
// is dropped, and the run goes on until a letter stops it.
TEST(Interrupt, TakenInterruptDisablesFurtherOnes) {
  Scenario s;
  // LXI SP,2080; EI; loop: INR B; JMP loop; handler at 0808: INR C; JMP 0808
  const int imax = load({0x31, 0x80, 0x20, 0xFB, 0x04, 0xC3, 0x04, 0x08, 0x0C, 0xC3, 0x08, 0x08});
  start(s).f(5);
  s.hb.ext(scan::F3, 20);
  s.hb.type("0808", HeadlessBackend::kNeverVisible);
  s.hb.ext(scan::F3, 40);
  s.hb.byte('x', 60);
  s.hb.ext(scan::F7, HeadlessBackend::kNeverVisible);
  Outcome r = simulate(s, imax);
  ASSERT_TRUE(r.returned) << "the second F3 opened a question";
  const Machine& m = sim_state();
  EXPECT_EQ(m.SP, 0x207E);  // one push only
  EXPECT_EQ(m.inta, 1);
  EXPECT_GT(m.ron[R_C], 20);
}

// A vector that is not four digits: the message until a key, then nothing
// has happened: the current line, T, SP and the registers are as they were.
TEST(Interrupt, BadVectorOrEscChangesNothing) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // typed at the question; 256 + scan code for an extended key
  };
  const Case cases[] = {
      {"Esc", {27}},
      {"Esc after two digits", {'0', '8', 27}},
      {"Enter after three digits", {'0', '8', '0', 13}},
      {"a blank cell", {256 + scan::Right, '8', '0', '8'}},
      {"a cursor key", {'0', 256 + scan::Up}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool closed : {false, true}) {
      Scenario s;
      const int imax = load_loop(0xFB);
      start(s).f(2).f(3);  // on the EI line
      for (int k : c.keys) {
        if (k >= 256) s.ext(k - 256);
        else s.key(k);
      }
      if (closed) s.f(2).f(7);  // F2 only closes the message: it is no step
      Outcome r = simulate(s, imax);
      const Machine& m = sim_state();
      EXPECT_EQ(m.cycles, 10u);
      EXPECT_EQ(m.SP, 0x2080);
      EXPECT_EQ(m.steps, 1u);
      EXPECT_EQ(m.inta, 1);
      if (!closed) {
        EXPECT_FALSE(r.returned);
        // Nothing of the prompt or the digits typed is left beside it.
        EXPECT_EQ(s.text(11, 45, 80), "Непонятная команда.                 ");
        continue;
      }
      ASSERT_TRUE(r.returned);
      EXPECT_EQ(r.par[0], 3);
      EXPECT_EQ(s.text(11, 45, 80).find("Непонятная"), std::string::npos);
      EXPECT_EQ(s.text(5, 10, 13), "0803");
      EXPECT_EQ(s.attr(10, 5), undir);
      EXPECT_EQ(s.text(1, 65, 72), "0.000010");
    }
  }
}

// A vector that no line has ends the run as a jump out of the program does.
TEST(Interrupt, VectorOutsideTheProgramEndsTheRun) {
  struct Case {
    const char* vector;
    int keys;  // keys taken before the end-of-program question
  };
  // Below the program the run waits for one key; above it the lookup's
  // message takes one more.
  const Case cases[] = {{"0700", 1}, {"0900", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vector);
    for (bool answered : {false, true}) {
      Scenario s;
      const int imax = load_loop(0xFB);
      start(s).f(2).f(3).type(c.vector);
      for (int k = 0; k < c.keys; ++k) s.f(4);
      if (answered) s.type("x");  // the answer to the end-of-program question
      Outcome r = simulate(s, imax);
      if (!answered) {
        // At the question the interrupted line (0803, row 5) stays
        // highlighted, as after a jump out of the program; row 2 keeps its line.
        EXPECT_FALSE(r.returned);
        EXPECT_EQ(s.text(5, 10, 21), "0803    fb  ");
        EXPECT_EQ(s.attr(10, 5), undir);
        EXPECT_EQ(s.text(2, 10, 21), "0800    31  ");
        EXPECT_NE(s.attr(10, 2), undir);
        continue;
      }
      ASSERT_TRUE(r.returned);
      EXPECT_EQ(r.result, imax);
      EXPECT_EQ(sim_state().cycles, 10u + 17);
      EXPECT_EQ(pushed(sim_state()), 0x0803);
    }
  }
}

}  // namespace
