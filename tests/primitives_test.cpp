// The line input, the screen read-back routines, the table lookup that
// prints, the beep and the store's clearing routines, on the headless
// backend.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "DATA.h"
#include "cp866.h"
#include "scenario.h"

namespace {

namespace sc = console::scan;

// A key of a script: an ordinary byte, or an extended key as Ext(scan).
constexpr int Ext(int scan) { return 0x100 | scan; }

// Bit 0x100, which Ext sets, lies above the range of an ordinary byte, so one int list can mix
// both kinds of key: Ext(sc::Left) goes out through s.ext with the mark stripped, 13 goes out
// through s.key unchanged.
void script(Scenario& s, const std::vector<int>& keys) {
  for (int k : keys) {
    if (k & 0x100) s.ext(k & 0xFF);
    else s.key(k);
  }
}

// Puts a field of `a` cells at columns 10.. of row 5 in attribute 126 and
// starts vvod as the editor does: the cursor at window column k (1 for k = 0).
int run_vvod(Scenario& s, int k, int a) {
  // Stays -100 if the script runs out before vvod returns, since run then ends without the
  // assignment. No row of kVvodCases expects -100, so a script that is too short fails its test.
  int result = -100;
  s.run([&] {
    // The whole screen is cleared in attribute 30 before the window narrows to the field. The
    // second clrscr then paints just those a cells with 126.
    window(1, 1, 80, 25);
    textattr(30);
    clrscr();
    window(10, 5, 10 + a - 1, 5);
    textattr(126);
    clrscr();
    // gotoxy counts from 1 inside the window, so k = 8 puts the cursor on screen column 17, while
    // k = 0 and k = 1 both start at column 10.
    gotoxy(k == 0 ? 1 : k, 1);
    result = vvod(k, a, buf);
  });
  return result;
}

// Lengths of the 1000 Hz tones in the order they sounded; tones of another pitch are passed over.
std::vector<int> beeps(const Scenario& s) {
  std::vector<int> ms;
  for (const auto& t : s.tones())
    if (t.hz == 1000) ms.push_back(t.ms);
  return ms;
}

std::string rtrim(std::string v) {
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// One call of vvod: k and a are its first two arguments, keys the script queued beforehand, result
// its return value, beeps the tone lengths in order. The name becomes the test's name.
struct VvodCase {
  const char* name;
  int k, a;
  std::vector<int> keys;
  int result;
  const char* shown;  // the field's cells after the call, trailing blanks dropped
  std::vector<int> beeps;
};

// In the overflow row a to e fill five of the six cells, then f, g and h land in turn on the
// sixth: h is what remains, with one 20 ms beep for each of the three. Keys that leave the field
// are told apart by the result, such as 301 to 304 for the arrows and 310 for F1.
const VvodCase kVvodCases[] = {
    {"hex field completes on its last digit", 0, 2, {'3', 'E'}, 0, "3E", {20}},
    {"hex field ignores a non-digit, Enter early", 0, 2, {'Z', '3', 13}, 13, "3", {}},
    {"hex field ignores Alt+H", 0, 4, {Ext(sc::AltH), '1', '2', 'a', 'F'}, 0, "12aF", {20}},
    {"hex Backspace blanks the cell, position kept", 0, 4, {'1', 8, '2', 13}, 13, "12", {}},
    {"hex Backspace in the last cell keeps the field", 0, 2, {'1', 8, 13}, 13, "1", {}},
    {"text Enter with nothing typed", 0, 31, {13}, 305, "", {}},
    {"text Enter after a character", 0, 31, {'a', 13}, 0, "a", {}},
    {"text overflow replaces the last cell", 0, 6, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 13}, 0, "abcdeh",
     {20, 20, 20}},
    {"text Backspace takes back a character", 0, 31, {'a', 'b', 8, 'c', 13}, 0, "ac", {50}},
    {"text Alt+H types a Latin p", 0, 31, {Ext(sc::AltH), 13}, 0, "p", {}},
    {"text control code shows as its glyph", 0, 31, {'a', 10, 'b', 13}, 0, "a◙b", {}},
    {"Esc", 0, 31, {'a', 27}, 27, "a", {}},
    {"F1", 0, 31, {Ext(sc::F1)}, 310, "", {}},
    {"F10", 0, 2, {Ext(sc::F10)}, 319, "", {}},
    {"PgDn", 0, 31, {Ext(sc::PgDn)}, 306, "", {}},
    {"PgUp", 0, 31, {Ext(sc::PgUp)}, 307, "", {}},
    {"Up", 0, 31, {Ext(sc::Up)}, 303, "", {}},
    {"Down", 0, 2, {Ext(sc::Down)}, 304, "", {}},
    {"Alt+W gives its scan code", 0, 31, {Ext(sc::AltW)}, 17, "", {}},
    {"Alt+N gives its scan code", 0, 31, {Ext(sc::AltN)}, 49, "", {}},
    {"Home gives its scan code", 0, 31, {Ext(sc::Home)}, 71, "", {}},
    {"text Left at position 0", 0, 31, {Ext(sc::Left)}, 302, "", {}},
    {"hex Left at position 0, no beep", 0, 2, {Ext(sc::Left)}, 302, "", {}},
    {"text from k = 8: the first Left moves, the second leaves", 8, 31, {Ext(sc::Left), Ext(sc::Left)}, 302, "",
     {}},
    {"hex field started inside: Left before the start beeps", 2, 4, {Ext(sc::Left), Ext(sc::Left)}, 302, "", {50}},
    {"Right past the end of a hex field", 0, 2, {Ext(sc::Right), Ext(sc::Right)}, 301, "", {}},
    {"Right moves without typing", 0, 31, {'a', Ext(sc::Right), 'b', 13}, 0, "a b", {}},
};

class VvodTable : public testing::TestWithParam<VvodCase> {};

TEST_P(VvodTable, ResultEchoAndBeeps) {
  const VvodCase& c = GetParam();
  Scenario s;
  // The keys must be queued before run_vvod, because run stops as soon as the script is exhausted.
  script(s, c.keys);
  EXPECT_EQ(run_vvod(s, c.k, c.a), c.result);
  EXPECT_EQ(rtrim(s.text(5, 10, 10 + c.a - 1)), c.shown);
  EXPECT_EQ(beeps(s), c.beeps);
}

// gtest accepts only letters, digits and underscores in a test name, so "Alt+W gives" becomes
// "Alt_W_gives". Two rows whose names differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Keys, VvodTable, testing::ValuesIn(kVvodCases), [](const testing::TestParamInfo<VvodCase>& param_info) {
  std::string n;
  for (const char* p = param_info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(Vvod, StoresDigitsInBufAndTextInBufT) {
  Scenario s;
  // No Enter is needed: a two-cell hex field returns by itself on its second digit.
  s.type("3e");
  run_vvod(s, 0, 2);
  EXPECT_EQ(std::string(buf, 2), "3e");

  Scenario t;
  t.type("mov").enter();
  // The text field's result is read from buf_t, although run_vvod passes buf in both cases.
  run_vvod(t, 0, 31);
  EXPECT_STREQ(buf_t, "mov");
}

TEST(Vvod, EchoKeepsTheFieldsAttribute) {
  Scenario s;
  s.type("ab").enter();
  s.run([] {
    window(1, 1, 80, 25);
    textattr(126);
    clrscr();
    textattr(7);  // the current attribute must not reach the cells
    gotoxy(10, 5);
    vvod(0, 31, buf);
  });
  EXPECT_EQ(s.attr(10, 5), 126);
  EXPECT_EQ(s.attr(11, 5), 126);
  EXPECT_EQ(s.ch(11, 5), 'b');
}

TEST(Vvod, LeftFromAnInnerStartReachesTheCellBefore) {
  Scenario s;
  // The start is window column 8, screen column 17. Left moves to column 16, where x lands, and
  // Enter then returns 0 because something was typed.
  s.ext(sc::Left).key('x').enter();
  int r = run_vvod(s, 8, 31);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s.ch(10 + 6, 5), 'x');  // window column 7: one before the start column 8
}

// ---- read_t, read_text ----

void put_cells(int x, int y, const std::string& cp866) {
  // A cell is two bytes and a row 80 cells, so x = 5, y = 3 starts at offset 2 * (160 + 4) = 328.
  // The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the attribute
  // in the high byte.
  for (std::size_t j = 0; j < cp866.size(); ++j)
    poke(0xB800, 2 * (80 * (y - 1) + (x - 1 + static_cast<int>(j))), static_cast<uint16_t>(0x1E00 | (unsigned char)cp866[j]));
}

struct ReadTCase {
  const char* cells;
  int a;
  int value;
};
class ReadT : public testing::TestWithParam<ReadTCase> {};
TEST_P(ReadT, Value) {
  Scenario s;
  put_cells(5, 3, GetParam().cells);
  EXPECT_EQ(read_t(0, GetParam().a, 5, 3), GetParam().value);
}
// A blank in either cell gives -1, whereas "0G" gives 0, so a caller can tell an unfilled field
// from a bad digit.
INSTANTIATE_TEST_SUITE_P(Cells, ReadT,
                         testing::Values(ReadTCase{"1F", 2, 0x1F}, ReadTCase{"0 ", 2, -1}, ReadTCase{"0G", 2, 0},
                                         ReadTCase{"ff", 2, 0xFF}, ReadTCase{"0800", 4, 0x800},
                                         ReadTCase{" 8", 2, -1}, ReadTCase{"aB", 2, 0xAB}));

// Blanks around a character are kept, yet a field of blanks alone reads as an empty string, even
// when it is only five cells wide.
TEST(ReadText, TextRule) {
  struct Case {
    std::string cells;
    int a;
    std::string expect;
  };
  const std::string cyr_a = "\xA0";  // а: a blank once bit 7 is cleared
  const Case cases[] = {
      {std::string(24, ' '), 24, ""},
      {"MOV A,B" + std::string(17, ' '), 24, "MOV A,B" + std::string(17, ' ')},
      {"  x  ", 5, "  x  "},
      {cyr_a + cyr_a + "   ", 5, ""},
      // 31 cells: the 25th blank in a row stops the read before it is stored.
      {"X" + std::string(30, ' '), 31, "X" + std::string(24, ' ')},
  };
  for (const Case& c : cases) {
    Scenario s;
    put_cells(20, 7, c.cells);
    read_text(c.a, 20, 7);
    EXPECT_EQ(std::string(buf_t), c.expect) << "cells [" << c.cells << "]";
  }
}

TEST(ReadText, LabelRule) {
  struct Case {
    std::string cells;
    std::string expect;
  };
  // The last literal is split after \x80 because C and D are hex digits and would otherwise be
  // taken into the escape.
  const Case cases[] = {
      {"LOOP 1", "LOOP1"},
      {" A B  ", "AB"},
      {"\x8C\x85\x92   ", "\x0C\x05\x12"},  // МЕТ with bit 7 cleared
      {"B\x80" "CD  ", "B"},              // А (0x80) becomes NUL and ends the label
  };
  for (const Case& c : cases) {
    Scenario s;
    put_cells(1, 4, c.cells);
    std::memset(buf_t, 'z', sizeof buf_t);  // read_text clears the buffer first
    read_text(6, 1, 4);
    EXPECT_EQ(std::string(buf_t), c.expect);
  }
}

// ---- data ----

TEST(Data, LookupsAndWhatTheyPrint) {
  struct Case {
    const char* text;
    int a, b;
    int row;
    const char* printed;
  };
  // With b = 0 the text is looked up and the opcode printed in hex; with b = 1 the number in a is
  // looked up and the mnemonic printed. A row of -2 means the mnemonic at the returned index is
  // compared instead of the index.
  const Case cases[] = {
      {"jmp      ", 0, 0, 243, "c3"},
      {"mvi a", 0, 0, -2, "3e"},      // row checked through the table below
      {"mvi a", 1, 0, -2, ""},        // a != 0: the opcode is not printed
      {"xyz", 0, 0, 245, ""},         // no mnemonic: the DAN row, nothing printed
      {"", 0xC3, 1, 243, "JMP"},
      {"", 0xCB, 1, -1, ""},
      {"", 0x00, 1, 0, ""},
      {"", -1, 1, -1, ""},
  };
  for (const Case& c : cases) {
    Scenario s;
    int r = -100;
    s.run([&] {
      window(1, 1, 80, 25);
      textattr(30);
      clrscr();
      gotoxy(30, 8);
      r = data(c.text, c.a, c.b);
    });
    if (c.row != -2) {
      EXPECT_EQ(r, c.row) << c.text << " " << c.a;
    } else {
      EXPECT_EQ(std::string(mcod[r]), "MVI A");
    }
    EXPECT_EQ(rtrim(s.text(8, 30, 40)), c.printed) << c.text << " " << c.a;
  }
}

// ---- beep, buffers, store ----

TEST(Primitives, SounDIsA1000HzToneOfTheGivenLength) {
  Scenario s;
  soun_d(70);
  // ASSERT rather than EXPECT, so that an empty list ends the test before tones()[0] is read.
  ASSERT_EQ(s.tones().size(), 1u);
  EXPECT_EQ(s.tones()[0], (console::Tone{1000, 70}));
}

TEST(Primitives, ClearZeroes32Bytes) {
  // Eight bytes more than clear covers: b[32] still holding x shows that it stops after 32.
  char b[40];
  std::memset(b, 'x', sizeof b);
  clear(b);
  for (int j = 0; j < 32; ++j) EXPECT_EQ(b[j], 0);
  EXPECT_EQ(b[32], 'x');
}

TEST(Store, ClrStClearsLinesOnlyAndCleanOneRecord) {
  Scenario s;
  // mcod packs the table row above the code byte: 0x0278 is row 2 with code 0x78.
  numb[0] = {3, 0x800, 0x0278, 2};
  numb[8190] = {1, 0xFFFF, 0x1234, 1};
  std::strcpy(::text[2].comm, "  keep");
  std::strcpy(met[3].vmetka, "LOOP");
  clr_st(numb, ::text, met);
  for (int j : {0, 8190}) {
    EXPECT_EQ(numb[j].metka, 0);
    EXPECT_EQ(numb[j].number, 0);
    EXPECT_EQ(numb[j].mcod, 0);
    EXPECT_EQ(numb[j].ncomment, 0);
  }
  EXPECT_STREQ(::text[2].comm, "  keep");
  EXPECT_STREQ(met[3].vmetka, "LOOP");

  // clean(3, 6) blanks just the name: the address in the same entry and the name in the next must
  // survive.
  met[3].nmet = 0x900;
  std::strcpy(met[4].vmetka, "NEXT");
  EXPECT_EQ(clean(3, 6), 0);
  EXPECT_STREQ(met[3].vmetka, "");
  EXPECT_EQ(met[3].nmet, 0x900);
  EXPECT_STREQ(met[4].vmetka, "NEXT");
  clean(2, 0);
  // The length is given explicitly because a string built from a bare pointer would end at the
  // first NUL and prove only one byte cleared.
  EXPECT_EQ(std::string(::text[2].comm, 25), std::string(25, '\0'));
  clean(kLabels, 6);     // out of range: nothing happens
  clean(kComments, 1);
}

}  // namespace
