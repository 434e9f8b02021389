// The automatic run's fast path against the plain step loop: the same
// programs and keys through both, and everything a user can see or the
// program keeps must agree (registers, flags, SP, T, RAM, ports, numozy,
// the screen and cursor at the end, the keys left unread, the beeps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "FUNK1.h"
#include "differential.h"
#include "scenario.h"

namespace {

using differential::Case;
using console::HeadlessBackend;
namespace scan = console::scan;

// Nested counting loops around a subroutine that works on memory through M:
// 8800-88FF and the stack at 9000 downwards.
std::vector<int> counting_program(int outer, int inner) {
  std::vector<int> p = {
      0x31, 0x00, 0x90,  // 0100 LXI SP,9000
      0x21, 0x00, 0x88,  // 0103 LXI H,8800
      0x16, outer,       // 0106 MVI D,outer
      0x1E, inner,       // 0108 MVI E,inner
      0xCD, 0x20, 0x01,  // 010A CALL 0120
      0x1D,              // 010D DCR E
      0xC2, 0x0A, 0x01,  // 010E JNZ 010A
      0x15,              // 0111 DCR D
      0xC2, 0x08, 0x01,  // 0112 JNZ 0108
      0x76,              // 0115 HLT
  };
  p.resize(0x20, 0x00);
  const std::vector<int> sub = {
      0x7E,        // 0120 MOV A,M
      0x83,        // 0121 ADD E
      0xAA,        // 0122 XRA D
      0x77,        // 0123 MOV M,A
      0x2C,        // 0124 INR L
      0x07,        // 0125 RLC
      0xCE, 0x05,  // 0126 ACI 5
      0xF5,        // 0128 PUSH PSW
      0xE3,        // 0129 XTHL
      0xE3,        // 012A XTHL
      0xF1,        // 012B POP PSW
      0x27,        // 012C DAA
      0xC9,        // 012D RET
  };
  p.insert(p.end(), sub.begin(), sub.end());
  return p;
}

// Fills count bytes from 8000 with pseudo-random values 0-99, then sorts
// them with a bubble sort.
std::vector<int> sorting_program(int count) {
  const int lo = count & 0xFF, hi = count >> 8;
  const int lo1 = (count - 1) & 0xFF, hi1 = (count - 1) >> 8;
  return {
      0x31, 0x00, 0x90,  // 0100 LXI SP,9000
      0x21, 0x00, 0x80,  // 0103 LXI H,8000
      0x01, lo, hi,      // 0106 LXI B,count
      0x1E, 0x07,        // 0109 MVI E,7
      0x7B,              // 010B MOV A,E        next value: 5 E + 3
      0x87,              // 010C ADD A
      0x87,              // 010D ADD A
      0x83,              // 010E ADD E
      0xC6, 0x03,        // 010F ADI 3
      0x5F,              // 0111 MOV E,A
      0xFE, 0x64,        // 0112 CPI 100        reduce below 100
      0xDA, 0x1C, 0x01,  // 0114 JC 011C
      0xD6, 0x64,        // 0117 SUI 100
      0xC3, 0x12, 0x01,  // 0119 JMP 0112
      0x77,              // 011C MOV M,A
      0x23,              // 011D INX H
      0x0B,              // 011E DCX B
      0x78,              // 011F MOV A,B
      0xB1,              // 0120 ORA C
      0xC2, 0x0B, 0x01,  // 0121 JNZ 010B
      0x1E, 0x00,        // 0124 MVI E,0        one pass
      0x21, 0x00, 0x80,  // 0126 LXI H,8000
      0x01, lo1, hi1,    // 0129 LXI B,count-1
      0x7E,              // 012C MOV A,M
      0x23,              // 012D INX H
      0xBE,              // 012E CMP M
      0xDA, 0x3C, 0x01,  // 012F JC 013C
      0xCA, 0x3C, 0x01,  // 0132 JZ 013C
      0x56,              // 0135 MOV D,M        swap
      0x77,              // 0136 MOV M,A
      0x2B,              // 0137 DCX H
      0x72,              // 0138 MOV M,D
      0x23,              // 0139 INX H
      0x1E, 0x01,        // 013A MVI E,1
      0x0B,              // 013C DCX B
      0x78,              // 013D MOV A,B
      0xB1,              // 013E ORA C
      0xC2, 0x2C, 0x01,  // 013F JNZ 012C
      0x7B,              // 0142 MOV A,E
      0xB7,              // 0143 ORA A
      0xC2, 0x24, 0x01,  // 0144 JNZ 0124
      0x76,              // 0147 HLT
  };
}

// A run from 0100 with the given RAM range: optional stops and the
// accelerated display, F5, then keys arriving after the given numbers of
// keyboard polls (each stops the run; F5 goes on), then leaving.
Case run_case(std::string name, std::vector<int> bytes, const char* ram_first, const char* ram_last,
              bool fast_display, std::vector<const char*> stop_addresses, std::vector<long> key_polls,
              int interval = 64) {
  Case c;
  c.name = std::move(name);
  c.bytes = std::move(bytes);
  c.kbhit_interval = interval;
  c.script = [=](HeadlessBackend& b) {
    differential::start(b, "0100", ram_first, ram_last);
    if (!stop_addresses.empty()) differential::stops(b, stop_addresses);
    if (fast_display) differential::accelerated(b);
    b.ext(scan::F5);
    for (long polls : key_polls) {
      b.byte('x', polls);
      b.ext(scan::F5, HeadlessBackend::kNeverVisible);
    }
    // Each message of a refused write waits for a key; an extended key
    // closes it without stopping the run.
    for (int k = 0; k < 40; ++k) b.ext(scan::F5, 30);
    differential::leave(b);
  };
  return c;
}

class FastRunAgrees : public ::testing::TestWithParam<Case> {};

TEST_P(FastRunAgrees, WithThePlainStepLoop) {
  differential::Outcome fast;
  EXPECT_EQ(differential::compare(GetParam(), &fast), "");
  EXPECT_GT(fast.m.steps, 0u);
}

std::vector<Case> workload_cases() {
  std::vector<Case> cases;
  for (bool accel : {true, false}) {
    const std::string d = accel ? "Accelerated" : "Normal";
    cases.push_back(run_case("Counting" + d, counting_program(3, 150), "8800", "8fff", accel, {}, {}));
    cases.push_back(run_case("Sorting" + d, sorting_program(48), "8000", "80ff", accel, {}, {}));
    // Keys arriving at several instruction counts, with the terminal's
    // polling and with a poll after every instruction.
    cases.push_back(run_case("CountingKeys" + d, counting_program(3, 150), "8800", "8fff", accel, {},
                             {1, 2, 5, 17, 40}));
    cases.push_back(run_case("SortingKeysEveryPoll" + d, sorting_program(30), "8000", "80ff", accel, {},
                             {3, 64, 65, 200, 1000, 4000}, 1));
    cases.push_back(run_case("SortingKeysOddPolls" + d, sorting_program(30), "8000", "80ff", accel, {},
                             {1, 9, 33}, 7));
    // Stop addresses: inside the loops, a transfer target, the subroutine.
    cases.push_back(run_case("CountingStops" + d, counting_program(2, 20), "8800", "8fff", accel,
                             {"010d", "0120", "0111"}, {}));
    cases.push_back(run_case("SortingStops" + d, sorting_program(20), "8000", "80ff", accel,
                             {"0135", "0147"}, {}));
    // RAM too small: writes are refused with a message, reads of the stack
    // fall on the program or nowhere.
    cases.push_back(run_case("SortingSmallRam" + d, sorting_program(24), "8000", "8010", accel, {}, {}));
    cases.push_back(run_case("CountingSmallRam" + d, counting_program(1, 3), "8800", "8810", accel, {}, {}));
  }
  // A long straight run of code turns the listing's pages.
  std::vector<int> straight(200, 0x3C);  // INR A
  straight.insert(straight.begin(), {0x21, 0x00, 0x80});
  for (int k = 10; k < 190; k += 7) straight[k] = 0x34;  // INR M
  straight[100] = 0x32;                                   // STA 8005
  straight[101] = 0x05;
  straight[102] = 0x80;
  straight.push_back(0x76);
  for (bool accel : {true, false})
    cases.push_back(run_case(accel ? "PagesAccelerated" : "PagesNormal", straight, "8000", "80ff", accel, {}, {}));
  // Two-byte accesses with one byte in the RAM and one outside it.
  const std::vector<int> edges = {
      0x31, 0xFF, 0x80,  // 0100 LXI SP,80FF
      0xC1,              // 0103 POP B
      0x31, 0xFF, 0x80,  // 0104 LXI SP,80FF
      0xE3,              // 0107 XTHL
      0x31, 0x01, 0x80,  // 0108 LXI SP,8001
      0xD5,              // 010B PUSH D
      0x31, 0x01, 0x80,  // 010C LXI SP,8001
      0xCD, 0x1C, 0x01,  // 010F CALL 011C
      0x22, 0xFF, 0x80,  // 0112 SHLD 80FF
      0x2A, 0xFF, 0x80,  // 0115 LHLD 80FF
      0x31, 0xFF, 0x80,  // 0118 LXI SP,80FF
      0xC9,              // 011B RET
      0x31, 0x01, 0x80,  // 011C LXI SP,8001
      0xFF,              // 011F RST 7
      0x76,              // 0120 HLT
  };
  for (bool accel : {true, false})
    cases.push_back(run_case(accel ? "RamEdgesAccelerated" : "RamEdgesNormal", edges, "8000", "80ff", accel, {}, {}));
  // Every arithmetic, logic, increment, rotation and decimal code on values
  // from a fixed generator start, each result's flags pushed into the RAM.
  std::mt19937 g(12);
  std::vector<int> arithmetic = {0x31, 0x00, 0x90};  // LXI SP,9000
  static constexpr int kOps[] = {0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8, 0x04, 0x05, 0x07,
                                 0x0F, 0x17, 0x1F, 0x27, 0x2F, 0x3F, 0xC6, 0xCE, 0xD6, 0xDE, 0xE6,
                                 0xEE, 0xF6, 0xFE, 0x09};
  for (int round = 0; round < 20; ++round)
    for (int op : kOps) {
      arithmetic.insert(arithmetic.end(), {g() % 2 ? 0x37 : 0xB7,         // STC, or ORA A: carry 0
                                           0x3E, static_cast<int>(g() % 256),  // MVI A
                                           0x06, static_cast<int>(g() % 256),  // MVI B
                                           0x21, static_cast<int>(g() % 256), static_cast<int>(g() % 256)});
      if (g() % 2) arithmetic.insert(arithmetic.end(), {0xC6, static_cast<int>(g() % 256)});  // ADI: AC
      arithmetic.push_back(op);
      if (op >= 0xC6) arithmetic.push_back(static_cast<int>(g() % 256));
      arithmetic.insert(arithmetic.end(), {0xF5, 0xE5});  // PUSH PSW, PUSH H
    }
  arithmetic.push_back(0x76);
  // F3 during the run raises an interrupt while interrupts are enabled.
  std::vector<int> interrupted(0x3B, 0x00);
  const std::vector<int> counting = {0x31, 0x00, 0x81, 0xFB, 0x3C, 0xC3, 0x04, 0x01};  // LXI SP; EI; INR A; JMP
  std::copy(counting.begin(), counting.end(), interrupted.begin());
  const std::vector<int> handler = {0x04, 0xFB, 0xC9};  // 0138: INR B; EI; RET
  std::copy(handler.begin(), handler.end(), interrupted.begin() + 0x38);
  for (bool accel : {true, false}) {
    Case c = run_case(accel ? "InterruptsAccelerated" : "InterruptsNormal", interrupted, "8000", "81ff", accel, {}, {});
    c.script = [accel](HeadlessBackend& b) {
      differential::start(b, "0100", "8000", "81ff");
      if (accel) differential::accelerated(b);
      b.ext(scan::F5);
      for (long polls : {3L, 1L, 40L, 7L}) {
        b.ext(scan::F3, polls);
        b.type("0138", HeadlessBackend::kNeverVisible);  // the vector
      }
      differential::leave(b, 100);
    };
    cases.push_back(c);
  }
  for (bool accel : {true, false})
    cases.push_back(run_case(accel ? "ArithmeticAccelerated" : "ArithmeticNormal", arithmetic, "8000", "8fff", accel,
                             {}, {}));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Workloads, FastRunAgrees, ::testing::ValuesIn(workload_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---- a loop closed by a jump on the program's last lines ---------------------------

// A run of the program from 0100 (RAM 8000-80FF) that takes more than
// min_steps instructions, at most two of them through step, and ends as the
// plain step loop's does.
void expect_on_the_fast_path(const std::string& name, const std::vector<int>& bytes, bool accel, uint64_t min_steps) {
  const Case c = run_case(name, bytes, "8000", "80ff", accel, {}, {});
  SCOPED_TRACE(c.name);
  const uint64_t before = fast_hand_backs();
  const differential::Outcome fast = differential::run(c, true);
  EXPECT_LE(fast_hand_backs() - before, 2u);
  EXPECT_GT(fast.m.steps, min_steps);
  EXPECT_EQ(differential::compare(c), "");
}

// 256 passes of a loop whose jump back is the last instruction: a JMP, and a
// JNZ that the run falls off the end after. Either stays on the fast path;
// step takes only the HLT or the end of the program.
TEST(FastRunLastLines, JumpOnTheLastLinesStaysOnTheFastPath) {
  const std::vector<int> jmp = {
      0x06, 0x00,        // 0100 MVI B,00
      0xC3, 0x07, 0x01,  // 0102 JMP 0107
      0x76,              // 0105 HLT
      0x00,              // 0106 NOP
      0x05,              // 0107 DCR B
      0xCA, 0x05, 0x01,  // 0108 JZ 0105
      0xC3, 0x07, 0x01,  // 010B JMP 0107
  };
  const std::vector<int> jnz = {
      0x06, 0x00,        // 0100 MVI B,00
      0x04,              // 0102 INR B
      0x3C,              // 0103 INR A
      0xC2, 0x02, 0x01,  // 0104 JNZ 0102
  };
  for (bool accel : {true, false})
    for (const auto& [name, bytes] : {std::pair{"Jmp", jmp}, std::pair{"Jnz", jnz}}) {
      expect_on_the_fast_path(std::string(name) + (accel ? "Accelerated" : "Normal"), bytes, accel, 512);
    }
}

// Transfers to the program's last line stay on the fast path; those to the
// address past it or before its first go back to step, which shows the
// message and ends the run.
TEST(FastRunLastLines, TransfersToTheProgramsEdges) {
  // The loop calls the last line; the transfer at 010C leaves the program.
  auto program = [](int code, int target) {
    return std::vector<int>{
        0x31, 0x00, 0x81,                       // 0100 LXI SP,8100
        0x06, 0x10,                             // 0103 MVI B,10
        0xCD, 0x10, 0x01,                       // 0105 CALL 0110
        0x05,                                   // 0108 DCR B
        0xC2, 0x05, 0x01,                       // 0109 JNZ 0105
        code, target & 0xFF, target >> 8,       // 010C the transfer
        0x00,                                   // 010F NOP
        0xC9,                                   // 0110 RET
    };
  };
  const struct {
    const char* name;
    std::vector<int> bytes;
  } programs[] = {
      {"JmpPastTheEnd", program(0xC3, 0x0111)},
      {"JzBeforeTheStart", program(0xCA, 0x00FF)},
      {"CallPastTheEnd", program(0xCD, 0x0111)},
  };
  for (bool accel : {true, false})
    for (const auto& p : programs) {
      expect_on_the_fast_path(std::string(p.name) + (accel ? "Accelerated" : "Normal"), p.bytes, accel, 60);
    }
}

// A run that ends past the last line shows, in the accelerated display, the
// address of the instruction that ended it, whatever the screen caught last.
TEST(FastRunLastLines, TheAcceleratedDisplayEndsOnTheLastInstructionsAddress) {
  const std::vector<int> jnz = {
      0x06, 0x00,        // 0100 MVI B,00
      0x04,              // 0102 INR B
      0x3C,              // 0103 INR A
      0xC2, 0x02, 0x01,  // 0104 JNZ 0102
  };
  const Case c = run_case("JnzAccelerated", jnz, "8000", "80ff", true, {}, {});
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "plain");
    const differential::Outcome o = differential::run(c, fast);
    std::string shown;
    for (int x = 10; x <= 13; ++x) shown += static_cast<char>(o.frame.cells[console::kCols + x - 1] & 0xFF);
    EXPECT_EQ(shown, "0104");
  }
}

// ---- blocks ----------------------------------------------------------------------

// The fast path runs the straight lines up to a transfer as one block. Each
// program here leaves a block half-way: a write outside the RAM inside it,
// a conditional call or return not taken, a block across the bottom of the
// listing window, countdowns that end inside blocks, the stack at the
// RAM's edges.
TEST(FastRunBlocks, LeavingABlockHalfWayAgreesWithThePlainStepLoop) {
  const std::vector<int> write_out = {
      0x21, 0xF8, 0x80,  // 0100 LXI H,80F8
      0x04,              // 0103 INR B
      0x0C,              // 0104 INR C
      0x77,              // 0105 MOV M,A    refused past 80FF
      0x3C,              // 0106 INR A
      0x23,              // 0107 INX H
      0x7C,              // 0108 MOV A,H
      0xFE, 0x82,        // 0109 CPI 82
      0xC2, 0x03, 0x01,  // 010B JNZ 0103
      0x76,              // 010E HLT
  };
  const std::vector<int> not_taken = {
      0x31, 0x00, 0x81,  // 0100 LXI SP,8100
      0x06, 0x40,        // 0103 MVI B,40
      0x78,              // 0105 MOV A,B
      0xE6, 0x03,        // 0106 ANI 03
      0xCC, 0x14, 0x01,  // 0108 CZ 0114
      0xC4, 0x18, 0x01,  // 010B CNZ 0118
      0x05,              // 010E DCR B
      0xC2, 0x05, 0x01,  // 010F JNZ 0105
      0x76,              // 0112 HLT
      0x00,              // 0113 NOP
      0x0C,              // 0114 INR C
      0xC0,              // 0115 RNZ
      0x14,              // 0116 INR D
      0xC9,              // 0117 RET
      0x1C,              // 0118 INR E
      0xC8,              // 0119 RZ
      0x2C,              // 011A INR L
      0xC9,              // 011B RET
  };
  std::vector<int> long_run = {0x16, 0x20};  // 0100 MVI D,20
  for (int k = 0; k < 40; ++k) long_run.push_back(k % 3 == 0 ? 0x04 : k % 3 == 1 ? 0x80 : 0x0C);  // INR B, ADD B, INR C
  long_run.insert(long_run.end(), {0x15, 0xC2, 0x02, 0x01, 0x76});  // DCR D; JNZ 0102; HLT
  // With the RAM up to FFFF the stack wraps from 0000 to FFFF and back.
  const std::vector<int> stack_edges = {
      0x31, 0x00, 0x00,  // 0100 LXI SP,0000
      0x06, 0x03,        // 0103 MVI B,03
      0xC5,              // 0105 PUSH B     FFFE
      0xCD, 0x13, 0x01,  // 0106 CALL 0113  FFFC
      0xD1,              // 0109 POP D      0000
      0x05,              // 010A DCR B
      0xC2, 0x05, 0x01,  // 010B JNZ 0105
      0x76,              // 010E HLT
      0x00, 0x00, 0x00,  // 010F
      0x00,              // 0112
      0x0C,              // 0113 INR C
      0xC9,              // 0114 RET
  };
  const std::vector<int> stack_refused = {
      0x31, 0x01, 0xF0,  // 0100 LXI SP,F001
      0x0C,              // 0103 INR C
      0xC5,              // 0104 PUSH B     refused below F000
      0x76,              // 0105 HLT
  };
  struct Program {
    const char* name;
    std::vector<int> bytes;
    int interval;
    const char* ram_from = "8000";
    const char* ram_to = "80ff";
  };
  const Program programs[] = {
      {"WriteOutsideTheRam", write_out, 64},
      {"ConditionalsNotTaken", not_taken, 64},
      {"AcrossThePageBottom", long_run, 64},
      {"CountdownsEndingInsideBlocks", long_run, 7},
      {"CountdownsEndingInsideShortBlocks", not_taken, 5},
      {"StackAcrossFFFF", stack_edges, 64, "f000", "ffff"},
      {"StackBelowTheRam", stack_refused, 64, "f000", "ffff"},
  };
  for (const Program& p : programs)
    for (bool accel : {true, false}) {
      const Case c = run_case(std::string(p.name) + (accel ? "Accelerated" : "Normal"), p.bytes, p.ram_from,
                              p.ram_to, accel, {}, {3, 40}, p.interval);
      SCOPED_TRACE(c.name);
      EXPECT_EQ(differential::compare(c), "");
    }
}

// ---- random programs ------------------------------------------------------------

std::vector<Case> random_cases() {
  std::mt19937 g(8080);
  std::vector<Case> cases;
  for (int n = 0; n < 300; ++n) cases.push_back(differential::random_case(g, n));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RandomPrograms, FastRunAgrees, ::testing::ValuesIn(random_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Random programs made of the fast path's hot runs of lines (DCR r; JNZ,
// MOV A,M; INX H; CMP M; JC, DCX B; MOV A,B; ORA C; JNZ, ...), each pass a
// counted loop, with stop addresses, keys and keyboard polls landing on the
// runs' later lines, M outside the RAM inside them, and runs on the last
// lines and across the bottom of the listing window.
Case hot_run_case(std::mt19937& g, int n) {
  auto pick = [&](int below) { return static_cast<int>(g() % static_cast<unsigned>(below)); };
  static const std::vector<int> kRuns[] = {
      {0x05, 0xC2}, {0x0D, 0xC2}, {0x15, 0xC2}, {0x1D, 0xC2}, {0x25, 0xC2}, {0x2D, 0xC2}, {0x3D, 0xC2},
      {0x0B, 0x78}, {0x1B, 0x7A}, {0xB0, 0xC2}, {0xB1, 0xC2}, {0xB2, 0xC2}, {0xB3, 0xC2}, {0xB7, 0xC2},
      {0x7E, 0x23}, {0x23, 0xBE}, {0x1A, 0x13}, {0x12, 0x13}, {0x77, 0x23}, {0xBE, 0xC2}, {0xBE, 0xCA},
      {0xBE, 0xDA}, {0xBE, 0xD2}, {0xB8, 0xC2}, {0xB9, 0xC2}, {0xBA, 0xC2}, {0xBB, 0xCA}, {0xC1, 0xC9},
      {0xE1, 0xC9}, {0xD1, 0xC9}, {0x23, 0xC9},
      {0x0B, 0x78, 0xB1, 0xC2}, {0x1B, 0x7A, 0xB3, 0xC2}, {0x7E, 0x23, 0xBE, 0xC2}, {0x7E, 0x23, 0xBE, 0xCA},
      {0x7E, 0x23, 0xBE, 0xDA}, {0x7E, 0x23, 0xBE, 0xD2}, {0x7D, 0xBB, 0xC2}, {0x7C, 0xBA, 0xC2},
      {0x7D, 0xBB, 0xCA}, {0x7C, 0xBA, 0xCA}};
  const int length = 12 + pick(60);
  // LXI SP,2030; LXI H,2010; LXI D,2020; LXI B,0005; MVI A,03
  std::vector<int> p = {0x31, 0x30, 0x20, 0x21, 0x10, 0x20, 0x11, 0x20, 0x20, 0x01, 0x05, 0x00, 0x3E, 0x03};
  const int loop = static_cast<int>(p.size());
  auto target = [&] { return pick(8) == 0 ? 0x2000 + pick(0x60) : loop + pick(length); };
  while (static_cast<int>(p.size()) < loop + length) {
    const std::vector<int>& run = kRuns[pick(std::size(kRuns))];
    p.insert(p.end(), run.begin(), run.end());
    const i8080::Kind last = i8080::kInstructions[run.back()].kind;
    const int kind = last == i8080::Kind::Jcc ? 1 : last == i8080::Kind::Call ? 2 : 0;
    if (kind != 0) {
      // A jump back to the loop now and then, or to a line ahead; a call to
      // a POP or an INX H before RET, or anywhere.
      const int to = kind == 2 && pick(2) ? loop + length + 3 + pick(3) : target();
      p.insert(p.end(), {to & 0xFF, to >> 8});
    }
    if (pick(6) == 0) p.push_back(0x40 + pick(0x36));  // MOV between registers, B to H
  }
  p.insert(p.end(), {0xC3, loop & 0xFF, loop >> 8});  // JMP back: round again
  p.insert(p.end(), {0xE1, 0x23, 0xC9, 0xD1, 0xC9, 0xC9});  // called: POP H; INX H; RET; POP D; RET
  if (pick(4) == 0) p.resize(p.size() - 1 - pick(3));  // runs on the program's last lines
  Case c;
  c.name = "Runs" + std::to_string(n);
  c.bytes = p;
  c.base = 0;
  static constexpr int kIntervals[] = {1, 2, 3, 5, 64};
  c.kbhit_interval = kIntervals[n % 5];
  c.idle_polls = 400;
  const bool accel = n % 2 == 0;
  auto hex = [](int v) {
    char t[5];
    std::snprintf(t, sizeof t, "%04X", v);
    return std::string(t);
  };
  std::vector<std::string> stop_addresses;
  if (n % 3 != 0)
    for (int k = 0; k < 1 + pick(4); ++k) stop_addresses.push_back(hex(loop + pick(length + 3)));
  const long key_at = 1 + pick(200);
  c.script = [=](console::HeadlessBackend& b) {
    differential::start(b, "0000", "2000", "203f");
    if (!stop_addresses.empty()) {
      std::vector<const char*> a;
      for (const std::string& s : stop_addresses) a.push_back(s.c_str());
      differential::stops(b, a);
    }
    if (accel) differential::accelerated(b);
    b.ext(console::scan::F5);
    for (int k = 0; k < 12; ++k) {
      b.ext(console::scan::F5, 1 + k * 5 % 30);
      if (k % 4 == 1) b.byte('x', key_at);
      if (k % 4 == 1) b.ext(console::scan::F5, console::HeadlessBackend::kNeverVisible);
    }
    differential::leave(b, 250);
  };
  return c;
}

std::vector<Case> hot_run_cases() {
  std::mt19937 g(1980);
  std::vector<Case> cases;
  for (int n = 0; n < 300; ++n) cases.push_back(hot_run_case(g, n));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RandomHotRunPrograms, FastRunAgrees, ::testing::ValuesIn(hot_run_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---- demonstration programs and the CPU diagnostic ---------------------------------

std::vector<int> program_file_bytes(const std::string& path) {
  std::vector<uint8_t> file;
  progfile::Image image;
  if (!progfile::read_bytes(path, file) || progfile::parse(file, progfile::kProgramLimits, image) != progfile::Fault::none)
    return {};
  std::vector<int> bytes;
  for (int k = 0; k <= image.imax; ++k) {
    if (image.lines[k].number != image.lines[0].number + k) return {};  // contiguous only
    bytes.push_back(image.lines[k].mcod & 0xFF);
  }
  return bytes;
}

TEST(FastRunAgreesOnDemonstrations, EveryDemonstrationProgram) {
  int found = 0;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind("JD", 0) == 0) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::vector<int> bytes = program_file_bytes(name);
    if (bytes.empty()) continue;
    ++found;
    for (bool accel : {true, false}) {
      Case c;
      c.name = name;
      c.bytes = bytes;
      c.base = 0;
      c.idle_polls = 20'000;  // a demonstration that runs for ever is cut off
      c.script = [accel](HeadlessBackend& b) {
        differential::start(b, "0000", "8000", "9000");
        if (accel) differential::accelerated(b);
        b.ext(scan::F5);
        b.type(accel ? "01100000" : "10110001", HeadlessBackend::kNeverVisible);  // input dialogs
        b.byte(13, HeadlessBackend::kNeverVisible);
        differential::leave(b);
      };
      differential::Outcome fast;
      EXPECT_EQ(differential::compare(c, &fast), "") << name << (accel ? " accelerated" : " normal");
      EXPECT_GT(fast.m.steps, 0u) << name;
    }
  }
  if (found == 0) GTEST_SKIP() << "no demonstration program files (JD...) beside the test";
}

TEST(FastRunAgreesOnDemonstrations, CpuDiagnostic) {
  const char* env = std::getenv("T8080_CPU_DIAG");
  const std::string path = env && *env ? env : T8080_SOURCE_DIR "/../shared/cpu-tests/TST8080.COM";
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (program.size() != 1536u)
    GTEST_SKIP() << "TST8080.COM not found at " << path << "; set T8080_CPU_DIAG or put it in ../shared/cpu-tests/";
  std::vector<int> bytes(0x0700, 0x00);
  bytes[0x0000] = 0x76;  // warm boot: HLT
  bytes[0x0005] = 0xC9;  // console output: RET
  for (std::size_t k = 0; k < program.size(); ++k) bytes[0x0100 + k] = program[k];
  for (bool accel : {true, false}) {
    Case c;
    c.name = "diagnostic";
    c.bytes = bytes;
    c.base = 0;
    c.idle_polls = 1'000'000;
    c.script = [accel](HeadlessBackend& b) {
      differential::start(b, "0100", "06bf", "08be");
      if (accel) differential::accelerated(b);
      b.ext(scan::F5);
      differential::leave(b);
    };
    differential::Outcome fast;
    EXPECT_EQ(differential::compare(c, &fast), "") << (accel ? "accelerated" : "normal");
    EXPECT_TRUE(fast.returned);
    EXPECT_EQ(fast.par[0], 0x0000) << "the diagnostic ends at its warm boot HLT";
    EXPECT_GT(fast.m.steps, 500u);
  }
}

}  // namespace
