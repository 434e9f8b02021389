// The listing view: one line's columns, the window redraw and its results,
// and the one-line scrolls of the listing window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DATA.h"
#include "cp866.h"
#include "scenario.h"

namespace {

int par[7];

// A program of n lines from address 0x0800, line j holding NOP with code j.
void fill(int n) {
  for (int j = 0; j < n; ++j) numb[j] = {0, static_cast<uint16_t>(0x800 + j), static_cast<uint16_t>(192 << 8 | (j & 0xFF)), 0};
}

TEST(PrintPoke, ColumnsOfALine) {
  Scenario s;
  std::strcpy(met[1].vmetka, "LOOP1");
  std::strcpy(::text[1].comm, "  word");
  numb[4] = {1, 0x000A, 2 << 8 | 0x78, 1};  // MOV A,B
  window(1, 1, 80, 25);
  textattr(30);
  clrscr();
  print_poke(numb, ::text, met, 4, 9, 30, 0xB800);
  EXPECT_EQ(s.text(9, 1, 7), "LOOP1  ");
  EXPECT_EQ(s.ch(6, 9), 0);  // the bytes after the label's end are NUL cells
  EXPECT_EQ(s.text(9, 10, 13), "000a");
  EXPECT_EQ(s.text(9, 18, 19), "78");
  EXPECT_EQ(s.text(9, 26, 32), "MOV A,B");
  EXPECT_EQ(s.text(9, 33, 34), "  ");
  EXPECT_EQ(s.text(9, 35, 38), "word");
  for (int x : {1, 10, 18, 26, 38}) EXPECT_EQ(s.attr(x, 9), 30);
}

TEST(PrintPoke, WhatEachKindOfLineShows) {
  struct Case {
    uint16_t address;
    uint16_t mcod;
    const char* address_text;
    const char* code_text;
    const char* mnemonic;  // columns 26..35
  };
  const Case cases[] = {
      {0x9000, 0x0005, "9000", "05", "          "},  // row 0: no mnemonic although the byte is not 0
      {0x8000, 245 << 8 | 0x41, "8000", "41", "DAN       "},
      {0x0801, 246 << 8 | 0x05, "0801", "05", "  DATA    "},
      {0x0803, 248 << 8 | 0x00, "0803", "00", "  Мл.байт:"},
      {0xFFFF, 249 << 8 | 0x08, "ffff", "08", "  Ст.байт "},
  };
  for (const Case& c : cases) {
    Scenario s;
    window(1, 1, 80, 25);
    textattr(30);
    clrscr();
    numb[0] = {0, c.address, c.mcod, 0};
    print_poke(numb, ::text, met, 0, 5, 30, 0xB800);
    EXPECT_EQ(s.text(5, 10, 13), c.address_text);
    EXPECT_EQ(s.text(5, 18, 19), c.code_text);
    EXPECT_EQ(s.text(5, 26, 35), c.mnemonic);
    EXPECT_EQ(s.text(5, 1, 9), "         ");  // no label
  }
}

TEST(PrintPoke, DrawsWhateverTheCurrentWindowAndLeavesOtherCells) {
  Scenario s;
  window(1, 1, 80, 25);
  textattr(0x47);
  clrscr();
  window(50, 20, 60, 21);
  numb[0] = {0, 0x1234, 192 << 8, 0};
  print_poke(numb, ::text, met, 0, 3, 30, 0xB800);
  EXPECT_EQ(s.text(3, 10, 13), "1234");
  EXPECT_EQ(s.attr(8, 3), 0x47);   // columns 8-9 are not written
  EXPECT_EQ(s.attr(15, 3), 0x47);  // nor 14-17
}

TEST(Print1, WindowsResultsAndParSlot) {
  struct Case {
    int lines;  // imax + 1
    int i, y;
    int first_row_line;  // line shown on row 2, -1 for none
    int last_row;        // result
    int last_line;       // par[0]
  };
  const Case cases[] = {
      {101, 40, 24, 18, 24, 40},  // lines 18..40 on rows 2..24
      {101, 5, 10, 0, 24, 22},    // cannot start before line 0
      {11, 0, 2, 0, 12, 10},      // the program ends on row 12
      {0, 0, 2, -1, 1, -1},       // empty program
      {101, 30, 1, 30, 24, 52},   // y = 1 starts at line i
  };
  for (const Case& c : cases) {
    Scenario s;
    fill(c.lines);
    par[0] = 99;
    int r = print1(numb, ::text, met, c.i, c.lines - 1, c.y, 30, 0xB800, par);
    EXPECT_EQ(r, c.last_row) << c.i << "/" << c.y;
    EXPECT_EQ(par[0], c.last_line);
    if (c.first_row_line >= 0) {
      char expect[12];
      std::snprintf(expect, sizeof expect, "%04x", 0x800 + c.first_row_line);
      EXPECT_EQ(s.text(2, 10, 13), expect);
    } else {
      EXPECT_EQ(s.text(2), std::string(80, ' '));
    }
    // Rows past the last line are blue and empty.
    if (c.last_row < 24) {
      EXPECT_EQ(s.text(c.last_row + 1), std::string(80, ' '));
      EXPECT_EQ(s.attr(40, 24) >> 4, 1);
    }
  }
}

TEST(Print1, LineFiveOnRowSeven) {
  Scenario s;
  fill(50);
  print1(numb, ::text, met, 5, 49, 10, 30, 0xB800, par);
  EXPECT_EQ(s.text(2, 10, 13), "0800");
  EXPECT_EQ(s.text(7, 10, 13), "0805");
}

TEST(Print1, ClearsOnlyTheListingWindow) {
  Scenario s;
  window(1, 1, 80, 25);
  textattr(14);
  clrscr();
  cputs("header");
  fill(3);
  print1(numb, ::text, met, 0, 2, 2, 30, 0xB800, par);
  EXPECT_EQ(s.text(1, 1, 6), "header");
  EXPECT_EQ(s.attr(1, 1), 14);
  EXPECT_EQ(s.attr(1, 25), 14);
  EXPECT_EQ(s.attr(1, 2), 30);
}

TEST(Scroll, MovUpAndMovDwShiftTheListingWindowOnly) {
  Scenario s;
  window(1, 1, 80, 25);
  textattr(14);
  clrscr();
  cputs("header");
  fill(23);
  print1(numb, ::text, met, 0, 22, 2, 30, 0xB800, par);
  mov_up();
  EXPECT_EQ(s.text(2, 10, 13), "0801");
  EXPECT_EQ(s.text(23, 10, 13), "0816");
  EXPECT_EQ(s.text(24), std::string(80, ' '));
  EXPECT_EQ(s.text(1, 1, 6), "header");
  mov_dw();
  mov_dw();
  EXPECT_EQ(s.text(2), std::string(80, ' '));
  EXPECT_EQ(s.text(3), std::string(80, ' '));
  EXPECT_EQ(s.text(4, 10, 13), "0801");
  EXPECT_EQ(s.text(24, 10, 13), "0815");
  EXPECT_EQ(s.attr(5, 2) >> 4, 1);
}

}  // namespace
