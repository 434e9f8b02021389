// The demonstration programs: each is chosen in the demonstration open, run
// in the simulator with the demonstration start to its HLT, and its result
// checked in RAM, registers or ports. The built files carry resolved jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "DATA.h"
#include "FUNK1.h"
#include "WORK.h"
#include "files_support.h"
#include "scenario.h"

using namespace filetest;
using console::HeadlessBackend;
namespace scan = console::scan;

namespace {

constexpr long kStepCap = 2'000'000;

// The port's last value in a port table, -1 when the port was not used.
int port_value(const std::array<int, kPortSlots>& table, int port) {
  for (int k = 0; k < table[0]; ++k)
    if (table[2 * k + 1] == port) return table[2 * k + 2];
  return -1;
}

struct Demo {
  const char* name;      // the file is JD + name
  int place;             // its place in the list, which is sorted by name
  const char* in_bits;   // typed into the input port dialog, or ""
  std::function<void(const Machine&)> check;
  // T in cycles, counted from the listing with the 8080's clock cycles; the
  // parts that depend on the random bytes are counted from the RAM.
  std::function<void(const Machine&)> time;
};

int ones(int v) { return __builtin_popcount(static_cast<unsigned>(v)); }

class DemoRun : public ::testing::TestWithParam<Demo> {};

}  // namespace

TEST_P(DemoRun, RunsToItsHltWithItsResult) {
  const Demo& d = GetParam();
  TempDir tmp;  // no demonstrations here: they come from beside the program
  Scenario s;
  for (int j = 0; j < d.place; ++j) s.ext(scan::Down);
  s.enter();
  int par[7] = {};
  int imax = -99;
  ASSERT_TRUE(s.run([&] { imax = wrrd(numb, text, met, 0, 0, 0, 0, 22, 0, par, 0, buf_t); }));
  ASSERT_GT(imax, 0);

  s.key(' ');  // the simulator's introductory page
  s.f(5);      // automatic run
  s.hb.type(d.in_bits, HeadlessBackend::kNeverVisible);
  s.hb.ext(scan::F7, HeadlessBackend::kNeverVisible);
  s.hb.idle_poll_limit = kStepCap;
  int wpar[7] = {};
  ASSERT_TRUE(s.run([&] { work(numb, text, met, par[2], par[3], imax, 0, 317, 2, wpar, 22); }))
      << "no HLT within the step cap";
  EXPECT_EQ(numb[wpar[0]].mcod & 0xFF, 0x76) << "stopped on line " << wpar[0];
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(s.text(y).find("Непонятная команда"), std::string::npos);
    EXPECT_EQ(s.text(y).find("за гpаницей ОЗУ"), std::string::npos);
  }
  const Machine& m = sim_state();
  EXPECT_EQ(m.minozy, 0x8000);
  EXPECT_EQ(m.maxozy, 0x9000);
  d.check(m);
  d.time(m);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DemoRun,
    ::testing::Values(
        Demo{"DESJAT", 0, "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F10), 0x12);  // 5978 + 2834 = 8812
          EXPECT_EQ(m.ram(0x8F11), 0x88);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 65u); }},
        Demo{"PODPR", 1, "", [](const Machine& m) {
          int largest = 0;
          for (int a = 0x8000; a < 0x8010; ++a) largest = std::max(largest, m.ram(static_cast<uint16_t>(a)));
          EXPECT_EQ(m.ram(0x8F20), largest);
          EXPECT_EQ(m.SP, 0x9000);  // every CALL, PUSH, POP and RET balanced
        }, [](const Machine& m) {
          int larger = 0, b = 0;  // MOV B,C runs for each byte larger than all before it
          for (int a = 0x8000; a < 0x8010; ++a) {
            if (m.ram(static_cast<uint16_t>(a)) > b) ++larger, b = m.ram(static_cast<uint16_t>(a));
          }
          EXPECT_EQ(m.cycles, 34u + 16 * 94 + 5u * larger + 18);
        }},
        Demo{"PORT", 2, "", [](const Machine& m) {
          EXPECT_EQ(m.ron[R_A], 0x01);  // eight rotations bring the light back
          EXPECT_EQ(port_value(m.out_port, 0x01), 0x80);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 14u + 8 * (10 + 7 + 32 * (5 + 10) + 4 + 5 + 10)); }},
        Demo{"SORT", 4, "", [](const Machine& m) {
          for (int a = 0x8000; a < 0x801F; ++a) {
            EXPECT_LE(m.ram(static_cast<uint16_t>(a)), m.ram(static_cast<uint16_t>(a + 1))) << std::hex << a;
            EXPECT_LT(m.ram(static_cast<uint16_t>(a)), 100);
          }
        }, [](const Machine& m) {
          // 496 comparisons of 44 cycles in 31 passes of 30; each comparison
          // that finds A not below the next byte adds a JZ (10), each swap 31.
          const uint64_t fixed = 7 + 31 * 30 + 496 * 44;
          EXPECT_GE(m.cycles, fixed);
          EXPECT_LE(m.cycles, fixed + 496 * (10 + 31));
        }},
        Demo{"SUMMA", 5, "", [](const Machine& m) {
          int sum = 0;
          for (int a = 0x8000; a < 0x8100; ++a) sum += m.ram(static_cast<uint16_t>(a));
          EXPECT_EQ(m.ram(0x8F00) | m.ram(0x8F01) << 8, sum);
          EXPECT_EQ(m.pair(R_H), sum);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 30u + 256 * 61 + 4 + 16); }},
        Demo{"UMNOZ", 6, "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8002) | m.ram(0x8003) << 8, m.ram(0x8000) * m.ram(0x8001));
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 60u + 8 * 49 + 10u * ones(m.ram(0x8001)) + 16); }},
        Demo{"VVOD", 7, "10110001", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F30), 4);  // four ones typed
          EXPECT_EQ(port_value(m.out_port, 0x03), 0xFF);  // bit 7 was 1
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 29u + 8 * 29 + 4 * 5 + 37 + 17); }},
        Demo{"VVOD", 7, "01100000", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F30), 2);
          EXPECT_EQ(port_value(m.out_port, 0x03), -1);  // bit 7 was 0: no output
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 29u + 8 * 29 + 2 * 5 + 37); }}),
    [](const auto& pi) { return std::string(pi.param.name) + "_" + std::to_string(pi.index); });

// The interrupt demonstration counts for ever: F5, a stop before its
// handler's RET, F3 with the vector 0008. The handler runs once, turning the
// step to -1, and its RET goes back to the very instruction interrupted,
// with SP where it was. The same run stopped by a letter where F3 came shows
// which instruction that is.
TEST(DemoInterrupt, HandlerRunsOnceAndTheLoopResumesWhereItWasInterrupted) {
  constexpr long kPolls = 5000;  // the key is seen after this many instructions
  const auto run = [](bool interrupt, int* wpar) {
    TempDir tmp;
    Scenario s;
    for (int j = 0; j < 3; ++j) s.ext(scan::Down);
    s.enter();
    int par[7] = {};
    int imax = -99;
    EXPECT_TRUE(s.run([&] { imax = wrrd(numb, text, met, 0, 0, 0, 0, 22, 0, par, 0, buf_t); }));
    EXPECT_EQ(numb[8].number, 0x0008);
    EXPECT_EQ(numb[8].mcod & 0xFF, 0xF5);  // the handler's PUSH PSW
    s.key(' ');
    s.f(6).f(1).type("000f").enter().enter().enter();  // stop before the handler's RET
    s.f(5);
    if (interrupt) {
      s.hb.ext(scan::F3, kPolls);
      s.hb.type("0008", HeadlessBackend::kNeverVisible);
      s.hb.ext(scan::F2, HeadlessBackend::kNeverVisible);  // the RET
    } else {
      s.hb.byte('x', kPolls);
    }
    s.hb.ext(scan::F7, HeadlessBackend::kNeverVisible);
    s.hb.idle_poll_limit = kStepCap;
    EXPECT_TRUE(s.run([&] { work(numb, text, met, par[2], par[3], imax, 0, 317, 2, wpar, 22); }));
    return numb[wpar[0]].number;
  };
  int wpar[7] = {};
  const int stopped_at = run(false, wpar);
  ASSERT_GE(stopped_at, 0x13);  // in the main loop
  const int resumed_at = run(true, wpar);
  const Machine& m = sim_state();
  EXPECT_EQ(m.ron[R_C], 0xFF);  // once: twice would make it +1 again
  EXPECT_EQ(m.SP, 0x9000);
  EXPECT_EQ(m.inta, 0);         // the handler's EI
  EXPECT_EQ(m.ram(0x8FFF) * 256 + m.ram(0x8FFE), stopped_at);  // pushed, left below SP by the RET
  EXPECT_EQ(resumed_at, stopped_at);
}

// The interrupt demonstration's own lines (a file's leading remarks are not
// kept) tell the student what to do: F5, then F3 and the vector 0008.
TEST(DemoFiles, InterruptDemoSaysItsKeysOnItsLines) {
  progfile::Image image;
  ASSERT_EQ(progfile::parse(read_file(beside_tests("JDPRERYV")), progfile::kProgramLimits, image),
            progfile::Fault::none);
  std::string shown;
  for (int s = 0; s <= image.imax; ++s)
    if (image.lines[s].ncomment != 0) shown += std::string(image.comments[image.lines[s].ncomment].comm) + '\n';
  for (const char* key : {"F5", "F3", "0008"}) EXPECT_NE(shown.find(key), std::string::npos) << key;
}

// Every label-named operand of a jump or call carries the label's address.
TEST(DemoFiles, JumpOperandsAreResolved) {
  int resolved = 0;
  for (const char* name : {"DESJAT", "PODPR", "PORT", "PRERYV", "SORT", "SUMMA", "UMNOZ", "VVOD"}) {
    progfile::Image image;
    ASSERT_EQ(progfile::parse(read_file(beside_tests(std::string("JD") + name)), progfile::kProgramLimits, image),
              progfile::Fault::none)
        << name;
    for (int s = 1; s < image.imax; ++s) {
      const number& low = image.lines[s];
      if ((low.mcod >> 8) != 248 || (image.lines[s - 1].mcod >> 8) < lminp || low.ncomment == 0) continue;
      const std::string label = image.comments[low.ncomment].comm;
      const auto entry = std::find_if(image.labels.begin() + 1, image.labels.end(),
                                      [&](const met1& m) { return label == m.vmetka; });
      ASSERT_NE(entry, image.labels.end()) << name << " line " << s;
      const int operand = (low.mcod & 0xFF) | (image.lines[s + 1].mcod & 0xFF) << 8;
      EXPECT_EQ(operand, entry->nmet) << name << " line " << s;
      ++resolved;
    }
    EXPECT_EQ(image.lines[0].number, 0) << name << " starts where the demonstration start begins";
  }
  EXPECT_GT(resolved, 10);
}
