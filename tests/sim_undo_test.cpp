// F4 (a step back) and F10 (the history) in the simulator, on the headless
// backend: each kind of change taken back, the automatic run taken back and
// stepped forward again, the beep when nothing is left, and the history's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "WORK.h"
#include "WORK_UNDO.h"
#include "cp866.h"
#include "scenario.h"

namespace {

using console::HeadlessBackend;
namespace scan = console::scan;


// The terminal's keyboard: asked once every 64 instructions of a run.
class TerminalLike : public HeadlessBackend {
 public:
  int kbhit_interval() const override { return 64; }
};

// What a run left: the machine and every cell of the screen.
struct Seen {
  Machine m;
  std::vector<Cell> cells;
  std::vector<console::Tone> tones;
  std::string row(int y, int x1 = 1, int x2 = 80) const {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(cells[80 * (y - 1) + x - 1].ch);
    return console::cp866_to_utf8(s);
  }
};

// The introductory page, start 0800 and RAM 2000-20ff, then the keys, until
// the script runs out.
Seen simulate(const std::vector<int>& program, const std::function<void(HeadlessBackend&)>& keys) {
  Scenario s;
  TerminalLike b;
  b.idle_poll_limit = 100'000;
  console::set_backend(&b);
  const int imax = load_bytes(program);
  b.byte(' ');
  b.type("0800200020ff");
  keys(b);
  int par[7] = {};
  EXPECT_FALSE(s.run([&] { work(numb, text, met, 0, 0, imax, 0, 317, 2, par, 0); }));
  Seen seen{sim_state(), {}, b.tones};
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) seen.cells.push_back(read_cell(x, y));
  return seen;
}

void f(HeadlessBackend& b, int n, int times = 1) {
  for (int k = 0; k < times; ++k) b.ext(scan::F1 + n - 1);
}

void expect_same_machine(const Machine& a, const Machine& b) {
  for (int r : {R_A, R_B, R_C, R_D, R_E, R_H, R_L}) EXPECT_EQ(a.ron[r], b.ron[r]) << "register " << r;
  for (int f = F_Z; f <= F_P; ++f) EXPECT_EQ(a.pris[f], b.pris[f]) << "flag " << f;
  EXPECT_EQ(a.SP, b.SP);
  EXPECT_EQ(a.inta, b.inta);
  EXPECT_EQ(a.cycles, b.cycles);
  EXPECT_EQ(a.ozy, b.ozy);
  EXPECT_EQ(a.out_port, b.out_port);
  EXPECT_EQ(a.in_port, b.in_port);
}

// The screens alike, the RAM panel (columns 61-80 of rows 14-24) aside:
// a step back shows the cell it put back there. Column 57 is the listing's
// and the panels' both, and whichever drew last colours it.
void expect_same_screen(const Seen& a, const Seen& b, bool ram_panel = true) {
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if ((!ram_panel && y >= 14 && x >= 61) || x == 57) continue;
      const Cell ca = a.cells[80 * (y - 1) + x - 1], cb = b.cells[80 * (y - 1) + x - 1];
      if (ca.ch != cb.ch || ca.attr != cb.attr) {
        ADD_FAILURE() << "cell " << x << "," << y << "\n  " << a.row(y) << "\n  " << b.row(y);
        return;
      }
    }
  }
}

// Every byte the RAM panel shows is the byte in the RAM.
void expect_ram_panel_true(const Seen& s) {
  for (int y = 14; y <= 24; ++y) {
    const std::string address = s.row(y, 66, 69);
    if (address == "    ") continue;
    const int a = std::stoi(address, nullptr, 16);
    EXPECT_EQ(std::stoi(s.row(y, 74, 75), nullptr, 16), s.m.ram(static_cast<uint16_t>(a))) << address;
  }
}

TEST(StepBack, TwiceAfterThreeStepsShowsTheFirstStep) {
  const std::vector<int> program = {0x3E, 0x05, 0x06, 0x03, 0x80, 0x76};  // MVI A,05; MVI B,03; ADD B; HLT
  const Seen one = simulate(program, [](HeadlessBackend& b) { f(b, 2); });
  const Seen back = simulate(program, [](HeadlessBackend& b) {
    f(b, 2, 3);
    f(b, 4, 2);
  });
  EXPECT_EQ(one.m.ron[R_A], 0x05);
  EXPECT_EQ(one.m.cycles, 7u);
  expect_same_machine(one.m, back.m);
  expect_same_screen(one, back);
  EXPECT_EQ(back.row(4, 60, 61), "05");
  EXPECT_EQ(back.row(1, 65, 72), "0.000007");
  EXPECT_EQ(back.row(4, 10, 13), "0802");  // the current line, highlighted
  EXPECT_EQ(back.cells[80 * 3 + 9].attr, undir);
}

// Each kind of change, then F4: the machine and the screen as before it.
TEST(StepBack, TakesBackEachKindOfChange) {
  struct Case {
    const char* name;
    std::vector<int> program;
    int steps_before;  // F2 before the change
    std::function<void(HeadlessBackend&)> change;
  };
  auto step = [](HeadlessBackend& b) { f(b, 2); };
  const Case cases[] = {
      {"STA", {0x3E, 0x12, 0x32, 0x05, 0x20, 0x76}, 1, step},
      {"MOV M", {0x21, 0x07, 0x20, 0x36, 0x44, 0x70, 0x76}, 2, step},
      {"PUSH", {0x31, 0x80, 0x20, 0x01, 0x34, 0x12, 0xC5, 0x76}, 2, step},
      {"CALL", {0x31, 0x80, 0x20, 0xCD, 0x08, 0x08, 0x76, 0x76, 0x00, 0x76}, 1, step},
      {"OUT, a new port", {0x3E, 0x3C, 0xD3, 0x10, 0x76}, 1, step},
      {"OUT, the port again", {0x3E, 0x3C, 0xD3, 0x10, 0x3E, 0x55, 0xD3, 0x10, 0x76}, 3, step},
      {"interrupt",
       {0x31, 0x80, 0x20, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x76},
       2,
       [](HeadlessBackend& b) {
         f(b, 3);
         b.type("0807");
       }},
      {"register editor",
       {0x3E, 0x05, 0x76},
       1,
       [](HeadlessBackend& b) {
         f(b, 6);
         f(b, 7);
         b.type("5a");
         b.byte(27);
       }},
      {"RAM window",
       {0x3E, 0x05, 0x76},
       1,
       [](HeadlessBackend& b) {
         f(b, 6);
         f(b, 4);
         b.type("2003");
         b.type("3f");
         b.byte(13);
         b.byte(27);
       }},
      {"IN",
       {0xDB, 0x20, 0x76},
       0,
       [](HeadlessBackend& b) {
         f(b, 2);
         b.type("10101010");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen before = simulate(c.program, [&](HeadlessBackend& b) { f(b, 2, c.steps_before); });
    const Seen changed = simulate(c.program, [&](HeadlessBackend& b) {
      f(b, 2, c.steps_before);
      c.change(b);
    });
    const Seen back = simulate(c.program, [&](HeadlessBackend& b) {
      f(b, 2, c.steps_before);
      c.change(b);
      f(b, 4);
    });
    const Machine& a = before.m;
    const Machine& z = changed.m;
    EXPECT_TRUE(a.ozy != z.ozy || a.SP != z.SP || a.ron != z.ron || a.out_port != z.out_port ||
                a.in_port != z.in_port || a.inta != z.inta)
        << "the change changed nothing";
    expect_same_machine(before.m, back.m);
    expect_same_screen(before, back, false);
    expect_ram_panel_true(back);
  }
}

// A change made while PgDn shows another page: F4 takes it back to the
// current line, not to the last line of the page shown.
TEST(StepBack, ChangeMadeOnAnotherPage) {
  std::vector<int> program = {0x3E, 0x05};  // MVI A,05; 30 NOPs; HLT
  program.resize(32, 0x00);
  program.push_back(0x76);
  const std::function<void(HeadlessBackend&)> changes[] = {
      [](HeadlessBackend& b) {
        f(b, 6);
        f(b, 7);
        b.type("5a");
        b.byte(27);
      },
      [](HeadlessBackend& b) {
        f(b, 6);
        f(b, 4);
        b.type("2003");
        b.type("3f");
        b.byte(13);
        b.byte(27);
      },
  };
  const Seen before = simulate(program, [](HeadlessBackend& b) { f(b, 2); });
  for (const auto& change : changes) {
    const Seen back = simulate(program, [&](HeadlessBackend& b) {
      f(b, 2);
      b.ext(scan::PgDn);
      change(b);
      f(b, 4);
    });
    expect_same_machine(before.m, back.m);
    expect_same_screen(before, back, false);
    EXPECT_EQ(back.row(4, 10, 13), "0802");  // the current line, highlighted
    EXPECT_EQ(back.cells[80 * 3 + 9].attr, undir);
  }
}

// A loop that writes RAM, calls, pushes and pops; it runs until a key.
const std::vector<int> kLoop = {
    0x31, 0x80, 0x20,  // 0800 LXI SP,2080
    0x21, 0x00, 0x20,  // 0803 LXI H,2000
    0x06, 0x00,        // 0806 MVI B,00
    0x04,              // 0808 INR B
    0x70,              // 0809 MOV M,B
    0x23,              // 080A INX H
    0xCD, 0x18, 0x08,  // 080B CALL 0818
    0x7D,              // 080E MOV A,L
    0xE6, 0x3F,        // 080F ANI 3F
    0xC2, 0x08, 0x08,  // 0811 JNZ 0808
    0xC3, 0x03, 0x08,  // 0814 JMP 0803
    0x76,              // 0817 HLT
    0xC5,              // 0818 PUSH B
    0xD1,              // 0819 POP D
    0x86,              // 081A ADD M
    0xC9,              // 081B RET
};

// The automatic run, stopped by a key after `polls` keyboard polls.
void run_until_key(HeadlessBackend& b, long polls) {
  f(b, 5);
  b.byte('x', polls);
}

TEST(StepBack, AutomaticRunBackAndForwardAgain) {
  const Seen stopped = simulate(kLoop, [](HeadlessBackend& b) { run_until_key(b, 20); });
  ASSERT_GT(stopped.m.steps, 1000u);
  const Seen again = simulate(kLoop, [](HeadlessBackend& b) {
    run_until_key(b, 20);
    f(b, 4, 100);
    f(b, 2, 100);
  });
  expect_same_machine(stopped.m, again.m);
  expect_same_screen(stopped, again, false);

  // 100 back is where 100 fewer steps of F2 from the start get to.
  const Seen back = simulate(kLoop, [](HeadlessBackend& b) {
    run_until_key(b, 20);
    f(b, 4, 100);
  });
  const Seen stepped = simulate(kLoop, [&](HeadlessBackend& b) { f(b, 2, static_cast<int>(stopped.m.steps) - 100); });
  expect_same_machine(stepped.m, back.m);
  expect_same_screen(stepped, back, false);
  expect_ram_panel_true(back);
}

TEST(StepBack, TenThousandInstructionsOfARun) {
  const Seen stopped = simulate(kLoop, [](HeadlessBackend& b) { run_until_key(b, 162); });
  ASSERT_GT(stopped.m.steps, 10'000u);
  const int rest = static_cast<int>(stopped.m.steps) - 10'000;
  const Seen back = simulate(kLoop, [](HeadlessBackend& b) {
    run_until_key(b, 162);
    f(b, 4, 10'000);
  });
  const Seen stepped = simulate(kLoop, [&](HeadlessBackend& b) { f(b, 2, rest); });
  expect_same_machine(stepped.m, back.m);
  EXPECT_EQ(back.row(11, 45, 66), stopped.row(11, 45, 66));  // no message: there was more to take back
}

// Far into a long run, where the RAM is rebuilt from a copy taken many
// stretches before: 9,600 back is where the run stopped 150 polls earlier.
TEST(StepBack, LongRunBackToAnEarlierStop) {
  const Seen earlier = simulate(kLoop, [](HeadlessBackend& b) { run_until_key(b, 8400); });
  const Seen later = simulate(kLoop, [](HeadlessBackend& b) { run_until_key(b, 8550); });
  ASSERT_GT(earlier.m.steps, 2 * undo::kSnapshotEvery);
  const int back = static_cast<int>(later.m.steps - earlier.m.steps);
  ASSERT_LE(back, 10'000);
  const Seen taken_back = simulate(kLoop, [&](HeadlessBackend& b) {
    run_until_key(b, 8550);
    f(b, 4, back);
  });
  expect_same_machine(earlier.m, taken_back.m);
  expect_same_screen(earlier, taken_back, false);
}

// The loop again with an OUT in it: each pass is a step of its own and a
// stretch, two records, so that the records kept are fewer than the
// instructions and the ring of records goes round many times.
const std::vector<int> kLoopWithOut = {
    0x31, 0x80, 0x20,  // 0800 LXI SP,2080
    0x21, 0x00, 0x20,  // 0803 LXI H,2000
    0x06, 0x00,        // 0806 MVI B,00
    0x04,              // 0808 INR B
    0x70,              // 0809 MOV M,B
    0x78,              // 080A MOV A,B
    0xD3, 0x10,        // 080B OUT 10
    0x23,              // 080D INX H
    0xCD, 0x1B, 0x08,  // 080E CALL 081B
    0x7D,              // 0811 MOV A,L
    0xE6, 0x3F,        // 0812 ANI 3F
    0xC2, 0x08, 0x08,  // 0814 JNZ 0808
    0xC3, 0x03, 0x08,  // 0817 JMP 0803
    0x76,              // 081A HLT
    0xC5,              // 081B PUSH B
    0xD1,              // 081C POP D
    0x86,              // 081D ADD M
    0xC9,              // 081E RET
};

TEST(StepBack, RunWithAPortInItsLoop) {
  const Seen earlier = simulate(kLoopWithOut, [](HeadlessBackend& b) { run_until_key(b, 2400); });
  const Seen later = simulate(kLoopWithOut, [](HeadlessBackend& b) { run_until_key(b, 2540); });
  const int back = static_cast<int>(later.m.steps - earlier.m.steps);
  ASSERT_GT(earlier.m.steps / 10 * 2, static_cast<uint64_t>(undo::kRecords));  // two records a pass of ten
  ASSERT_LE(back, 10'000);
  const Seen taken_back = simulate(kLoopWithOut, [&](HeadlessBackend& b) {
    run_until_key(b, 2540);
    f(b, 4, back);
  });
  expect_same_machine(earlier.m, taken_back.m);
  expect_same_screen(earlier, taken_back, false);
}

TEST(StepBack, NothingLeftBeepsWithAMessage) {
  const std::vector<int> program = {0x3E, 0x05, 0x76};
  const Seen start = simulate(program, [](HeadlessBackend& b) { f(b, 4); });
  EXPECT_NE(std::find(start.tones.begin(), start.tones.end(), console::Tone{1000, 20}), start.tones.end());
  EXPECT_EQ(start.row(11, 45, 66), "Шагов назад больше нет");

  const Seen after_one = simulate(program, [](HeadlessBackend& b) {
    f(b, 2);
    f(b, 4, 2);
  });
  EXPECT_EQ(after_one.row(11, 45, 66), "Шагов назад больше нет");
  EXPECT_EQ(after_one.m.ron[R_A], start.m.ron[R_A]);
  EXPECT_EQ(after_one.m.cycles, 0u);
}

TEST(StepBack, InIsAskedAgain) {
  const std::vector<int> program = {0xDB, 0x20, 0x76};  // IN 20; HLT
  const Seen again = simulate(program, [](HeadlessBackend& b) {
    f(b, 2);
    b.type("1");
    b.byte(13);
    f(b, 4);
    f(b, 2);
  });
  EXPECT_EQ(again.row(25, 1, 45), " Измените тpебуемые pазpяды на входе поpта 20");
  EXPECT_EQ(again.m.in_port[2], 0);  // the bits as before the first IN
}

// ---- the history ---------------------------------------------------------------

const std::vector<int> kSteps = {
    0x3E, 0x05,        // 0800 MVI A,05
    0x3C,              // 0802 INR A
    0x31, 0x80, 0x20,  // 0803 LXI SP,2080
    0xC5,              // 0806 PUSH B
    0x32, 0x00, 0x20,  // 0807 STA 2000
    0xD3, 0x10,        // 080A OUT 10
    0x76,              // 080C HLT
};

TEST(History, RowsShowWhatEachInstructionChanged) {
  const Seen seen = simulate(kSteps, [](HeadlessBackend& b) {
    f(b, 2, 6);
    f(b, 10);
  });
  // Oldest first from row 2, the newest last.
  const std::string rows[6] = {seen.row(2), seen.row(3), seen.row(4), seen.row(5), seen.row(6), seen.row(7)};
  EXPECT_EQ(rows[0].substr(0, 30), " 0800  3e 05     MVI A        ");
  EXPECT_NE(rows[0].find("A 00→05"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("A 05→06"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[2].substr(0, 17), " 0803  31 80 20  ");
  EXPECT_NE(rows[2].find("SP 2080"), std::string::npos) << rows[2];
  EXPECT_NE(rows[3].find("SP 207e  [207f] 00  [207e] 00"), std::string::npos) << rows[3];
  EXPECT_NE(rows[4].find("[2000] 06"), std::string::npos) << rows[4];
  EXPECT_NE(rows[5].find("вывод 10: 06"), std::string::npos) << rows[5];
  EXPECT_EQ(seen.row(8).find_first_not_of(' '), std::string::npos);  // nothing newer
  EXPECT_NE(seen.row(25).find("стpоки 1-6 из 6"), std::string::npos) << seen.row(25);
}

TEST(History, EscPutsTheSimulatorScreenBack) {
  const Seen before = simulate(kSteps, [](HeadlessBackend& b) { f(b, 2, 4); });
  const Seen after = simulate(kSteps, [](HeadlessBackend& b) {
    f(b, 2, 4);
    f(b, 10);
    b.ext(scan::PgUp);
    b.ext(scan::Up);
    b.byte(27);
  });
  expect_same_screen(before, after);
}

TEST(History, ScrollsOverAThousandInstructionsOfARun) {
  const Seen bottom = simulate(kLoop, [](HeadlessBackend& b) {
    run_until_key(b, 40);
    f(b, 10);
  });
  const std::string keys = bottom.row(25);
  const std::size_t of = keys.find("из ");
  ASSERT_NE(of, std::string::npos) << keys;
  EXPECT_GE(std::stoi(keys.substr(of + std::string("из ").size())), 1000) << keys;

  const Seen up = simulate(kLoop, [](HeadlessBackend& b) {
    run_until_key(b, 40);
    f(b, 10);
    b.ext(scan::Up);
  });
  EXPECT_EQ(up.row(3), bottom.row(2));
  EXPECT_EQ(up.row(24), bottom.row(23));

  const Seen page = simulate(kLoop, [](HeadlessBackend& b) {
    run_until_key(b, 40);
    f(b, 10);
    b.ext(scan::PgUp);
    b.ext(scan::PgDn);
    b.ext(scan::PgDn);  // past the end: the beep, the view stays
  });
  for (int y = 2; y <= 24; ++y) EXPECT_EQ(page.row(y), bottom.row(y));
  EXPECT_NE(std::find(page.tones.begin(), page.tones.end(), console::Tone{1000, 20}), page.tones.end());
}

}  // namespace
