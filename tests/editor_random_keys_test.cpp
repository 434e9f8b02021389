// A long pseudo-random key sequence through the editor: whatever the keys,
// the store keeps its invariants and nothing is written outside the screen's
// frame. Keys that would leave the editor for another dialog (F1-F8, the
// scan codes that stand for save and open) are left out, so every run ends
// by running out of keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "scenario.h"

namespace {

namespace sc = console::scan;

constexpr const char* kWords[] = {"mvi a", "jmp", "in ", "out", "nop", "lxi hl", "call", "mov a,b", "dan",
                                  "  DATA", "sta", "cd", "c3", "3e", "ff", "00", "cb", "loop", "x1"};

// An extended key's scan code that the editor handles itself.
bool editor_scan(int scan) {
  int s7 = scan & 0x7F;
  return !(s7 >= sc::F1 && s7 <= sc::F8) && s7 != 69 && s7 != 70;
}

void random_script(Scenario& s, uint32_t stream, int count) {
  std::mt19937 rng(stream);
  auto pick = [&](uint32_t n) { return static_cast<int>(rng() % n); };
  constexpr int kNavigation[] = {sc::Up, sc::Down, sc::Left, sc::Right, sc::PgUp, sc::PgDn};
  constexpr int kAlt[] = {sc::AltN, sc::AltK, sc::AltC, sc::AltP, sc::AltW, sc::AltR, sc::AltH, sc::AltQ, sc::AltZ};
  for (int n = 0; n < count;) {
    int kind = pick(100);
    if (kind < 30) {  // hexadecimal digits and letters
      s.key("0123456789abcdefABCDEFghxyz"[pick(27)]);
      ++n;
    } else if (kind < 40) {
      std::string w = kWords[pick(std::size(kWords))];
      s.type(w);
      n += static_cast<int>(w.size());
    } else if (kind < 55) {
      s.key(13);
      ++n;
    } else if (kind < 75) {
      s.ext(kNavigation[pick(std::size(kNavigation))]);
      ++n;
    } else if (kind < 80) {
      s.ext(kAlt[pick(std::size(kAlt))]);
      ++n;
    } else if (kind < 84) {
      s.key(27);
      ++n;
    } else if (kind < 87) {
      s.key(8);
      ++n;
    } else if (kind < 90) {
      s.key(1 + pick(31));  // control codes
      ++n;
    } else if (kind < 94) {
      s.key(0x80 + pick(0x80));  // Cyrillic, pseudographics
      ++n;
    } else if (kind < 97) {
      s.key(' ');
      ++n;
    } else {
      int scan = pick(256);
      if (scan == 0 || !editor_scan(scan)) continue;  // F9, F10 and every other code pass
      s.ext(scan);
      ++n;
    }
  }
}

void check_invariants(const Scenario& s) {
  const EditorState& e = editor_state();
  ASSERT_GE(e.imax, -1);
  ASSERT_LE(e.imax, maxi);
  ASSERT_GE(e.i, 0);
  ASSERT_LE(e.i, e.imax + 1);
  ASSERT_GE(e.y, 2);
  ASSERT_LE(e.y, 24);
  ASSERT_GE(e.cn, 0);
  ASSERT_LT(e.cn, kComments);
  ASSERT_GE(e.mn, 0);
  ASSERT_LT(e.mn, kLabels);
  ASSERT_GE(e.nbn, 0);
  ASSERT_LE(e.nbn, 2);

  for (int k = 0; k <= e.imax; ++k) {
    const number& line = numb[k];
    if (k > 0) {
      ASSERT_EQ(line.number, static_cast<uint16_t>(numb[k - 1].number + 1)) << "line " << k;
    }
    ASSERT_LE(line.mcod >> 8, 249) << "line " << k;
    ASSERT_GE(line.metka, 0) << "line " << k;
    ASSERT_LE(line.metka, e.mn) << "line " << k;
    ASSERT_GE(line.ncomment, 0) << "line " << k;
    ASSERT_LE(line.ncomment, e.cn) << "line " << k;
    if (line.metka > 0 && met[line.metka].vmetka[0] != '\0') {
      // A pasted block may repeat a label; the assembly pass reports that.
      ASSERT_EQ(met[line.metka].nmet, line.number) << "line " << k;
    }
  }
  for (int c = 1; c <= e.cn; ++c) ASSERT_EQ(::text[c].comm[24], '\0');
  for (int m = 0; m <= e.mn; ++m) ASSERT_EQ(met[m].vmetka[6], '\0');
  ASSERT_EQ(met[0].vmetka[0], '\0');

  // The frame around the listing window is never written over.
  const std::string header = "  метка  адpес   код     мнемокод/комментаpий     F8 выполнить";
  const std::string key_line = "F1 команды F2 вставить F3 удалить F4 ассемблеp F5 печать F6 меню F7 выход";
  EXPECT_EQ(s.text(1).substr(0, header.size()), header);
  EXPECT_EQ(s.text(25).substr(0, key_line.size()), key_line);
  EXPECT_EQ(s.attr(1, 1), 14);
  EXPECT_EQ(s.attr(80, 25), 14);
}

class RandomKeys : public testing::TestWithParam<uint32_t> {};

TEST_P(RandomKeys, StoreInvariantsHold) {
  TempDir dir;  // the block keys write and read zzzz
  Scenario s;
  s.f(1).type("0800").enter();
  random_script(s, GetParam(), 50000);
  EXPECT_FALSE(s.run()) << "the editor ended before its keys ran out";
  EXPECT_TRUE(s.hb.script_empty());
  check_invariants(s);
  EXPECT_GT(editor_state().imax, 50);  // the keys went deep enough to mean something
}

INSTANTIATE_TEST_SUITE_P(Streams, RandomKeys, testing::Values(8080u, 1975u, 4242u));

}  // namespace
