// The editing commands on the headless backend: insert and delete with the
// relocation of jump targets, the assembly pass, the block commands and the
// printed listing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DATA.h"
#include "FUNK.h"
#include "FUNK1.h"
#include "files_support.h"
#include "printer.h"
#include "scenario.h"

namespace {

namespace sc = console::scan;

constexpr int NOP = 192, MVI_A = 201, LXI_HL = 221, JMP = 243, CALL = 244, JNZ = 227;
constexpr int DATA = 246, LOW = 248, HIGH = 249;

// One line of a test program: table row, code byte, and optionally a label
// and a comment.
struct L {
  int row;
  int code;
  const char* label = nullptr;
  const char* comment = nullptr;
};

// The store as the editor would hold it; labels and comments are allocated
// in line order.
struct Program {
  int imax = -1, cn = 0, mn = 0;
  Program(unsigned start, const std::vector<L>& lines) {
    for (const L& l : lines) {
      number& line = numb[++imax];
      line.number = static_cast<uint16_t>(start + imax);
      line.mcod = static_cast<uint16_t>(l.row << 8 | l.code);
      if (l.label) {
        line.metka = static_cast<int16_t>(++mn);
        std::strncpy(met[mn].vmetka, l.label, 6);
        met[mn].nmet = line.number;
      }
      if (l.comment) {
        line.ncomment = static_cast<int16_t>(++cn);
        std::snprintf(::text[cn].comm, sizeof ::text[cn].comm, "%-24s", l.comment);
      }
    }
  }
};

// A jump and its two operand lines.
std::vector<L> jump(int row, unsigned target, const char* label = nullptr, const char* name = nullptr) {
  return {{row, cod[row], label}, {LOW, static_cast<int>(target & 0xFF), nullptr, name},
          {HIGH, static_cast<int>(target >> 8)}};
}
std::vector<L> operator+(std::vector<L> a, const std::vector<L>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<L> nops(int n, const char* first_label = nullptr) {
  std::vector<L> v(n, L{NOP, 0});
  if (n > 0) v[0].label = first_label;
  return v;
}

int row(int i) { return numb[i].mcod >> 8; }
int code(int i) { return numb[i].mcod & 0xFF; }
unsigned target_at(int j) { return code(j + 2) << 8 | code(j + 1); }
const met1& label(int e) { return met[e]; }

// The command as the editor calls it, inside a scenario; the keys must be
// scripted before.
int command(Scenario& s, const Program& p, int n, int i, int y = 10, int f = 0) {
  int r = -99;
  s.run([&] { r = wr_rd(numb, ::text, met, p.imax, i, n, y, p.cn, p.mn, f); });
  return r;
}

// ---- insert and delete ----

// 0100 JMP 0105, operands at 0101-0102, then NOP 0103 .. 0106 with a label on 0105.
Program jump_program() { return Program(0x0100, jump(JMP, 0x0105) + nops(2) + nops(2, "L5")); }

TEST(Insert, MovesLinesLabelsAndJumpTargets) {
  struct Case {
    const char* name;
    int i;
    const char* keys;  // count, Enter, answer
    unsigned target;   // the jump's operand afterwards
    unsigned l5;       // address of label L5 afterwards
  } cases[] = {
      {"before the target, relocated", 3, "2\ry", 0x0107, 0x0107},
      {"before the target, д", 3, "2\rд", 0x0107, 0x0107},
      {"before the target, not relocated", 3, "2\rn", 0x0105, 0x0107},
      {"before the target, н", 3, "2\rн", 0x0105, 0x0107},
      {"at the target keeps it", 5, "1\ry", 0x0105, 0x0106},
      {"upper case answers are ignored", 3, "2\rYNy", 0x0107, 0x0107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const Program p = jump_program();
    const int z = c.keys[0] - '0';
    s.type(c.keys);
    EXPECT_EQ(command(s, p, K_F2, c.i), 6 + z);
    EXPECT_EQ(target_at(0), c.target);
    EXPECT_EQ(row(1), LOW);
    EXPECT_EQ(row(2), HIGH);
    for (int a = 0; a <= 6 + z; ++a) EXPECT_EQ(numb[a].number, 0x0100 + a);
    for (int a = c.i; a < c.i + z; ++a) EXPECT_EQ(numb[a].mcod | numb[a].metka | numb[a].ncomment, 0);
    EXPECT_EQ(row(c.i + z), NOP);
    EXPECT_EQ(label(1).nmet, c.l5);
    EXPECT_STREQ(label(1).vmetka, "L5");
    EXPECT_EQ(numb[5 + z].metka, 1);  // the label travelled with its line
  }
}

TEST(Delete, ClosesTheGapAndRelocates) {
  // 0100 JMP 0104, 0103 NOP labelled A, 0104 NOP, 0105 JMP 0107, 0108 NOP labelled B.
  Scenario s;
  const Program p(0x0100, jump(JMP, 0x0104) + nops(2, "A") + jump(CALL, 0x0107) + nops(1, "B"));
  s.type("2\ry");
  EXPECT_EQ(command(s, p, K_F3, 3), 6);
  EXPECT_EQ(target_at(0), 0x0103u);  // into the gap: the first line after it
  EXPECT_EQ(row(3), CALL);
  EXPECT_EQ(numb[3].number, 0x0103);
  EXPECT_EQ(target_at(3), 0x0105u);
  EXPECT_EQ(numb[6].number, 0x0106);
  EXPECT_EQ(numb[6].metka, 2);
  EXPECT_EQ(label(2).nmet, 0x0106);  // B moved down with its line
  EXPECT_STREQ(label(1).vmetka, "");  // A's line is gone: the entry is emptied
  EXPECT_EQ(label(1).nmet, 0);
  for (int a = 7; a <= 8; ++a) EXPECT_EQ(numb[a].mcod | numb[a].metka | numb[a].ncomment, 0);
  EXPECT_EQ(s.text(2).find_first_not_of(' '), std::string::npos);  // the listing area is cleared
}

TEST(Delete, ReachingTheLastLineLeavesTheCursorLineEmpty) {
  for (const char* count : {"2\rn", "9\rn"}) {
    Scenario s;
    const Program p = jump_program();
    s.type(count);
    EXPECT_EQ(command(s, p, K_F3, 5), 5);
    EXPECT_EQ(numb[5].mcod | numb[5].metka, 0);
    EXPECT_EQ(numb[6].mcod, 0);
    EXPECT_EQ(numb[5].number, 0x0105);
    EXPECT_STREQ(label(1).vmetka, "");
    EXPECT_EQ(row(4), NOP);
  }
}

TEST(InsertDelete, OperandsWithAnFFByteAreKept) {
  for (unsigned t : {0xFFFFu, 0x12FFu, 0xFF05u}) {
    for (int n : {K_F2, K_F3}) {
      SCOPED_TRACE(t);
      Scenario s;
      const Program p(0x0100, jump(JMP, t) + nops(4));
      s.type("1\ry");
      command(s, p, n, 3);
      EXPECT_EQ(target_at(0), t);
    }
  }
}

// Mended: a jump whose operand lines were never typed (or were deleted) has
// other lines after it; their codes are not taken for a target and changed.
TEST(InsertDelete, AJumpWithoutItsOperandLinesLeavesTheNextLinesAlone) {
  for (int n : {K_F2, K_F3}) {
    Scenario s;
    const Program p(0x0100, std::vector<L>{{JMP, 0xC3}, {191, 0x76}, {191, 0x76}} + nops(3));
    s.type("1\ry");
    command(s, p, n, 3);
    EXPECT_EQ(numb[1].mcod, 191 << 8 | 0x76);
    EXPECT_EQ(numb[2].mcod, 191 << 8 | 0x76);
  }
}

// Mended: the address operands of LDA, STA, LHLD and SHLD name a line as a
// jump's does; LXI's is a constant.
TEST(InsertDelete, AddressOperandsAreRelocatedLXIStays) {
  Scenario s;
  constexpr int LDA = 223, STA = 224, LHLD = 225, SHLD = 226;
  const Program p(0x0100, jump(LXI_HL, 0x0119) + jump(LDA, 0x0119) + jump(STA, 0x0119) + jump(LHLD, 0x0119) +
                              jump(SHLD, 0x0119) + jump(JNZ, 0x0119) + jump(CALL, 0x0119) +
                              std::vector<L>{{MVI_A, 0x3E}, {DATA, 0x1C}} + nops(4));
  s.type("3\ry");
  command(s, p, K_F2, 23);
  EXPECT_EQ(target_at(0), 0x0119u);  // LXI HL: a number, whatever it may point at
  for (int j = 3; j <= 18; j += 3) EXPECT_EQ(target_at(j), 0x011Cu) << j;
  EXPECT_EQ(code(22), 0x1C);  // MVI's byte operand stays
}

// Targets past the program's last line (a result in RAM, a fixed routine)
// name no line of the program, so neither an insert nor a delete moves them;
// a target on the last line does move.
TEST(InsertDelete, TargetsPastTheProgramStay) {
  for (int n : {K_F2, K_F3}) {
    SCOPED_TRACE(n == K_F2 ? "insert" : "delete");
    Scenario s;
    // 0100 SHLD 8002, 0103 CALL F800, 0106 JMP 010b, NOP 0109..010b
    const Program p(0x0100, jump(226, 0x8002) + jump(CALL, 0xF800) + jump(JMP, 0x010B) + nops(3));
    s.type("1\ry");
    command(s, p, n, 9);
    EXPECT_EQ(target_at(0), 0x8002u);
    EXPECT_EQ(target_at(3), 0xF800u);
    EXPECT_EQ(target_at(6), n == K_F2 ? 0x010Cu : 0x010Au);
  }
}

// Mended: addresses compare unsigned, so a program above 7FFF relocates as
// one below does.
TEST(InsertDelete, ProgramsAbove7FFFRelocateUnsigned) {
  // 7FFE JMP 8008, 8001 JMP 7FFE, NOP 8004..8008.
  for (int n : {K_F2, K_F3}) {
    Scenario s;
    const Program p(0x7FFE, jump(JMP, 0x8008) + jump(JMP, 0x7FFE) + nops(5));
    s.type("1\ry");
    command(s, p, n, 7);  // at 8005
    EXPECT_EQ(target_at(0), n == K_F2 ? 0x8009u : 0x8007u);
    EXPECT_EQ(target_at(3), 0x7FFEu);
  }
  Scenario s;
  const Program p(0x8100, jump(JMP, 0x8105) + nops(4));
  s.type("1\ry");
  command(s, p, K_F2, 3);
  EXPECT_EQ(target_at(0), 0x8106u);
}

// Mended: lines compare in program order, so a program running on past FFFF
// into 0000 moves its labels and targets as any other does.
TEST(InsertDelete, AProgramWrappingPastFFFF) {
  for (int n : {K_F2, K_F3}) {
    SCOPED_TRACE(n == K_F2 ? "insert" : "delete");
    Scenario s;
    // NOP FFFB..FFFF, ZERO: NOP 0000, NOP 0001, JMP ZERO, JMP FFFC, CALL 0020
    // (past the program), CALL FFF0 (before it), NOP 000e.
    const Program p(0xFFFB, nops(5) + nops(2, "ZERO") + jump(JMP, 0x0000, nullptr, "ZERO") + jump(JMP, 0xFFFC) +
                                jump(CALL, 0x0020) + jump(CALL, 0xFFF0) + nops(1));
    s.type("1\ry");
    command(s, p, n, 3);  // at FFFE
    const int d = n == K_F2 ? 1 : -1;
    EXPECT_EQ(label(1).nmet, (0x10000 + d) & 0xFFFF);
    EXPECT_EQ(numb[5 + d].metka, 1);
    EXPECT_EQ(target_at(7 + d), (0x10000u + d) & 0xFFFF);
    EXPECT_EQ(target_at(10 + d), 0xFFFCu);
    EXPECT_EQ(target_at(13 + d), 0x0020u);
    EXPECT_EQ(target_at(16 + d), 0xFFF0u);
  }
}

// Mended: a label on address 0000 moves with its line like any other.
TEST(Insert, ALabelOnAddress0000MovesWithItsLine) {
  Scenario s;
  const Program p(0x0000, nops(1, "START") + jump(JMP, 0x0000));
  s.type("2\ry");
  command(s, p, K_F2, 0);
  EXPECT_EQ(label(1).nmet, 0x0002);
  EXPECT_EQ(numb[2].metka, 1);
  EXPECT_EQ(target_at(3), 0x0000u);  // equal to the change address: kept
}

std::vector<uint16_t> screen_cells() {
  const auto& c = console::frame().cells;
  return {c.begin(), c.end()};
}
std::vector<number> lines_copy() { return {numb, numb + 20}; }
bool same_lines(const std::vector<number>& a) {
  return std::memcmp(a.data(), numb, sizeof(number) * a.size()) == 0;
}
void draw_listing(int imax) {
  int par[7] = {};
  print1(numb, ::text, met, 0, imax, 2, dir, a_ozy, par);
}

TEST(InsertDelete, EscOrARefusedCountChangesNothing) {
  struct Case {
    int n;
    const char* keys;
    const char* message;  // shown before the key that closes it
  } cases[] = {
      {K_F2, "2\r\x1b", nullptr},
      {K_F3, "2\r\x1b", nullptr},
      {K_F2, "0\r", "Невеpное число команд"},
      {K_F3, "-1\r", "Невеpное число команд"},
      {K_F2, "abc\r", "Невеpное число команд"},
      {K_F3, "\r", "Невеpное число команд"},
      {K_F2, "9999\r", "Столько стpок не поместится"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    for (bool closed : {false, true}) {
      if (!c.message && !closed) continue;
      Scenario s;
      const Program p = jump_program();
      s.run([&] { draw_listing(p.imax); });
      const auto before = screen_cells();
      const auto store = lines_copy();
      s.type(c.keys);
      if (closed && c.message) s.key(' ');
      const int r = command(s, p, c.n, 3);
      EXPECT_TRUE(same_lines(store));
      EXPECT_EQ(label(1).nmet, 0x0105);
      if (closed) {
        EXPECT_EQ(r, p.imax);
        EXPECT_TRUE(screen_cells() == before);
      } else {
        EXPECT_NE(s.text(12, 40, 78).find(c.message), std::string::npos) << s.text(12, 40, 78);
      }
    }
  }
}

TEST(InsertDelete, TheDialogAsShown) {
  Scenario s;
  const Program p = jump_program();
  s.type("2\r");
  command(s, p, K_F2, 3);
  EXPECT_EQ(s.text(12, 40, 65), "Изменять адpеса пеpеходов?");
  EXPECT_EQ(s.text(13, 50, 66), "  Да/Y      Нет/N");
  EXPECT_EQ(s.attr(40, 12), 126);
  EXPECT_EQ(console::frame().cursor_shape, _NOCURSOR);

  Scenario t;
  const Program q = jump_program();
  t.type("12");
  command(t, q, K_F3, 3);
  EXPECT_EQ(t.text(12, 40, 69), "Сколько команд удалить? n=  12");
}

TEST(Insert, PastTheLastLine) {
  // Interactive: a beep and nothing else.
  Scenario s;
  const Program p = jump_program();
  EXPECT_EQ(command(s, p, K_F2, 7), 6);
  EXPECT_TRUE(s.beeped(20));
  EXPECT_EQ(numb[7].mcod, 0);

  // Silent: appended after the last line, labels and targets untouched.
  Scenario t;
  const Program q(0x0100, jump(JMP, 0x0103) + nops(1, "X"));
  EXPECT_EQ(command(t, q, K_F2, 4, 10, 2), 6);
  for (int a = 4; a <= 6; ++a) EXPECT_EQ(numb[a].number, 0x0100 + a);
  EXPECT_EQ(target_at(0), 0x0103u);
  EXPECT_EQ(label(1).nmet, 0x0103);

  // An empty program: the first line takes the start address line 0 holds.
  Scenario u;
  const Program empty(0, {});
  numb[0].number = 0x0800;
  EXPECT_EQ(command(u, empty, K_F2, 0, 10, 1), 1);
  EXPECT_EQ(numb[0].number, 0x0800);
  EXPECT_EQ(numb[1].number, 0x0801);
}

TEST(InsertDelete, SilentModeRelocatesAndShowsNothing) {
  Scenario s;
  const Program p = jump_program();
  s.run([&] { draw_listing(p.imax); });
  const auto before = screen_cells();
  EXPECT_EQ(command(s, p, K_F2, 3, 10, 1), 8);
  EXPECT_EQ(target_at(0), 0x0107u);
  EXPECT_TRUE(screen_cells() == before);
  Program q = p;
  q.imax = 8;
  EXPECT_EQ(command(s, q, K_F3, 3, 10, 1), 6);
  EXPECT_EQ(target_at(0), 0x0105u);
  EXPECT_EQ(label(1).nmet, 0x0105);
  EXPECT_TRUE(screen_cells() == before);
  EXPECT_TRUE(s.tones().empty());
}

// F2 in the editor: the listing keeps its first line on row 2 and the cursor
// its line and row.
TEST(Insert, FromTheEditorKeepsTheCursor) {
  Scenario s;
  s.f(1).type("0100").enter().type("nop").enter();
  for (int j = 1; j < 10; ++j) s.enter();
  for (int j = 0; j < 3; ++j) s.ext(sc::Up);
  s.f(2).type("2\ry");
  s.run();
  const EditorState& ed = editor_state();
  EXPECT_EQ(ed.imax, 11);
  EXPECT_EQ(ed.i, 7);
  EXPECT_EQ(ed.y, 9);
  EXPECT_EQ(s.text(2, 10, 13), "0100");
  EXPECT_EQ(s.text(9, 10, 13), "0107");
  EXPECT_EQ(s.text(9, 26, 28), "   ");
  EXPECT_EQ(s.text(11, 10, 30), "0109    00      NOP  ");
  EXPECT_EQ(s.cursor_y(), 9);
  EXPECT_EQ(s.attr(26, 9), 127);  // its mnemonic field is open
}

// ---- the assembly pass ----

// Runs F4 with the given keys (none: the run ends at the first wait).
void assemble(Scenario& s, const Program& p) { command(s, p, K_F4, 0); }

TEST(AssemblyPass, FillsOperandsNamedByLabels) {
  struct Case {
    const char* name;
    std::vector<L> program;  // a jump at 0100, its low byte naming a label
    unsigned target;
  } cases[] = {
      {"START at 0120", jump(JMP, 0xFFFF, nullptr, "START") + nops(29) + nops(1, "START"), 0x0120},
      {"a remark after the name", jump(CALL, 0xFFFF, nullptr, "START  go round") + nops(1, "START"), 0x0103},
      {"case does not count in the name", jump(JNZ, 0, nullptr, "start") + nops(1, "START"), 0x0103},
      {"Loop and LOOP are two labels; the first wins",
       jump(JMP, 0xFFFF, nullptr, "loop") + nops(1, "Loop") + nops(1, "LOOP"), 0x0103},
      {"SHLD is filled", jump(226, 0x1234, nullptr, "X") + nops(1, "X"), 0x0103},
      {"LXI HL is not", jump(LXI_HL, 0x1234, nullptr, "X") + nops(1, "X"), 0x1234},
      {"a low byte without comment keeps its bytes", jump(JMP, 0x1234) + nops(1, "X"), 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const Program p(0x0100, c.program);
    assemble(s, p);
    EXPECT_EQ(target_at(0), c.target);
    EXPECT_EQ(row(1), LOW);
    EXPECT_EQ(row(2), HIGH);
    const auto after = lines_copy();
    assemble(s, p);  // a second run changes nothing
    EXPECT_TRUE(same_lines(after));
  }
}

TEST(AssemblyPass, RunAgainAfterAnInsertWithoutRelocation) {
  Scenario s;
  Program p(0x0100, jump(JMP, 0xFFFF, nullptr, "START") + nops(29) + nops(1, "START"));
  assemble(s, p);
  EXPECT_EQ(target_at(0), 0x0120u);
  s.type("2\rn");
  p.imax = command(s, p, K_F2, 10);
  EXPECT_EQ(target_at(0), 0x0120u);
  assemble(s, p);
  EXPECT_EQ(code(1), 0x22);
  EXPECT_EQ(code(2), 0x01);
}

// Mended: the label on line 0000 moves with its line, so the pass fills
// its new address and not 0000.
TEST(AssemblyPass, ALabelOn0000AfterAnInsert) {
  Scenario s;
  Program p(0x0000, nops(1, "START") + jump(JMP, 0xFFFF, nullptr, "START"));
  s.type("1\ry");
  p.imax = command(s, p, K_F2, 0);
  assemble(s, p);
  EXPECT_EQ(target_at(2), 0x0001u);
}

TEST(AssemblyPass, DuplicateLabelsStopIt) {
  for (bool closed : {false, true}) {
    Scenario s;
    const Program p(0x0100, jump(JMP, 0xFFFF, nullptr, "LOOP") + nops(13, "LOOP") + nops(1, "LOOP"));
    s.run([] { draw_listing(16); });
    const auto before = screen_cells();
    if (closed) s.key(' ');
    assemble(s, p);
    EXPECT_EQ(target_at(0), 0xFFFFu);
    if (closed) {
      EXPECT_TRUE(screen_cells() == before);
      continue;
    }
    EXPECT_EQ(s.text(6, 40, 70), " Метка LOOP есть по адpесу 0103");
    EXPECT_EQ(s.text(7, 40, 67), " Измените метку и повтоpите ");
    EXPECT_EQ(s.attr(40, 6), 110);
    EXPECT_EQ(s.attr(78, 7), 110);
  }
}

TEST(AssemblyPass, ANameNoLabelCarriesStopsIt) {
  struct Case {
    const char* name;
    const char* comment;
    const char* first_row;  // columns 50-80 of row 6
  } cases[] = {
      {"a remark", "jump back", "Метки   jump baнет. Адpес 0104"},
      {"a leading blank: empty name", " START", "Метки    START нет. Адpес 0104"},
      {"longer than a label", "STARTED", "Метки   STARTEDнет. Адpес 0104"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    // 0100 JMP START (filled), 0103 JMP <comment>, 0106 JMP START (after the stop).
    const Program p(0x0100, jump(JMP, 0xFFFF, nullptr, "START") + jump(JMP, 0xFFFF, nullptr, c.comment) +
                                jump(JMP, 0xFFFF, nullptr, "START") + nops(1, "START"));
    assemble(s, p);
    EXPECT_EQ(s.text(6, 50, 79), c.first_row);
    EXPECT_EQ(s.attr(50, 7), 110);
    EXPECT_EQ(target_at(0), 0x0109u);
    EXPECT_EQ(target_at(3), 0xFFFFu);
    EXPECT_EQ(target_at(6), 0xFFFFu);
  }
}

TEST(AssemblyPass, ALowByteLineWithoutItsHighByteIsReported) {
  {
    Scenario s;
    Program p(0x0100, nops(1, "START") + jump(JMP, 0xFFFF, nullptr, "START"));
    p.imax = 2;  // the program ends on the low-byte line
    assemble(s, p);
    EXPECT_NE(s.text(6, 50, 80).find("нет. Адpес 0102"), std::string::npos);
    EXPECT_EQ(code(2), 0xFF);
    EXPECT_EQ(numb[3].mcod, HIGH << 8 | 0xFF);
  }
  // Its high-byte line deleted: the HLT after it is not written over.
  Scenario s;
  const Program p(0x0100, std::vector<L>{{NOP, 0, "START"}, {JMP, 0xC3}, {LOW, 0xFF, nullptr, "START"}, {191, 0x76}});
  assemble(s, p);
  EXPECT_NE(s.text(6, 50, 80).find("нет. Адpес 0102"), std::string::npos);
  EXPECT_EQ(numb[3].mcod, 191 << 8 | 0x76);
}

// ---- block commands ----

int r(const char* mnemonic) { return lookup_mnemonic(mnemonic); }

// 0100 JMP 0119 (the last line), lines 5-9 and 20-24 of distinct codes with
// labels and comments, NOP elsewhere.
std::vector<L> block_program() {
  return jump(JMP, 0x0119) + nops(2) +
         std::vector<L>{{r("MVI A"), 0x3E, "A5", "  load"}, {DATA, 0x07}, {r("INR A"), 0x3C},
                        {r("DCR A"), 0x3D}, {NOP, 0, nullptr, "  nine"}} +
         nops(10) +
         std::vector<L>{{r("MVI B"), 0x06}, {DATA, 0x20}, {r("INR B"), 0x04}, {r("HLT"), 0x76},
                        {r("CMA"), 0x2F, "E"}} +
         nops(1, "END");
}

// The program opened from a file at the start screen: the cursor then stands
// on the last line drawn (line 22 on row 24 for a longer program).
void open_at_start(Scenario& s, const Program& p) {
  filetest::write_file("ZJt", progfile::serialize(numb, ::text, met, p.imax, p.cn, p.mn));
  s.f(2).enter();
}
void move(Scenario& s, int from, int to) {
  for (; from > to; --from) s.ext(sc::Up);
  for (; from < to; ++from) s.ext(sc::Down);
}
void alt(Scenario& s, int scan) { s.ext(scan); }
// From line 22, where the opened program leaves the cursor: Alt+N on line
// first, Alt+K on line last.
void mark(Scenario& s, int first, int last) {
  move(s, 22, first);
  alt(s, sc::AltN);
  move(s, first, last);
  alt(s, sc::AltK);
}

struct Saved {
  uint16_t mcod;
  std::string label, comment;
};
Saved line_at(int i) {
  const int m = numb[i].metka, c = numb[i].ncomment;
  return {numb[i].mcod, m ? met[m].vmetka : "", c ? ::text[c].comm : ""};
}
std::vector<Saved> lines_at(int first, int n) {
  std::vector<Saved> v;
  for (int j = 0; j < n; ++j) v.push_back(line_at(first + j));
  return v;
}
void expect_same(const std::vector<Saved>& a, const std::vector<Saved>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t j = 0; j < a.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(a[j].mcod, b[j].mcod);
    EXPECT_EQ(a[j].label, b[j].label);
    EXPECT_EQ(a[j].comment, b[j].comment);
  }
}
void expect_addresses_follow_on(unsigned start) {
  for (int j = 0; j <= editor_state().imax; ++j) EXPECT_EQ(numb[j].number, (start + j) & 0xFFFF) << j;
}

TEST(Blocks, CopyAndMoveLines5To9ToLine20) {
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "Alt+P" : "Alt+C");
    TempDir dir;
    Scenario s;
    const Program p(0x0100, block_program());
    const auto block = lines_at(5, 5);
    const auto tail = lines_at(20, 6);
    open_at_start(s, p);
    mark(s, 5, 9);
    move(s, 9, 20);
    alt(s, moving ? sc::AltP : sc::AltC);
    s.run();
    const EditorState& ed = editor_state();
    expect_addresses_follow_on(0x0100);
    if (!moving) {
      EXPECT_EQ(ed.imax, 30);
      expect_same(lines_at(5, 5), block);
      expect_same(lines_at(20, 5), block);
      expect_same(lines_at(25, 6), tail);
      EXPECT_EQ(target_at(0), 0x011Eu);
      EXPECT_EQ(s.text(3, 18, 19), "1e");  // relocated above the paste, shown so
      EXPECT_EQ(ed.mn, 4);  // A5 a second time
      EXPECT_EQ(met[numb[20].metka].nmet, 0x0114);
      EXPECT_EQ(met[numb[5].metka].nmet, 0x0105);
      EXPECT_EQ(ed.i, 22);  // the last line drawn
      EXPECT_EQ(ed.y, 24);
      EXPECT_EQ(s.text(22, 1, 2), "A5");
      EXPECT_EQ(s.text(22, 10, 30), "0114    3e      MVI A");
    } else {
      EXPECT_EQ(ed.imax, 25);
      expect_same(lines_at(15, 5), block);
      expect_same(lines_at(20, 6), tail);
      EXPECT_EQ(row(5), NOP);
      EXPECT_EQ(target_at(0), 0x0119u);
      EXPECT_STREQ(met[1].vmetka, "");  // the moved line's old entry
      EXPECT_EQ(met[numb[15].metka].nmet, 0x010F);
      EXPECT_EQ(met[numb[25].metka].nmet, 0x0119);
      // The listing as it stood when line 5 was marked: line 0 on row 2.
      EXPECT_EQ(s.text(2, 10, 13), "0100");
      EXPECT_EQ(s.text(17, 10, 30), "010f    3e      MVI A");
      EXPECT_EQ(ed.i, 22);
      EXPECT_EQ(ed.y, 24);
    }
    EXPECT_EQ(s.attr(26, ed.y), 127);
  }
}

// Mended: Alt+P moves what the marked lines hold when it is pressed, edits
// made since Alt+K included; the copy taken at Alt+K would lose them.
TEST(Blocks, AMoveTakesTheMarkedLinesAsTheyAreNow) {
  const auto edit_then_go = [](Scenario& s) {
    mark(s, 5, 9);
    move(s, 9, 8);
    s.type("mov a,b edited").enter();
    move(s, 8, 20);
  };
  std::vector<Saved> block;
  {
    TempDir dir;
    Scenario s;
    open_at_start(s, Program(0x0100, block_program()));
    edit_then_go(s);
    s.run();
    block = lines_at(5, 5);
  }
  TempDir dir;
  Scenario s;
  open_at_start(s, Program(0x0100, block_program()));
  edit_then_go(s);
  alt(s, sc::AltP);
  s.run();
  EXPECT_EQ(editor_state().imax, 25);
  expect_same(lines_at(15, 5), block);
  EXPECT_EQ(row(18), r("MOV A,B"));
  EXPECT_EQ(line_at(18).comment.substr(0, 7), " edited");
  EXPECT_EQ(row(8), NOP);  // the edited line went with the block
}

// Mended: a paste moves the line it lands on, so a target there keeps
// pointing at that instruction; a move takes the targets into its block
// along, and one whose lines end where they started changes nothing.
TEST(Blocks, TargetsFollowTheirInstructionsThroughAPaste) {
  // 0100 CALL 0110, 0103 CALL 010c, NOP 0106..010a, the block 010b..010f
  // (LOOP: DCR A, JNZ LOOP, HLT), AFTER: NOP 0110, 0111 JMP AFTER, NOP 0114..0119.
  const auto program = [] {
    return jump(CALL, 0x0110) + jump(CALL, 0x010C) + nops(5) + std::vector<L>{{r("DCR A"), 0x3D, "LOOP"}} +
           jump(JNZ, 0x010B) + std::vector<L>{{r("HLT"), 0x76}} + nops(1, "AFTER") + jump(JMP, 0x0110) + nops(6);
  };
  struct Case {
    const char* name;
    int to;        // the cursor line of the paste
    bool moving;
    std::vector<std::pair<int, unsigned>> targets;  // jump line, its target afterwards
  } cases[] = {
      {"moved to the line right after it", 16, true, {{0, 0x0110}, {3, 0x010C}, {12, 0x010B}, {17, 0x0110}}},
      {"moved to its own first line", 11, true, {{0, 0x0110}, {3, 0x010C}, {12, 0x010B}, {17, 0x0110}}},
      {"moved up", 6, true, {{0, 0x0110}, {3, 0x0107}, {7, 0x0106}, {17, 0x0110}}},
      {"moved past the last line", 26, true, {{0, 0x010B}, {3, 0x0116}, {22, 0x0115}, {12, 0x010B}}},
      // A copy keeps its copied codes: its JNZ still names the first LOOP.
      {"copied onto a target", 16, false, {{0, 0x0115}, {3, 0x010C}, {12, 0x010B}, {17, 0x010B}, {22, 0x0115}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    const Program p(0x0100, program());
    const auto before = lines_at(0, 26);
    open_at_start(s, p);
    mark(s, 11, 15);
    move(s, 15, c.to);
    alt(s, c.moving ? sc::AltP : sc::AltC);
    s.run();
    EXPECT_EQ(editor_state().imax, c.moving ? 25 : 30);
    for (const auto& [line, target] : c.targets) EXPECT_EQ(target_at(line), target) << line;
    expect_addresses_follow_on(0x0100);
    if (c.moving && (c.to == 16 || c.to == 11)) {
      expect_same(lines_at(0, 26), before);
      EXPECT_EQ(met[numb[11].metka].nmet, 0x010B);
      EXPECT_EQ(met[numb[16].metka].nmet, 0x0110);
    }
  }
}

TEST(Blocks, MoveWithTheCursorBeforeTheBlock) {
  TempDir dir;
  Scenario s;
  const Program p(0x0100, block_program());
  const auto block = lines_at(20, 5);
  const auto between = lines_at(5, 15);
  open_at_start(s, p);
  mark(s, 20, 24);
  move(s, 24, 5);
  alt(s, sc::AltP);
  s.run();
  EXPECT_EQ(editor_state().imax, 25);
  expect_same(lines_at(5, 5), block);
  expect_same(lines_at(10, 15), between);
  EXPECT_EQ(line_at(25).label, "END");
  EXPECT_EQ(target_at(0), 0x0119u);
  expect_addresses_follow_on(0x0100);
}

// Mended: a move onto a line of its own block is refused.
TEST(Blocks, MoveIntoItsOwnBlockIsRefused) {
  TempDir dir;
  Scenario s;
  const Program p(0x0100, block_program());
  open_at_start(s, p);
  mark(s, 5, 9);
  move(s, 9, 7);
  alt(s, sc::AltP);
  const auto before = lines_at(0, 27);
  s.run();
  expect_same(lines_at(0, 27), before);
  EXPECT_EQ(editor_state().imax, 25);
  EXPECT_EQ(editor_state().mn, p.mn);
  EXPECT_EQ(editor_state().i, 7);
  EXPECT_EQ(s.text(9, 59, 78), " Нельзя внутpь блока");
}

TEST(Blocks, ACopiedLabelIsReportedByTheAssemblyPass) {
  TempDir dir;
  Scenario s;
  const Program p(0x0100, block_program());
  open_at_start(s, p);
  mark(s, 5, 5);  // a block of one line: pasted without a question
  move(s, 5, 12);
  alt(s, sc::AltC);
  s.f(4);
  s.run();
  EXPECT_EQ(editor_state().imax, 26);
  EXPECT_EQ(line_at(12).label, "A5");
  EXPECT_EQ(row(13), NOP);
  EXPECT_EQ(s.text(6, 40, 70), " Метка A5 есть по адpесу 0105  ");
}

TEST(Blocks, WrittenThenReadIntoANewProgram) {
  TempDir dir;
  {
    Scenario s;
    const Program p(0x0100, block_program());
    open_at_start(s, p);
    mark(s, 5, 9);
    alt(s, sc::AltW);
    s.run();
    EXPECT_EQ(filetest::read_file("zzzz").size(), 18u + 5 * 8 + 3 * 26 + 2 * 9);
  }
  Scenario s;
  const std::vector<Saved> block = [] {
    const Program p(0x0100, block_program());
    return lines_at(5, 5);
  }();
  std::memset(numb, 0, sizeof numb);
  s.f(1).type("0800").enter();
  alt(s, sc::AltR);
  s.run();
  const EditorState& ed = editor_state();
  EXPECT_EQ(ed.imax, 4);
  expect_same(lines_at(0, 5), block);
  expect_addresses_follow_on(0x0800);
  EXPECT_EQ(met[numb[0].metka].nmet, 0x0800);
  EXPECT_EQ(s.text(2, 1, 30), "A5       0800    3e      MVI A");
  EXPECT_EQ(s.text(6, 10, 34), "0804    00      NOP  nine");
  EXPECT_EQ(ed.i, 3);  // the drawing stopped at the last line: the line above it
  EXPECT_EQ(ed.y, 5);
}

// Alt+K on the new line copies up to the program's last line: the new line
// is not part of the program, so no empty line comes with the block.
TEST(Blocks, AltKOnTheNewLineEndsAtTheLastLine) {
  TempDir dir;
  Scenario s;
  s.f(1).type("0100").enter().type("inr a").enter().type("inr b").enter();
  s.ext(sc::Up);
  alt(s, sc::AltN);
  s.ext(sc::Down);
  alt(s, sc::AltK);
  s.ext(sc::Down);
  alt(s, sc::AltC);
  s.run();
  EXPECT_EQ(editor_state().imax, 2);
  EXPECT_EQ(numb[2].mcod, numb[1].mcod);
}

// A label typed on the new line goes when lines are pasted, inserted or
// deleted: it would claim a line's address and its name, shown nowhere.
TEST(Blocks, LinesMovedTakeALabelTypedOnTheNewLine) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> command;  // given after the label on the new line
    int imax;
  };
  const Case cases[] = {
      {"Alt+C on the new line", [](Scenario& s) { alt(s, sc::AltC); }, 2},
      {"Alt+C on the line above", [](Scenario& s) { s.ext(sc::Up); alt(s, sc::AltC); }, 2},
      {"F2 on the line above", [](Scenario& s) { s.ext(sc::Up).f(2).type("1\ry"); }, 2},
      {"F3 on the line above", [](Scenario& s) { s.ext(sc::Up).f(3).type("1\ry"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    s.f(1).type("0100").enter().type("inr a").enter().type("inr b").enter();
    s.ext(sc::Up).ext(sc::Up);
    alt(s, sc::AltN);
    alt(s, sc::AltK);
    s.ext(sc::Down).ext(sc::Down).ext(sc::Left).ext(sc::Left).type("xx").enter();
    c.command(s);
    s.ext(sc::Up).ext(sc::Up).ext(sc::Up).ext(sc::Left).ext(sc::Left).type("xx").enter();  // on line 0
    s.run();
    EXPECT_EQ(editor_state().imax, c.imax);
    EXPECT_NE(numb[0].metka, 0);
    if (numb[0].metka == 0) continue;
    EXPECT_STREQ(met[numb[0].metka].vmetka, "xx");
    for (int e = 1; e <= editor_state().mn; ++e) {
      if (e == numb[0].metka) continue;
      EXPECT_STRNE(met[e].vmetka, "xx") << e;
    }
    EXPECT_EQ(met[numb[0].metka].nmet, 0x0100);
  }
}

// A program saved with an empty labelled last line: the open drops the
// line, its label stays linked and comes back with the line typed there.
TEST(OpenedProgram, ATrailingEmptyLineKeepsItsLabel) {
  TempDir dir;
  Scenario s;
  const Program p(0x0100, nops(2) + std::vector<L>{{0, 0, "END"}});
  open_at_start(s, p);
  s.ext(sc::Down).type("hlt").enter();
  s.run();
  EXPECT_EQ(editor_state().imax, 2);
  EXPECT_STREQ(met[numb[2].metka].vmetka, "END");
  EXPECT_EQ(met[numb[2].metka].nmet, 0x0102);
}

// Enter on the new line after an empty line repeats nothing: the copy
// would run as a NOP no listing row shows.
TEST(OpenedProgram, AnEmptyLastLineIsNotRepeated) {
  TempDir dir;
  Scenario s;
  const Program p(0x0100, nops(2) + std::vector<L>{{0, 0}, {0, 0}});  // the open drops one
  open_at_start(s, p);
  s.ext(sc::Down).enter();
  s.run();
  EXPECT_EQ(editor_state().imax, 2);
  EXPECT_EQ(editor_state().i, 3);
  EXPECT_EQ(numb[3].mcod, 0);
}

TEST(Blocks, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::vector<int> alts;  // Alt keys given on line 5 (Down between them when 0)
    const char* message;    // in the cursor row's message area, or none
  } cases[] = {
      {"paste before any block", {sc::AltC}, nullptr},
      {"move before any block", {sc::AltP}, nullptr},
      {"write before any block", {sc::AltW}, nullptr},
      {"a block marked upwards", {0, sc::AltN, -1, sc::AltK, sc::AltC}, nullptr},
      {"read without a block file", {sc::AltR}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    const Program p(0x0100, block_program());
    open_at_start(s, p);
    move(s, 22, 5);
    for (int k : c.alts) {
      if (k == 0) s.ext(sc::Down);
      else if (k == -1) s.ext(sc::Up);
      else alt(s, k);
    }
    const auto before = lines_at(0, 27);
    s.run();
    expect_same(lines_at(0, 27), before);
    EXPECT_EQ(editor_state().imax, 25);
    EXPECT_FALSE(std::filesystem::exists("zzzz"));
  }
}

// Mended: a move deletes the marked lines only while they still are the
// block that was copied; otherwise Alt+P is refused and nothing changes.
TEST(Blocks, AMoveNeedsTheCopiedBlockStillMarked) {
  const auto mark_5_to_9 = [](Scenario& s) { mark(s, 5, 9); };
  struct Case {
    const char* name;
    std::function<void(Scenario&)> before;  // the keys before the refused Alt+P
  } cases[] = {
      {"a second move", [&](Scenario& s) { mark_5_to_9(s), move(s, 9, 20), alt(s, sc::AltP); }},
      {"a new first line", [&](Scenario& s) { mark_5_to_9(s), move(s, 9, 12), alt(s, sc::AltN), move(s, 12, 20); }},
      {"an insert above it", [&](Scenario& s) { mark_5_to_9(s), move(s, 9, 3), s.f(2).type("2").enter().type("y"), move(s, 3, 20); }},
      {"a block read", [&](Scenario& s) { mark_5_to_9(s), alt(s, sc::AltW), move(s, 9, 20), alt(s, sc::AltR); }},
      {"another program opened", [&](Scenario& s) { mark_5_to_9(s), s.f(6).f(2).enter(), move(s, 22, 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<Saved> expected;
    int expected_imax = 0;
    {
      Scenario s;
      const Program p(0x0100, block_program());
      open_at_start(s, p);
      c.before(s);
      s.run();
      expected = lines_at(0, 40);
      expected_imax = editor_state().imax;
    }
    Scenario s;
    const Program p(0x0100, block_program());
    open_at_start(s, p);
    c.before(s);
    alt(s, sc::AltP);
    s.run();
    expect_same(lines_at(0, 40), expected);
    EXPECT_EQ(editor_state().imax, expected_imax);
    EXPECT_EQ(s.text(editor_state().y, 59, 74), " Блок не отмечен");
  }
}

TEST(Blocks, LimitsOfTheBufferAndTheStore) {
  // 50 labelled lines are more than the block buffer's 49 labels.
  {
    TempDir dir;
    Scenario s;
    std::vector<L> lines(60, L{NOP, 0});
    std::vector<std::string> names;
    for (int j = 0; j < 60; ++j) names.push_back("L" + std::to_string(j));
    for (int j = 0; j < 60; ++j) lines[j].label = names[j].c_str();
    const Program p(0x0100, lines);
    open_at_start(s, p);
    move(s, 22, 0);
    alt(s, sc::AltN);
    move(s, 0, 49);
    alt(s, sc::AltK);
    alt(s, sc::AltC);
    s.run();
    EXPECT_EQ(s.text(editor_state().y, 59, 77), " Блок больше буфеpа");
    EXPECT_EQ(editor_state().imax, 59);
  }
  // 250 commented lines are more than the block file can keep (its records
  // 0..cn1 are one more than the comments); 249 are written and read back.
  for (int n : {250, 249}) {
    SCOPED_TRACE(n);
    TempDir dir;
    Scenario s;
    std::vector<L> lines(n, L{NOP, 0, nullptr, "c"});
    const Program p(0x0100, lines);
    open_at_start(s, p);
    move(s, 22, 0);
    alt(s, sc::AltN);
    move(s, 0, n - 1);
    alt(s, sc::AltK);
    alt(s, sc::AltW);
    alt(s, sc::AltR);
    s.run();
    if (n == 250) {
      EXPECT_EQ(s.text(editor_state().y, 59, 77), " Блок больше буфеpа");
      EXPECT_FALSE(std::filesystem::exists("zzzz"));
      EXPECT_EQ(editor_state().imax, n - 1);
    } else {
      EXPECT_EQ(editor_state().imax, 2 * n - 1);
      EXPECT_EQ(editor_state().cn, 2 * n);
    }
  }
  // A labelled line pasted when every label entry is taken.
  {
    TempDir dir;
    Scenario s;
    std::vector<L> lines(kLabels - 1, L{NOP, 0});
    std::vector<std::string> names;
    for (int j = 0; j < kLabels - 1; ++j) names.push_back("M" + std::to_string(j));
    for (int j = 0; j < kLabels - 1; ++j) lines[j].label = names[j].c_str();
    const Program p(0x0100, lines);
    open_at_start(s, p);
    alt(s, sc::AltN);
    alt(s, sc::AltK);
    alt(s, sc::AltC);
    const auto before = lines_at(0, kLabels);
    s.run();
    expect_same(lines_at(0, kLabels), before);
    EXPECT_EQ(editor_state().imax, kLabels - 2);
    EXPECT_EQ(s.text(editor_state().y, 59, 78), " Нет места для метки");
  }
}

// ---- the printed listing ----

// 0100-0104: START MVI A,05 and JMP START with the label named in its low byte.
Program print_program() {
  return Program(0x0100, std::vector<L>{{MVI_A, 0x3E, "START", "  load A"}, {DATA, 0x05}} +
                             jump(JMP, 0x0100, nullptr, "START"));
}
const std::string kLines[] = {
    " START  0100    3e   MVI A" + std::string("  load A") + std::string(16, ' ') + "\r\n",
    "        0101    05     DATA\r\n",
    "        0102    c3   JMP\r\n",
    "        0103    00     Мл.байт:START                   \r\n",
    "        0104    01     Ст.байт\r\n",
};
std::string lines_from(int first, int last) {
  std::string out;
  for (int j = first; j <= last; ++j) out += kLines[j];
  return out;
}
const std::string kTitle = std::string(28, '*') + "Test" + std::string(28, '*') + "\r\n" + std::string(49, ' ') +
                           "Ivanov 2026\r\n\r\n\r\n\r\n";

// Keys only getch takes: kbhit never sees them, so they do not pause the printing.
void keys_later(Scenario& s, std::string_view utf8) { s.hb.type(utf8, console::HeadlessBackend::kNeverVisible); }
void right_later(Scenario& s) { s.hb.ext(sc::Right, console::HeadlessBackend::kNeverVisible); }

std::string printout() {
  const auto bytes = filetest::read_file(console::kPrinterFile);
  return {bytes.begin(), bytes.end()};
}

TEST(Printout, TheWholeProgram) {
  struct Case {
    const char* name;
    const char* sheet;     // lines per sheet as typed
    std::string title;     // title and second line, each ended by Enter
    const char* pause_keys;  // what the sheet and end waits take
    std::string expected;
  } cases[] = {
      {"10 lines a sheet: no sheet wait, two keys at the end", "10", "Test\rIvanov 2026\r", "ab",
       kTitle + lines_from(0, 4)},
      {"4 lines a sheet: a wait after the first line", "4", "Test\rIvanov 2026\r", "sab",
       kTitle + lines_from(0, 4)},
      {"3 lines a sheet never reaches a sheet wait", "3", "Test\rIvanov 2026\r", "ab", kTitle + lines_from(0, 4)},
      {"a title of 20 characters", "10", "12345678901234567890\r\r", "ab",
       std::string(20, '*') + "12345678901234567890" + std::string(20, '*') + "\r\n" + std::string(60, ' ') +
           "\r\n\r\n\r\n\r\n" + lines_from(0, 4)},
      {"a title of 59 characters", "10", std::string(59, 't') + "\r\r", "ab",
       std::string(59, 't') + "*\r\n" + std::string(60, ' ') + "\r\n\r\n\r\n\r\n" + lines_from(0, 4)},
      {"Esc at the end stops as any key does", "10", "Test\rIvanov 2026\r", "a\x1b", kTitle + lines_from(0, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    const Program p = print_program();
    keys_later(s, "\r");
    keys_later(s, std::string(c.sheet) + "\r");
    keys_later(s, c.title);
    keys_later(s, c.pause_keys);
    EXPECT_TRUE(s.run([&] { EXPECT_EQ(wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0), p.imax); }));
    EXPECT_TRUE(s.hb.script_empty());
    EXPECT_EQ(printout(), c.expected);
  }
}

TEST(Printout, WaitsAndPauses) {
  struct Case {
    const char* name;
    const char* keys_after;  // what follows the dialog; a '!' makes the next key visible at once
    std::string expected;    // when the script ends
    bool ended;
  } cases[] = {
      {"4 a sheet: the new sheet is awaited after one line", "", kTitle + lines_from(0, 0), false},
      {"Esc at the sheet wait is the pause's first key: Esc, Esc stops", "\x1b\x1b", kTitle + lines_from(0, 0), true},
      {"Esc at the sheet wait, then going on: no more sheet waits", "\x1b ab", kTitle + lines_from(0, 4), true},
      {"a key while printing pauses after the line; Esc stops", "!x\x1b", kTitle + lines_from(0, 0), true},
      {"a paused line is not counted toward the sheet", "!x ", kTitle + lines_from(0, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    const Program p = print_program();
    keys_later(s, "\r4\rTest\rIvanov 2026\r");
    for (const char* k = c.keys_after; *k; ++k) {
      if (*k == '!') s.hb.byte(*++k);
      else s.hb.byte(static_cast<unsigned char>(*k), console::HeadlessBackend::kNeverVisible);
    }
    EXPECT_EQ(s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); }), c.ended);
    EXPECT_EQ(printout(), c.expected);
  }
}

TEST(Printout, APart) {
  struct Case {
    const char* name;
    const char* range;  // start and end, each ended by Enter
    const char* after;  // the keys the end takes
    std::string expected;
  } cases[] = {
      {"0102 to 0103", "0102\r0103\r", "", lines_from(2, 3)},
      {"an end past the last line prints to the end", "0102\rffff\r", "ab", lines_from(2, 4)},
      {"start and end on one line", "0104\r0104\r", "ab", lines_from(4, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    const Program p = print_program();
    right_later(s);
    keys_later(s, std::string("\r") + "10\r" + c.range + c.after);
    EXPECT_TRUE(s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); }));
    EXPECT_TRUE(s.hb.script_empty());
    EXPECT_EQ(printout(), c.expected);
  }
}

TEST(Printout, AStartAddressOutsideTheProgramAsksAgain) {
  for (const char* start : {"00ff\r", "0105\r", "zz\r"}) {
    SCOPED_TRACE(start);
    TempDir dir;
    Scenario s;
    const Program p = print_program();
    right_later(s);
    keys_later(s, std::string("\r10\r") + start + "0104\r");
    s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); });
    EXPECT_EQ(s.text(14, 40, 74), "Максимальный адpес в пpогpамме 0104");
  }
  // After a key the whole question comes again: here a part that exists.
  TempDir dir;
  Scenario s;
  const Program p = print_program();
  right_later(s);
  keys_later(s, "\r10\r00ff\r0104\r ");
  right_later(s);
  keys_later(s, "\r10\r0103\r0103\r");
  EXPECT_TRUE(s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); }));
  EXPECT_EQ(printout(), lines_from(3, 3));
}

TEST(Printout, TheDialogsAsShown) {
  TempDir dir;
  Scenario s;
  const Program p = print_program();
  s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); });
  EXPECT_EQ(s.text(10, 40, 74), " Печать всей пpогpаммы ? Да    Нет ");
  EXPECT_EQ(s.attr(64, 10), 14);   // " Да " chosen
  EXPECT_EQ(s.attr(70, 10), 126);

  Scenario t;
  right_later(t);
  t.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); });
  EXPECT_EQ(t.attr(64, 10), 126);
  EXPECT_EQ(t.attr(70, 10), 14);

  Scenario u;
  keys_later(u, "\r4\rTest\rIvanov 2026\r");
  u.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); });
  EXPECT_EQ(u.text(2, 1, 48), "  Введите имя пpогpаммы (одна стpока,не более)..");
  EXPECT_EQ(u.text(3, 1, 4), "Test");
  EXPECT_EQ(u.text(4, 1, 26), "  Введите фамилию и дату..");
  EXPECT_EQ(u.text(5, 1, 11), "Ivanov 2026");
  EXPECT_EQ(u.text(11, 40, 70), "Введите число стpок на лист   4");
  EXPECT_EQ(u.text(15, 10, 69), "Остановка и пpодолжение  печати - любая клавиша ,выход - ESC");
}

TEST(Printout, APrinterThatCannotBeWrittenIsAskedFor) {
  TempDir dir;
  std::filesystem::create_directory(console::kPrinterFile);  // no file can be opened there
  Scenario s;
  const Program p = print_program();
  s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); });
  EXPECT_EQ(s.text(10, 40, 74), " Включите пpинтеp и запpавте бумагу");
  EXPECT_EQ(s.text(11, 42, 62), "Нажмите любую клавишу");
  s.esc();
  EXPECT_TRUE(s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); }));
}

// Mended: a write the file system refuses (a file-size limit here, a full
// disk alike) ends the printout with its message; it does not go on silently.
TEST(Printout, AFailedWriteEndsIt) {
  TempDir dir;
  Scenario s;
  const Program p = print_program();
  const filetest::FileSizeLimit limit(static_cast<long>(kTitle.size()) + 10);
  keys_later(s, "\r10\rTest\rIvanov 2026\rx");
  EXPECT_TRUE(s.run([&] { wr_rd(numb, ::text, met, p.imax, 0, K_F5, 10, p.cn, p.mn, 0); }));
  EXPECT_EQ(s.text(11, 42, 57), "Не могу печатать");
  EXPECT_EQ(printout(), kTitle + kLines[0].substr(0, 10));
}

}  // namespace
