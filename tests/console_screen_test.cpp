// The screen model through the conio calls: windows, output with wrap and
// scroll, clearing, lines, saved rectangles, poke, attributes, clipping;
// and code page 866 as the screen shows it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "conio.h"
#include "cp866.h"
#include "headless.h"

namespace {

constexpr int a_seg = 0xB800;  // ignored by poke, given as the callers give it

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::reset_screen();
    console::set_backend(&hb);
  }
  void TearDown() override { console::set_backend(nullptr); }

  // Row y, columns x1..x2, as the cp866 bytes read back ('.' for a NUL cell).
  static std::string row(int y, int x1, int x2) {
    std::string s;
    for (int x = x1; x <= x2; ++x) {
      const int c = read_cell(x, y).ch;
      s += c == 0 ? '.' : static_cast<char>(c);
    }
    return s;
  }
  static int attr(int x, int y) { return read_cell(x, y).attr; }
  static std::pair<int, int> cursor() { return {console::frame().cursor_x, console::frame().cursor_y}; }

  console::HeadlessBackend hb;
};

TEST_F(ScreenTest, OutputWrapsAndScrollsInsideTheWindow) {
  window(3, 2, 6, 4);  // 4 columns x 3 rows
  textattr(0x1E);
  clrscr();
  cputs("abcdefghijklmno");
  EXPECT_EQ(row(2, 2, 7), ".efgh.");
  EXPECT_EQ(row(3, 2, 7), ".ijkl.");
  EXPECT_EQ(row(4, 2, 7), ".mno .");
  EXPECT_EQ(row(1, 1, 8), "........");
  EXPECT_EQ(row(5, 1, 8), "........");
  EXPECT_EQ(attr(6, 4), 0x1E);  // the line scrolled in has the current attribute
  EXPECT_EQ(wherex(), 4);
  EXPECT_EQ(wherey(), 3);
  EXPECT_EQ(cursor(), std::make_pair(6, 4));
}

TEST_F(ScreenTest, ControlBytesMoveTheCursorAndEveryOtherByteIsAGlyph) {
  struct Case {
    std::string out;
    std::string row1, row2;  // columns 1..5 of the window's rows
    int x, y;
  };
  const std::vector<Case> cases = {
      {"ab\rc", "cb...", ".....", 2, 1},
      {"ab\nc", "ab...", "..c..", 4, 2},  // LF keeps the column
      {"ab\bc", "ac...", ".....", 3, 1},
      {"\bab", "ab...", ".....", 3, 1},   // BS stops at the first column
      {"a\ab", "ab...", ".....", 3, 1},   // BEL is silent
      {std::string("\x01\xDB\xFF\x1B", 4), "\x01\xDB\xFF\x1B.", ".....", 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    console::reset_screen();
    window(11, 6, 20, 7);
    cputs(c.out.c_str());
    EXPECT_EQ(row(6, 11, 15), c.row1);
    EXPECT_EQ(row(7, 11, 15), c.row2);
    EXPECT_EQ(wherex(), c.x);
    EXPECT_EQ(wherey(), c.y);
  }
  EXPECT_TRUE(hb.tones.empty());
}

TEST_F(ScreenTest, LineFeedOnTheBottomRowScrollsAndNulIsWritten) {
  window(1, 1, 4, 2);
  textattr(0x47);
  cputs("ab\nc\n");
  EXPECT_EQ(row(1, 1, 4), "..c.");  // "c" moved up a row, "ab" went off the window
  EXPECT_EQ(row(2, 1, 4), "    ");
  EXPECT_EQ(wherex(), 4);  // the cursor kept its column
  EXPECT_EQ(wherey(), 2);
  putch(0);  // the window's last cell: written, then the window scrolls at once
  EXPECT_EQ(read_cell(4, 1).ch, 0);
  EXPECT_EQ(read_cell(4, 1).attr, 0x47);
  EXPECT_EQ(row(1, 1, 3), "   ");
  EXPECT_EQ(cprintf("%s=%d", "x", 42), 4);
}

TEST_F(ScreenTest, ClearScreenAndClearToEndOfLineStayInTheWindow) {
  textattr(0x70);
  cputs("outside");
  window(5, 3, 9, 4);
  textattr(0x1F);
  clrscr();
  EXPECT_EQ(row(3, 4, 10), ".     .");
  EXPECT_EQ(attr(5, 3), 0x1F);
  EXPECT_EQ(attr(4, 3), 0);
  EXPECT_EQ(row(1, 1, 7), "outside");
  cputs("abcde");  // fills row 1 of the window, the cursor wraps to row 2
  cputs("fghi");
  gotoxy(2, 2);
  textattr(0x2A);
  clreol();
  EXPECT_EQ(row(4, 5, 10), "f    .");
  EXPECT_EQ(attr(6, 4), 0x2A);
  EXPECT_EQ(attr(10, 4), 0);
  EXPECT_EQ(wherex(), 2);  // clreol leaves the cursor
}

TEST_F(ScreenTest, InsertAndDeleteLineShiftOnlyTheWindowBelowTheCursor) {
  for (int y = 1; y <= 5; ++y) {
    gotoxy(1, y);
    cprintf("%d%d%d%d%d%d", y, y, y, y, y, y);
  }
  window(2, 2, 5, 5);
  gotoxy(3, 2);  // absolute row 3
  textattr(0x30);
  insline();
  EXPECT_EQ(row(2, 1, 6), "222222");
  EXPECT_EQ(row(3, 1, 6), "3    3");
  EXPECT_EQ(row(4, 1, 6), "433334");
  EXPECT_EQ(row(5, 1, 6), "544445");  // row 5's own text fell off the window
  EXPECT_EQ(attr(3, 3), 0x30);
  delline();
  delline();
  EXPECT_EQ(row(2, 1, 6), "222222");
  EXPECT_EQ(row(3, 1, 6), "344443");
  EXPECT_EQ(row(4, 1, 6), "4    4");
  EXPECT_EQ(row(5, 1, 6), "5    5");
  EXPECT_EQ(row(1, 1, 6), "111111");
  EXPECT_EQ(wherey(), 2);
}

TEST_F(ScreenTest, SavedRectangleRestoresExactly) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) poke(a_seg, 2 * (80 * (y - 1) + (x - 1)), static_cast<uint16_t>((x + y) << 8 | (x * y & 0xFF)));
  std::array<uint8_t, 4000> whole{};
  ASSERT_EQ(gettext(1, 1, 80, 25, whole.data()), 1);
  EXPECT_EQ(whole[2 * (80 * 2 + 4)], 5 * 3);   // cell (5, 3): character
  EXPECT_EQ(whole[2 * (80 * 2 + 4) + 1], 8);   // and attribute

  std::array<uint8_t, 2 * 3 * 2> box{};
  ASSERT_EQ(gettext(10, 20, 12, 21, box.data()), 1);
  textattr(0x07);
  clrscr();
  ASSERT_EQ(puttext(10, 20, 12, 21, box.data()), 1);
  std::array<uint8_t, 4000> after{};
  gettext(1, 1, 80, 25, after.data());
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const int i = 2 * (80 * (y - 1) + (x - 1));
      const bool inside = x >= 10 && x <= 12 && y >= 20 && y <= 21;
      ASSERT_EQ(after[i], inside ? whole[i] : ' ') << x << "," << y;
      ASSERT_EQ(after[i + 1], inside ? whole[i + 1] : 7) << x << "," << y;
    }
}

TEST_F(ScreenTest, RectanglesPartlyOffScreenKeepTheBufferLayout) {
  poke(a_seg, 2 * 79, 0x1E41);  // cell (80, 1)
  // Columns 79..82 of rows 0..1: only (79,1) and (80,1) exist.
  std::array<uint8_t, 16> buf{};
  buf.fill(0xEE);
  ASSERT_EQ(gettext(79, 0, 82, 1, buf.data()), 1);
  const std::array<uint8_t, 16> expected = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                            0x00, 0x00, 0x41, 0x1E, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(buf, expected);
  std::array<uint8_t, 16> src{};
  src.fill(0x5A);
  ASSERT_EQ(puttext(79, 0, 82, 1, src.data()), 1);  // must not write past row 1 or column 80
  EXPECT_EQ(read_cell(80, 1).ch, 0x5A);
  EXPECT_EQ(read_cell(1, 2).ch, 0);
  EXPECT_EQ(gettext(5, 5, 4, 5, buf.data()), 0);  // inverted rectangle: refused
  EXPECT_EQ(puttext(-100000, -100000, -99990, -99990, src.data()), 1);
}

TEST_F(ScreenTest, PlainOutputKeepsTheCellsAttributes) {
  poke(a_seg, 0, 0x1E00);
  poke(a_seg, 2, 0x7E00);
  poke(a_seg, 4, 0x8F00);
  window(1, 1, 2, 2);
  textattr(0x07);
  plain_puts("xyz");
  EXPECT_EQ(row(1, 1, 3), "xy.");  // wrapped at the window edge
  EXPECT_EQ(attr(1, 1), 0x1E);
  EXPECT_EQ(attr(2, 1), 0x7E);
  EXPECT_EQ(read_cell(1, 2).ch, 'z');
  EXPECT_EQ(attr(1, 2), 0);
  EXPECT_EQ(attr(3, 1), 0x8F);
  gotoxy(2, 2);
  plain_printf("%c", 'q');  // the bottom-right cell: the window scrolls with the current attribute
  EXPECT_EQ(row(1, 1, 2), "zq");
  EXPECT_EQ(attr(1, 2), 0x07);
}

TEST_F(ScreenTest, PokeOffsetsAddressRowAndColumn) {
  struct Case {
    int row, col;
  };
  for (const Case c : {Case{0, 0}, Case{0, 79}, Case{1, 0}, Case{12, 40}, Case{24, 79}}) {
    poke(a_seg, 2 * (80 * c.row + c.col), 0x4E00 | 'A');
    EXPECT_EQ(read_cell(c.col + 1, c.row + 1).ch, 'A');
    EXPECT_EQ(read_cell(c.col + 1, c.row + 1).attr, 0x4E);
  }
  std::array<uint8_t, 4000> before{}, after{};
  gettext(1, 1, 80, 25, before.data());
  for (int off : {-2, -1, 3999, 4000, 1 << 20}) poke(a_seg, off, 0xFFFF);
  gettext(1, 1, 80, 25, after.data());
  EXPECT_EQ(before, after);
  poke(a_seg, 1, 0x2342);  // an odd offset: attribute of cell 1, character of cell 2
  EXPECT_EQ(read_cell(1, 1).attr, 0x42);
  EXPECT_EQ(read_cell(2, 1).ch, 0x23);
}

TEST_F(ScreenTest, ForegroundAndBackgroundSetTheirBits) {
  struct Case {
    int start;
    bool background;
    int value;
    int expected;
  };
  const std::vector<Case> cases = {
      {0x8F, true, 14, 0xEF},   // background 14 keeps 6 (brown); blink and foreground stay
      {0x07, true, 1, 0x17},
      {0x71, true, 0x100, 0x01},
      {0x17, false, 14, 0x1E},
      {0x17, false, 128 + 15, 0x9F},  // 128 sets blink
      {0x9F, false, 4, 0x14},         // no 128: blink off
  };
  for (const Case& c : cases) {
    textattr(c.start);
    if (c.background) {
      textbackground(c.value);
    } else {
      textcolor(c.value);
    }
    EXPECT_EQ(gettextattr(), c.expected) << c.start << " " << c.value;
  }
}

TEST_F(ScreenTest, CoordinatesOutsideAreClippedOrIgnored) {
  window(0, -5, 200, 30);  // clipped to the screen
  gotoxy(80, 25);
  EXPECT_EQ(cursor(), std::make_pair(80, 25));
  window(10, 5, 20, 8);
  window(30, 5, 20, 8);  // empty: ignored
  window(1, 26, 80, 30);  // wholly below the screen: ignored
  gotoxy(11, 1);          // the last column of the 11 x 4 window
  EXPECT_EQ(cursor(), std::make_pair(20, 5));
  for (auto [x, y] : {std::pair{0, 1}, {12, 1}, {1, 5}, {1, 0}, {-1, -1}}) {
    gotoxy(x, y);
    EXPECT_EQ(cursor(), std::make_pair(20, 5)) << x << "," << y;
  }
  EXPECT_EQ(read_cell(0, 1).ch, 0);
  EXPECT_EQ(read_cell(81, 1).attr, 0);
  EXPECT_EQ(read_cell(1, 26).ch, 0);
  _setcursortype(_NOCURSOR);
  EXPECT_EQ(console::frame().cursor_shape, _NOCURSOR);
  window(80, 25, 80, 25);  // a one-cell window takes any amount of output
  cputs("a long text in a one-cell window\n\r\b");
  EXPECT_EQ(read_cell(80, 25).ch, ' ');
  EXPECT_EQ(read_cell(79, 25).ch, 0);
}

// ---- code page 866 -----------------------------------------------------------------

TEST(Cp866, EveryCodeRoundTripsThroughUnicode) {
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(console::unicode_to_cp866(console::kCp866[c]), c == 0 ? ' ' : c) << c;
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  bool ok = false;
  EXPECT_EQ(console::utf8_to_cp866(console::cp866_to_utf8(all), &ok), all);
  EXPECT_TRUE(ok);
}

TEST(Cp866, NulShowsBlankAndUnmappedTextIsFlagged) {
  EXPECT_EQ(console::cp866_to_utf8(std::string_view("a\0b", 3)), "a b");
  EXPECT_EQ(console::cp866_to_utf8("\xA4\xAD\xE0\xB0\xDB\xFC"), "днр░█№");
  bool ok = true;
  EXPECT_EQ(console::utf8_to_cp866("д€", &ok), "\xA4?");
  EXPECT_FALSE(ok);
  EXPECT_STREQ("метка"_cp, "\xAC\xA5\xE2\xAA\xA0");
}

}  // namespace
