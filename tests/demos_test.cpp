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
#include "FUNK.h"
#include "FUNK1.h"
#include "WORK.h"
#include "files_support.h"
#include "printer.h"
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

// The built-in demonstrations; the list shows them sorted by name.
const std::vector<std::string> kDemoNames = {"CHETN", "DESJAT", "DESSUM", "KOPIJA", "MASKA", "PODPR", "PORT",
                                             "PRERYV", "RST", "SLOVO", "SORT", "SUMMA", "TABLIC", "UMNOZ",
                                             "VVOD", "ZNAK"};
int place_of(const std::string& name) {
  return static_cast<int>(std::find(kDemoNames.begin(), kDemoNames.end(), name) - kDemoNames.begin());
}

struct Patch {
  uint16_t address;
  int byte;
};

struct Demo {
  const char* name;      // the file is JD + name
  const char* in_bits;   // typed into the input port dialog, or ""
  std::function<void(const Machine&)> check;
  // T in cycles, counted from the listing with the 8080's clock cycles; the
  // parts that depend on the random bytes are counted from the RAM.
  std::function<void(const Machine&)> time;
  std::vector<Patch> patches = {};  // bytes changed before the run: a shorter delay
};

int ones(int v) { return __builtin_popcount(static_cast<unsigned>(v)); }
int word(const Machine& m, uint16_t address) { return m.ram(address) | m.ram(static_cast<uint16_t>(address + 1)) << 8; }

// Opens a demonstration from the list as the start screen's F3 does; the
// remarks page, where there is one, is closed with a blank.
int open_demo(Scenario& s, const std::string& name, int* par) {
  for (int j = 0; j < place_of(name); ++j) s.ext(scan::Down);
  s.enter();
  s.key(' ');
  int imax = -99;
  EXPECT_TRUE(s.run([&] { imax = wrrd(numb, text, met, 0, 0, 0, 0, 22, 0, par, 0, buf_t); }));
  return imax;
}

class DemoRun : public ::testing::TestWithParam<Demo> {};

}  // namespace

TEST_P(DemoRun, RunsToItsHltWithItsResult) {
  const Demo& d = GetParam();
  TempDir tmp;  // no demonstrations here: they come from beside the program
  Scenario s;
  int par[7] = {};
  const int imax = open_demo(s, d.name, par);
  ASSERT_GT(imax, 0);
  for (const Patch& p : d.patches) {
    const auto line = std::find_if(numb, numb + imax + 1, [&](const number& n) { return n.number == p.address; });
    ASSERT_NE(line, numb + imax + 1);
    line->mcod = static_cast<uint16_t>((line->mcod & 0xFF00) | p.byte);
  }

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
        Demo{"DESJAT", "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F10), 0x12);  // 5978 + 2834 = 8812
          EXPECT_EQ(m.ram(0x8F11), 0x88);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 65u); }},
        Demo{"PODPR", "", [](const Machine& m) {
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
        // The delay shortened to 1 x 256 rounds, so that the run stays short.
        Demo{"PORT", "", [](const Machine& m) {
          EXPECT_EQ(m.ron[R_A], 0x01);  // eight rotations bring the light back
          EXPECT_EQ(port_value(m.out_port, 0x01), 0x80);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 14u + 8 * (51 + 10 + 256 * 24 + 5 + 10)); },
        {{0x0008, 0x01}, {0x000a, 0x00}, {0x000b, 0x01}}},
        Demo{"SORT", "", [](const Machine& m) {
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
        Demo{"SUMMA", "", [](const Machine& m) {
          int sum = 0;
          for (int a = 0x8000; a < 0x8100; ++a) sum += m.ram(static_cast<uint16_t>(a));
          EXPECT_EQ(m.ram(0x8F00) | m.ram(0x8F01) << 8, sum);
          EXPECT_EQ(m.pair(R_H), sum);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 30u + 256 * 61 + 4 + 16); }},
        Demo{"UMNOZ", "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8002) | m.ram(0x8003) << 8, m.ram(0x8000) * m.ram(0x8001));
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 60u + 8 * 49 + 10u * ones(m.ram(0x8001)) + 16); }},
        Demo{"VVOD", "10110001", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F30), 4);  // four ones typed
          EXPECT_EQ(port_value(m.out_port, 0x03), 0xFF);  // bit 7 was 1
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 29u + 8 * 29 + 4 * 5 + 37 + 17); }},
        Demo{"VVOD", "01100000", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F30), 2);
          EXPECT_EQ(port_value(m.out_port, 0x03), -1);  // bit 7 was 0: no output
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 29u + 8 * 29 + 2 * 5 + 37); }},
        Demo{"KOPIJA", "", [](const Machine& m) {
          for (int k = 0; k < 16; ++k) EXPECT_EQ(m.ram(static_cast<uint16_t>(0x8100 + k)), m.ram(static_cast<uint16_t>(0x8000 + k))) << k;
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 27u + 16 * 39); }},
        Demo{"MASKA", "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F00), 0x07);
          EXPECT_EQ(m.ram(0x8F01), 0xBF);
          EXPECT_EQ(m.ram(0x8F02), 0x58);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 3u * 27); }},
        Demo{"ZNAK", "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F10), 0x03);  // +3 is more than -7
          EXPECT_EQ(m.ram(0x8F11), 0x07);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 102u); }},
        Demo{"CHETN", "", [](const Machine& m) {
          int completed = 0;
          for (int a = 0x8000; a < 0x8010; ++a) {
            EXPECT_EQ(ones(m.ram(static_cast<uint16_t>(a))) % 2, 0) << std::hex << a;
            completed += m.ram(static_cast<uint16_t>(a)) >> 7;  // the random bytes are below 100
          }
          EXPECT_EQ(m.ram(0x8F20), completed);
          EXPECT_EQ(m.ram(0x8F21), 0);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 1556u + 19 * m.ram(0x8F20)); }},
        Demo{"SLOVO", "", [](const Machine& m) {
          EXPECT_EQ(m.pair(R_D), word(m, 0x8000)) << "DE holds Y, now in X's place";
          EXPECT_EQ(word(m, 0x8F00), (word(m, 0x8000) + word(m, 0x8002)) & 0xFFFF);
          EXPECT_EQ(m.pair(R_H), word(m, 0x8F00));
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 98u); }},
        Demo{"TABLIC", "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F30), 0x11 * ((m.ram(0x8000) & 3) + 1));
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, (m.ram(0x8000) & 3) == 3 ? 104u : 114u); }},
        Demo{"RST", "", [](const Machine& m) {
          EXPECT_EQ(m.ron[R_A], 0x18);
          EXPECT_EQ(m.ram(0x8F40), 0x18);
          EXPECT_EQ(m.SP, 0x9000);
          EXPECT_EQ(word(m, 0x8FFE), 0x000F);  // the last return address, left below SP
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 27u + 3 * 25 + 13); }},
        Demo{"DESSUM", "", [](const Machine& m) {
          EXPECT_EQ(m.ram(0x8F50), 0x68);  // 123456 + 789012 = 912468
          EXPECT_EQ(m.ram(0x8F51), 0x24);
          EXPECT_EQ(m.ram(0x8F52), 0x91);
          EXPECT_EQ(m.pris[F_C], 0);
        }, [](const Machine& m) { EXPECT_EQ(m.cycles, 50u + 31 + 3 * 50); }}),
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
    int par[7] = {};
    const int imax = open_demo(s, "PRERYV", par);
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
  for (const std::string& name : kDemoNames) {
    progfile::Image image;
    ASSERT_EQ(progfile::parse(read_file(beside_tests("JD" + name)), progfile::kProgramLimits, image),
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

// The running light waits long enough between two outputs to be seen in an
// automatic run at the normal display: 256 x 65536 rounds, as the interrupt
// demonstration's count does.
TEST(DemoFiles, TheRunningLightsDelayIsLong) {
  progfile::Image image;
  ASSERT_EQ(progfile::parse(read_file(beside_tests("JDPORT")), progfile::kProgramLimits, image), progfile::Fault::none);
  ASSERT_GE(image.imax, 0x0b);
  EXPECT_EQ(image.lines[0x07].mcod & 0xFF, 0x26);  // MVI H
  EXPECT_EQ(image.lines[0x08].mcod & 0xFF, 0x00);  // 256 times
  EXPECT_EQ(image.lines[0x09].mcod & 0xFF, 0x11);  // LXI DE
  EXPECT_EQ((image.lines[0x0a].mcod & 0xFF) | (image.lines[0x0b].mcod & 0xFF) << 8, 0);  // 65536 rounds
}

// ---- the remarks ----------------------------------------------------------------

// Opening a demonstration shows its remarks on a page until a key; the file
// list offers the programs, not their remarks files.
TEST(DemoRemarks, ShownOnAPageWhenTheDemonstrationIsOpened) {
  TempDir tmp;
  Scenario s;
  for (int j = 0; j < place_of("PRERYV"); ++j) s.ext(scan::Down);
  s.enter();
  int par[7] = {};
  ASSERT_FALSE(s.run([&] { wrrd(numb, text, met, 0, 0, 0, 0, 22, 0, par, 0, buf_t); }));
  EXPECT_NE(s.text(3).find("Демонстpационная пpогpамма PRERYV"), std::string::npos) << s.text(3);
  std::string page;
  for (int y = 5; y <= 21; ++y) page += s.text(y) + "\n";
  EXPECT_NE(page.find("Запустите F5, нажмите F3 и введите вектор 0008"), std::string::npos) << page;
  EXPECT_NE(s.text(23).find("Любая клавиша - к симулятоpу"), std::string::npos) << s.text(23);
  EXPECT_EQ(s.attr(3, 10), 0x70 | (s.attr(3, 10) & 0x0F)) << "the page is light grey";
  EXPECT_FALSE(program_remarks.empty());

  // A key closes it: the editor's frame is there again.
  s.key(27);
  EXPECT_TRUE(s.run([&] { wrrd(numb, text, met, 0, 0, 0, 0, 22, 0, par, 0, buf_t); }));
  EXPECT_EQ(s.text(3).find("Демонстpационная"), std::string::npos);
  EXPECT_NE(s.text(25).find("F1 команды"), std::string::npos);
}

TEST(DemoRemarks, TheListShowsNoRemarksFiles) {
  TempDir tmp;
  Scenario s;
  int par[7] = {};
  ASSERT_FALSE(s.run([&] { wrrd(numb, text, met, 0, 0, 0, 0, 22, 0, par, 0, buf_t); }));
  for (std::size_t j = 0; j < kDemoNames.size(); ++j)
    EXPECT_NE(s.text(2 + static_cast<int>(j), 1, 15).find(kDemoNames[j]), std::string::npos) << s.text(2 + static_cast<int>(j));
  EXPECT_EQ(s.text(2 + static_cast<int>(kDemoNames.size()), 1, 26).find_first_not_of(' '), std::string::npos)
      << s.text(2 + static_cast<int>(kDemoNames.size()));
}

// A demonstration of the current directory takes its remarks from there
// only: without its own remarks file it opens without a page, even where a
// built-in one of the same name has remarks.
TEST(DemoRemarks, ADemonstrationWithoutRemarksOpensWithoutAPage) {
  TempDir tmp;
  write_file("JDPORT", read_file(beside_tests("JDPORT")));
  Scenario s;
  s.enter();  // the current directory's come first
  int par[7] = {};
  int imax = -99;
  ASSERT_TRUE(s.run([&] { imax = wrrd(numb, text, met, 0, 0, 0, 0, 22, 0, par, 0, buf_t); }));
  EXPECT_GT(imax, 0);
  EXPECT_TRUE(program_remarks.empty());
}

// The printout of a demonstration starts with its remarks, as a listing's
// remark lines, after the title block; another program opened after it
// prints none.
TEST(DemoRemarks, PrintedAtTheHeadOfTheListing) {
  TempDir tmp;
  Scenario s;
  int par[7] = {};
  const int imax = open_demo(s, "MASKA", par);
  ASSERT_GT(imax, 0);
  s.hb.type("\r60\rT\rS\rab", HeadlessBackend::kNeverVisible);
  EXPECT_TRUE(s.run([&] { wr_rd(numb, text, met, imax, 0, K_F5, 10, par[2], par[3], 0); }));
  const Bytes bytes = read_file(console::kPrinterFile);
  const std::string printed(bytes.begin(), bytes.end());
  const std::string head = "\r\n\r\n\r\n\r\n; Маски: байт A7 (1010 0111) проходит через три маски.\r\n";
  const std::size_t at = printed.find(head);
  ASSERT_NE(at, std::string::npos) << printed;
  const std::size_t first_row = printed.find(" START  0000");
  ASSERT_NE(first_row, std::string::npos);
  EXPECT_NE(printed.rfind("; Результат: F6, F4 (окно ОЗУ), адрес 8F00.\r\n\r\n", first_row), std::string::npos) << printed;
  EXPECT_LT(at, first_row);

  write_file("ZJP", read_file(beside_tests("JDMASKA")));
  s.enter();
  ASSERT_TRUE(s.run([&] { wrrd(numb, text, met, 0, 0, 0, 0, 11, 0, par, 0, buf_t); }));
  EXPECT_TRUE(program_remarks.empty());
}
