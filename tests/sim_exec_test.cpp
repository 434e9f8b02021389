// Instruction semantics: prisw's results and flags, then whole small
// programs run automatically in the simulator on the headless backend, with
// the registers, flags, RAM, SP and cycles checked after work returns.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CPM.h"
#include "WORK.h"
#include "scenario.h"

namespace {

using console::HeadlessBackend;

// Flags in the order Z M C AC P as a pattern of '0', '1' and '-' (any).
void expect_flags(const int* pris, const char* pattern, const std::string& what) {
  constexpr int kOrder[5] = {F_Z, F_M, F_C, F_AC, F_P};
  constexpr const char* kName[5] = {"Z", "M", "C", "AC", "P"};
  for (int k = 0; k < 5; ++k) {
    if (pattern[k] == '-') continue;
    EXPECT_EQ(pris[kOrder[k]], pattern[k] - '0') << what << ": flag " << kName[k];
  }
}

// ---- prisw ---------------------------------------------------------------------

struct PriswCase {
  int txm, a2, c, k, carry_in;
  int result;
  const char* flags;  // Z M C AC P
};

TEST(Prisw, ResultsAndFlags) {
  const PriswCase cases[] = {
      {0xF0, 0x20, 0, 0, 0, 0x10, "00100"},  // ADD: carry out, no half carry
      {0x0F, 0x01, 0, 0, 1, 0x10, "00010"},  // ADD ignores C even when set; half carry
      {0x08, 0x07, 1, 0, 1, 0x10, "00010"},  // ADC: the carry counts for AC
      {0xFF, 0x00, 1, 0, 1, 0x00, "10111"},  // ADC: carry alone carries out
      {0x05, 0x10, 0, 1, 0, 0xF5, "01111"},  // SUB: borrow, sign, even parity
      {0x15, 0x03, 0, 1, 0, 0x12, "00011"},  // SUB: no borrow from the low four bits
      {0x10, 0x01, 1, 1, 1, 0x0E, "00000"},  // SBB: borrow in; low four bits borrow
      {0x10, 0x00, 1, 1, 1, 0x0F, "00001"},  // SBB: the borrow in alone borrows from the low four bits
      {0x1F, 0x0F, 1, 1, 1, 0x0F, "00001"},  // SBB: F - F - 1 borrows
      {0x42, 0x42, 1, 2, 1, 0x00, "10011"},  // CMP: carry never takes part
      {0x0F, 0xFF, 0, 3, 1, 0x0F, "00011"},  // ANA clears C; AC is bit 3 of the OR
      {0x10, 0x01, 0, 3, 1, 0x00, "10001"},  // ANA: bit 3 clear in both, AC 0
      {0x0F, 0xFF, 0, 4, 1, 0xF0, "01001"},  // XRA
      {0x0F, 0xF0, 0, 5, 1, 0xFF, "01001"},  // ORA
  };
  for (const PriswCase& t : cases) {
    int pris[6] = {0, 0, t.carry_in, 0, 0, 0};
    char what[64];
    std::snprintf(what, sizeof what, "prisw(%02x, %02x, c=%d, k=%d, C=%d)", t.txm, t.a2, t.c, t.k, t.carry_in);
    EXPECT_EQ(prisw(t.txm, t.a2, t.c, t.k, pris), t.result) << what;
    expect_flags(pris, t.flags, what);
  }
}

// ---- whole programs ---------------------------------------------------------------

constexpr int kRamFirst = 0x2000, kRamLast = 0x20FF;

// Lines from `base`, one byte each.

// Answers the start questions (start address, RAM 2000-20ff), runs the program
// automatically (F5) and leaves with F7 after it halts; a program that runs
// off its end gets the F7 as the answer to the end-of-program question.
// The step cap: the headless script ends the run after that many idle polls.
bool run_program(Scenario& s, int imax, int start, long cap = 200'000) {
  char start_text[8];
  std::snprintf(start_text, sizeof start_text, "%04x", start);
  s.key(' ');  // the introductory page
  s.type(start_text).type("2000").type("20ff");
  s.f(5);
  s.hb.ext(console::scan::F7, HeadlessBackend::kNeverVisible);
  s.hb.idle_poll_limit = cap;
  int par[7] = {};
  return s.run([&] { work(numb, text, met, 0, 0, imax, 0, 317, 2, par, 0); });
}

struct ProgramCase {
  const char* name;
  std::vector<int> code;     // from 0800; a HLT is appended unless `off_end`
  std::vector<std::pair<int, int>> regs;  // register index, value
  const char* flags;         // Z M C AC P
  uint64_t cycles;
  std::vector<std::pair<int, int>> ram;   // address, value
  int sp = -1;
  bool off_end = false;
};

const ProgramCase kPrograms[] = {
    {"ADD carry out", {0x3E, 0xF0, 0x06, 0x20, 0x80}, {{R_A, 0x10}}, "00100", 18, {}},
    {"SUB borrow", {0x3E, 0x05, 0x06, 0x10, 0x90}, {{R_A, 0xF5}}, "01111", 18, {}},
    {"CMP equal keeps A", {0x3E, 0x42, 0x06, 0x42, 0xB8}, {{R_A, 0x42}}, "10011", 18, {}},
    {"ANA after STC", {0x37, 0x3E, 0x0F, 0x06, 0xFF, 0xA0}, {{R_A, 0x0F}}, "00011", 22, {}},
    {"ANI: AC from bit 3 of the OR", {0x3E, 0x08, 0xE6, 0x00}, {{R_A, 0x00}}, "10011", 14, {}},
    {"SBI: the borrow in takes part in AC", {0x37, 0x3E, 0x10, 0xDE, 0x00}, {{R_A, 0x0F}}, "00001", 18, {}},
    {"XRA after STC", {0x37, 0x3E, 0x0F, 0x06, 0xFF, 0xA8}, {{R_A, 0xF0}}, "01001", 22, {}},
    {"ORI after STC", {0x37, 0x3E, 0x0F, 0xF6, 0xF0}, {{R_A, 0xFF}}, "01001", 18, {}},
    {"INR FF keeps C", {0x37, 0x3E, 0xFF, 0x3C}, {{R_A, 0x00}}, "10111", 16, {}},
    {"DCR 00 keeps C", {0x37, 0x06, 0x00, 0x05}, {{R_B, 0xFF}}, "01101", 16, {}},
    {"INR M and DCR M", {0x21, 0x10, 0x20, 0x36, 0x7F, 0x34, 0x34, 0x35}, {}, "01-1-", 10 + 10 + 30, {{0x2010, 0x80}}},
    {"MOV through M", {0x21, 0x30, 0x20, 0x3E, 0x99, 0x77, 0x46}, {{R_B, 0x99}}, "-----", 10 + 7 + 7 + 7, {{0x2030, 0x99}}},
    {"DAD H overflow", {0x21, 0x00, 0x80, 0x29}, {{R_H, 0}, {R_L, 0}}, "00100", 20, {}},
    {"DAD SP carry", {0x31, 0x00, 0xF0, 0x21, 0x00, 0x20, 0x39}, {{R_H, 0x10}, {R_L, 0x00}}, "--1--", 30, {}},
    {"DAD SP inner carry", {0x31, 0xF0, 0x12, 0x21, 0x11, 0x11, 0x39}, {{R_H, 0x24}, {R_L, 0x01}}, "--0--", 30, {}},
    {"SPHL", {0x21, 0x80, 0x20, 0xF9}, {}, "-----", 15, {}, 0x2080},
    {"PUSH PSW all clear", {0x31, 0x00, 0x21, 0xF5}, {}, "00000", 21, {{0x20FF, 0x00}, {0x20FE, 0x02}}, 0x20FE},
    {"PUSH PSW all set", {0x31, 0x00, 0x21, 0x21, 0xFF, 0xFF, 0xE5, 0xF1, 0xF5}, {{R_A, 0xFF}}, "11111", 52,
     {{0x20FE, 0xD7}, {0x20FF, 0xFF}}, 0x20FE},
    {"POP PSW 44 then PUSH PSW", {0x31, 0x00, 0x21, 0x21, 0x44, 0x00, 0xE5, 0xF1, 0xF5}, {{R_A, 0}}, "10001", 52,
     {{0x20FE, 0x46}}, 0x20FE},
    {"PUSH B POP D", {0x31, 0x00, 0x21, 0x01, 0x34, 0x12, 0xC5, 0xD1}, {{R_D, 0x12}, {R_E, 0x34}}, "-----", 41, {}, 0x2100},
    {"RLC", {0x3E, 0x80, 0x07}, {{R_A, 0x01}}, "--1--", 11, {}},
    {"RRC", {0x3E, 0x01, 0x0F}, {{R_A, 0x80}}, "--1--", 11, {}},
    {"RAL", {0x3E, 0x80, 0x17}, {{R_A, 0x00}}, "--1--", 11, {}},
    {"RAR", {0x3E, 0x01, 0x1F}, {{R_A, 0x00}}, "--1--", 11, {}},
    {"RAL takes C in", {0x37, 0x3E, 0x01, 0x17}, {{R_A, 0x03}}, "--0--", 15, {}},
    {"DAA 9A", {0x3E, 0x9A, 0x27}, {{R_A, 0x00}}, "10111", 11, {}},
    {"DAA after 99 + 61", {0x3E, 0x99, 0xC6, 0x61, 0x27}, {{R_A, 0x60}}, "00111", 18, {}},
    {"DAA after 99 + 66", {0x3E, 0x99, 0xC6, 0x66, 0x27}, {{R_A, 0x65}}, "00111", 18, {}},
    {"DAA 00 with C", {0x37, 0x3E, 0x00, 0x27}, {{R_A, 0x60}}, "00101", 15, {}},
    {"ACI then DAA: 08 + 07 + carry", {0x37, 0x3E, 0x08, 0xCE, 0x07, 0x27}, {{R_A, 0x16}}, "00000", 22, {}},
    {"CMA STC CMC", {0x3E, 0x5A, 0x2F, 0x37, 0x3F}, {{R_A, 0xA5}}, "--0--", 19, {}},
    {"XTHL", {0x21, 0x78, 0x56, 0x22, 0x00, 0x20, 0x21, 0x34, 0x12, 0x31, 0x00, 0x20, 0xE3},
     {{R_L, 0x78}, {R_H, 0x56}}, "-----", 46 + 18, {{0x2000, 0x34}, {0x2001, 0x12}}, 0x2000},
    {"XCHG", {0x21, 0x34, 0x12, 0x11, 0x78, 0x56, 0xEB}, {{R_H, 0x56}, {R_L, 0x78}, {R_D, 0x12}, {R_E, 0x34}},
     "-----", 24, {}},
    {"INX H wraps", {0x21, 0xFF, 0xFF, 0x23}, {{R_H, 0}, {R_L, 0}}, "00000", 15, {}},
    {"DCX B wraps", {0x01, 0x00, 0x00, 0x0B}, {{R_B, 0xFF}, {R_C, 0xFF}}, "-----", 15, {}},
    {"INX SP wraps", {0x31, 0xFF, 0xFF, 0x33}, {}, "-----", 15, {}, 0x0000},
    {"DCX SP wraps", {0x31, 0x00, 0x00, 0x3B}, {}, "-----", 15, {}, 0xFFFF},
    {"STAX B, LDAX B", {0x01, 0x10, 0x20, 0x3E, 0x5A, 0x02, 0x3E, 0x00, 0x0A}, {{R_A, 0x5A}}, "-----", 38,
     {{0x2010, 0x5A}}},
    {"STAX D, LDAX D", {0x11, 0x20, 0x20, 0x3E, 0xA5, 0x12, 0x3E, 0x00, 0x1A}, {{R_A, 0xA5}}, "-----", 38,
     {{0x2020, 0xA5}}},
    {"STA LDA SHLD LHLD", {0x3E, 0x11, 0x32, 0x40, 0x20, 0x21, 0x22, 0x33, 0x22, 0x41, 0x20, 0x2A, 0x40, 0x20},
     {{R_L, 0x11}, {R_H, 0x22}}, "-----", 7 + 13 + 10 + 16 + 16, {{0x2040, 0x11}, {0x2041, 0x22}, {0x2042, 0x33}}},
    {"CALL then RET", {0x31, 0x00, 0x21, 0xCD, 0x07, 0x08, 0x76, 0x3E, 0x01, 0xC9}, {{R_A, 1}}, "-----", 44,
     {{0x20FF, 0x08}, {0x20FE, 0x06}}, 0x2100},
    {"PCHL", {0x21, 0x06, 0x08, 0xE9, 0x3E, 0x01, 0x3E, 0x02}, {{R_A, 2}}, "-----", 10 + 5 + 7, {}},
    {"LDA from a program byte", {0x3A, 0x04, 0x08, 0x76, 0x5C}, {{R_A, 0x5C}}, "-----", 13, {}},
    {"MOV A,M from a program byte", {0x21, 0x05, 0x08, 0x7E, 0x76, 0x99}, {{R_A, 0x99}}, "-----", 17, {}},
    {"MVI past the last line", {0x06, 0x01, 0x3E}, {{R_B, 1}, {R_A, 0xFF}}, "-----", 14, {}, -1, true},
    {"LXI past the last line", {0x21, 0x34}, {{R_L, 0x34}, {R_H, 0xFF}}, "-----", 10, {}, -1, true},
};

TEST(Programs, RegistersFlagsRamAndCycles) {
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.name);
    Scenario s;
    std::vector<int> code = c.code;
    if (!c.off_end) code.push_back(0x76);
    const int imax = load_bytes(code, 0x0800);
    ASSERT_TRUE(run_program(s, imax, 0x0800)) << "the run did not end";
    const Machine& m = sim_state();
    for (auto [r, v] : c.regs) EXPECT_EQ(m.ron[r], v) << "register " << r;
    expect_flags(m.pris.data(), c.flags, c.name);
    EXPECT_EQ(m.cycles, c.cycles);
    for (auto [a, v] : c.ram) EXPECT_EQ(m.ram(a), v) << std::hex << "RAM " << a;
    if (c.sp >= 0) {
      EXPECT_EQ(m.SP, c.sp);
    }
  }
}

TEST(Programs, Rst7CallsLine0038AndReturns) {
  Scenario s;
  std::vector<int> code(0x3B, 0x00);
  const int head[] = {0x31, 0x00, 0x21, 0xFF, 0x76};  // LXI SP,2100; RST 7; HLT
  std::copy(std::begin(head), std::end(head), code.begin());
  code[0x38] = 0x3E;  // MVI A,77
  code[0x39] = 0x77;
  code[0x3A] = 0xC9;  // RET
  const int imax = load_bytes(code, 0x0000);
  ASSERT_TRUE(run_program(s, imax, 0x0000));
  const Machine& m = sim_state();
  EXPECT_EQ(m.ron[R_A], 0x77);
  EXPECT_EQ(m.ram(0x20FF), 0x00);
  EXPECT_EQ(m.ram(0x20FE), 0x04);  // the line after the RST
  EXPECT_EQ(m.SP, 0x2100);
  EXPECT_EQ(m.cycles, 10u + 11 + 7 + 10);
}

TEST(Programs, EiAndDi) {
  for (auto [code, inta] : {std::pair{std::vector<int>{0xFB}, 0}, std::pair{std::vector<int>{0xFB, 0xF3}, 1}}) {
    Scenario s;
    code.push_back(0x76);
    ASSERT_TRUE(run_program(s, load_bytes(code, 0x0800), 0x0800));
    EXPECT_EQ(sim_state().inta, inta);
    EXPECT_EQ(sim_state().cycles, 4u * (code.size() - 1));
  }
}

// Every condition of the jumps, calls and returns, taken and not taken.
TEST(Programs, ConditionalTransfers) {
  constexpr int kFlagBit[4] = {0x40, 0x01, 0x04, 0x80};  // Z C P M in the status byte
  constexpr const char* kKind[3] = {"J", "C", "R"};
  for (int kind = 0; kind < 3; ++kind) {
    for (int cc = 0; cc < 8; ++cc) {
      for (bool taken : {true, false}) {
        const int flag_set = taken ? (cc & 1) : 1 - (cc & 1);
        const int status = flag_set ? kFlagBit[cc >> 1] : 0;
        const int op = (kind == 0 ? 0xC2 : kind == 1 ? 0xC4 : 0xC0) | (cc << 3);
        std::vector<int> code = {
            0x31, 0x00, 0x21,           // 0800 LXI SP,2100
            0x01, status, 0x00,         // 0803 LXI B: the flags in C
            0xC5, 0xF1,                 // 0806 PUSH B; POP PSW
            0x11, 0x12, 0x08, 0xD5,     // 0808 LXI D,0812; PUSH D (for the returns)
            op, 0x12, 0x08,             // 080C the transfer to 0812
            0x3E, 0x02, 0x76,           // 080F MVI A,02; HLT (not taken)
            0x3E, 0x01, 0x76,           // 0812 MVI A,01; HLT (taken)
        };
        if (kind == 2) code[13] = code[14] = 0x00;  // a return has no address bytes: NOPs
        Scenario s;
        SCOPED_TRACE(std::string(kKind[kind]) + " cc=" + std::to_string(cc) + (taken ? " taken" : " not taken"));
        ASSERT_TRUE(run_program(s, load_bytes(code, 0x0800), 0x0800));
        const Machine& m = sim_state();
        EXPECT_EQ(m.ron[R_A], taken ? 1 : 2);
        const uint64_t own = kind == 0 ? 10 : kind == 1 ? (taken ? 17 : 11) : taken ? 11 : 5 + 4 + 4;
        EXPECT_EQ(m.cycles, 62 + own + 7);
        const int sp = kind == 1 && taken ? 0x20FC : kind == 2 && taken ? 0x2100 : 0x20FE;
        EXPECT_EQ(m.SP, sp);
      }
    }
  }
}

// ---- clock cycles ---------------------------------------------------------------

enum class Path { Only, Taken, NotTaken };

// The cycles T grows by when the instruction is stepped with F2. The program
// lies at 0000 with HLT on lines 0000-003F, so that every transfer (operand
// bytes 00 00, RST n, a return to the 0000 pushed first, PCHL with HL 0000)
// lands on a line; RAM 0000-1FFF holds the stack and every memory operand.
// The prefix at 0040 sets SP, HL, DE and the flags from `status`.
uint64_t stepped_cycles(int opcode, int status) {
  constexpr uint64_t kPrefixCycles = 10 + 10 + 11 + 10 + 11 + 10 + 10;
  std::vector<int> code(0x40, 0x76);
  code.insert(code.end(), {
      0x31, 0x00, 0x10,       // LXI SP,1000
      0x21, 0x00, 0x00,       // LXI H,0000
      0xE5,                   // PUSH H: the return address 0000
      0x01, status, 0x00,     // LXI B: the flags in C
      0xC5, 0xF1,             // PUSH B; POP PSW
      0x11, 0x00, 0x00,       // LXI D,0000
      opcode, 0x00, 0x00,     // the instruction with operand bytes 00
  });
  Scenario s;
  const int imax = load_bytes(code, 0x0000);
  s.key(' ').type("0040").type("0000").type("1fff");
  for (int k = 0; k < 8; ++k) s.f(2);
  if (opcode == 0xDB) s.enter();  // IN: the port's bits as they are
  s.key(' ');                     // closes the message of a code no group executes
  s.f(7);
  int par[7] = {};
  EXPECT_TRUE(s.run([&] { work(numb, text, met, 0, 0, imax, 0, 317, 2, par, 0); })) << "the run did not end";
  EXPECT_GE(sim_state().cycles, kPrefixCycles) << "the prefix did not run";
  return sim_state().cycles - kPrefixCycles;
}

// Flags for which the condition of a conditional transfer holds or fails.
int status_for(int opcode, Path path) {
  constexpr int kFlagBit[4] = {0x40, 0x01, 0x04, 0x80};  // Z C P M in the status byte
  const int cc = (opcode >> 3) & 7;
  const bool set = path == Path::Taken ? (cc & 1) : !(cc & 1);
  return 0x02 | (set ? kFlagBit[cc >> 1] : 0);
}

// Every opcode on every path against the 8080 data sheet's figures. HLT adds
// nothing (the run stops there), nor does a code that is no instruction.
TEST(Cycles, EveryInstructionOnEveryPath) {
  struct Row {
    const char* name;
    bool (*claims)(int op);
    Path path;
    int cycles;
  };
  const Row rows[] = {
      {"MOV r,r", [](int op) { return op >= 0x40 && op < 0x80 && op != 0x76 && (op & 7) != 6 && ((op >> 3) & 7) != 6; },
       Path::Only, 5},
      {"MOV r,M / MOV M,r", [](int op) { return op >= 0x40 && op < 0x80 && op != 0x76 && ((op & 7) == 6 || ((op >> 3) & 7) == 6); },
       Path::Only, 7},
      {"HLT", [](int op) { return op == 0x76; }, Path::Only, 0},
      {"MVI r", [](int op) { return (op & 0xC7) == 0x06 && op != 0x36; }, Path::Only, 7},
      {"MVI M", [](int op) { return op == 0x36; }, Path::Only, 10},
      {"INR r / DCR r", [](int op) { return op < 0x40 && (op & 6) == 4 && op != 0x34 && op != 0x35; }, Path::Only, 5},
      {"INR M / DCR M", [](int op) { return op == 0x34 || op == 0x35; }, Path::Only, 10},
      {"ADD ... CMP r", [](int op) { return op >= 0x80 && op < 0xC0 && (op & 7) != 6; }, Path::Only, 4},
      {"ADD ... CMP M", [](int op) { return op >= 0x80 && op < 0xC0 && (op & 7) == 6; }, Path::Only, 7},
      {"ADI ... CPI", [](int op) { return (op & 0xC7) == 0xC6; }, Path::Only, 7},
      {"LXI", [](int op) { return (op & 0xCF) == 0x01; }, Path::Only, 10},
      {"STAX / LDAX", [](int op) { return op == 0x02 || op == 0x0A || op == 0x12 || op == 0x1A; }, Path::Only, 7},
      {"INX / DCX", [](int op) { return (op & 0xC7) == 0x03; }, Path::Only, 5},
      {"DAD", [](int op) { return (op & 0xCF) == 0x09; }, Path::Only, 10},
      {"RLC RRC RAL RAR DAA CMA STC CMC", [](int op) { return op < 0x40 && (op & 7) == 7; }, Path::Only, 4},
      {"SHLD / LHLD", [](int op) { return op == 0x22 || op == 0x2A; }, Path::Only, 16},
      {"STA / LDA", [](int op) { return op == 0x32 || op == 0x3A; }, Path::Only, 13},
      {"POP", [](int op) { return (op & 0xCF) == 0xC1; }, Path::Only, 10},
      {"PUSH", [](int op) { return (op & 0xCF) == 0xC5; }, Path::Only, 11},
      {"JMP", [](int op) { return op == 0xC3; }, Path::Only, 10},
      {"J<condition>", [](int op) { return (op & 0xC7) == 0xC2; }, Path::Taken, 10},
      {"J<condition>", [](int op) { return (op & 0xC7) == 0xC2; }, Path::NotTaken, 10},
      {"CALL", [](int op) { return op == 0xCD; }, Path::Only, 17},
      {"C<condition>", [](int op) { return (op & 0xC7) == 0xC4; }, Path::Taken, 17},
      {"C<condition>", [](int op) { return (op & 0xC7) == 0xC4; }, Path::NotTaken, 11},
      {"RET", [](int op) { return op == 0xC9; }, Path::Only, 10},
      {"R<condition>", [](int op) { return (op & 0xC7) == 0xC0; }, Path::Taken, 11},
      {"R<condition>", [](int op) { return (op & 0xC7) == 0xC0; }, Path::NotTaken, 5},
      {"RST", [](int op) { return (op & 0xC7) == 0xC7; }, Path::Only, 11},
      {"XTHL", [](int op) { return op == 0xE3; }, Path::Only, 18},
      {"PCHL", [](int op) { return op == 0xE9; }, Path::Only, 5},
      {"SPHL", [](int op) { return op == 0xF9; }, Path::Only, 5},
      {"XCHG", [](int op) { return op == 0xEB; }, Path::Only, 4},
      {"IN / OUT", [](int op) { return op == 0xDB || op == 0xD3; }, Path::Only, 10},
      {"EI / DI / NOP", [](int op) { return op == 0xFB || op == 0xF3 || op == 0x00; }, Path::Only, 4},
      {"no instruction", [](int op) {
         return (op < 0x40 && (op & 7) == 0 && op != 0) || op == 0xCB || op == 0xD9 || op == 0xDD || op == 0xED ||
                op == 0xFD;
       }, Path::Only, 0},
  };
  int claimed[256] = {};
  for (const Row& row : rows) {
    for (int op = 0; op < 256; ++op) {
      if (!row.claims(op)) continue;
      if (row.path != Path::NotTaken) ++claimed[op];
      char what[64];
      std::snprintf(what, sizeof what, "%s (%02X)%s", row.name, op,
                    row.path == Path::Taken ? " taken" : row.path == Path::NotTaken ? " not taken" : "");
      SCOPED_TRACE(what);
      const int status = row.path == Path::Only ? 0x02 : status_for(op, row.path);
      EXPECT_EQ(stepped_cycles(op, status), static_cast<uint64_t>(row.cycles));
      EXPECT_EQ(cycles(op, row.path != Path::NotTaken), row.cycles) << "the table others read";
    }
  }
  for (int op = 0; op < 256; ++op) EXPECT_EQ(claimed[op], 1) << std::hex << "opcode " << op;
}

// The second group through the executor on a flat bus: a conditional jump
// not taken passes its operand with the not-taken cycles, taken it goes to
// its target with the time added; STA is the first group's.
TEST(Work1, ConditionalJumpAndGroups) {
  cpm::FlatBus bus;
  i8080::Cpu cpu;
  bus.mem[0x0800] = 0xC2;  // JNZ 0805
  bus.mem[0x0801] = 0x05;
  bus.mem[0x0802] = 0x08;
  bus.pc = 0x0800;
  cpu.SP = 0x2000;
  cpu.cycles = 5;
  cpu.pris[F_Z] = 1;
  EXPECT_EQ(bus.step(cpu), i8080::Event::Ok);
  EXPECT_EQ(bus.pc, 0x0803);
  EXPECT_EQ(cpu.cycles, 15u);
  EXPECT_EQ(cpu.SP, 0x2000);
  bus.pc = 0x0800;
  cpu.pris[F_Z] = 0;
  EXPECT_EQ(bus.step(cpu), i8080::Event::Jumped);
  EXPECT_EQ(bus.pc, 0x0805);
  EXPECT_EQ(cpu.cycles, 25u);
  EXPECT_TRUE(i8080::second_group(i8080::kInstructions[0xC2].kind));
  EXPECT_TRUE(i8080::first_group(i8080::kInstructions[0x32].kind));
  EXPECT_FALSE(i8080::second_group(i8080::kInstructions[0x32].kind));
}

}  // namespace
