// The search: the dialog by address and by label with its messages, field
// cycling and closing keys, and the simulator's direct modes, on the headless
// backend with a store filled by each test.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FIND.h"
#include "scenario.h"

namespace {

namespace scan = console::scan;

constexpr int kActive = 0x0E;  // yellow on black
constexpr int kDan = 245;

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Find : public testing::Test {
 protected:
  Find() {
    program(0x0800, 0x51);  // 0800..0850
    label(16, "LOOP");
    paint_screen();
  }

  // Lines of data bytes at consecutive addresses from start.
  void program(unsigned start, int lines) {
    std::memset(numb, 0, sizeof numb);
    for (int j = 0; j < lines; ++j)
      numb[j] = {0, static_cast<uint16_t>((start + j) & 0xFFFF), static_cast<uint16_t>(kDan << 8 | (j & 0xFF)), 0};
    imax = lines - 1;
  }
  void label(int line, const char* name) {
    ++mn;
    met[mn].nmet = numb[line].number;
    std::strcpy(met[mn].vmetka, name);
    numb[line].metka = static_cast<int16_t>(mn);
  }
  // A distinct character and attribute in every cell, so any cell the search
  // leaves changed shows.
  static void paint_screen() {
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        poke(a_ozy, 2 * (80 * (y - 1) + (x - 1)), static_cast<uint16_t>(((x + 3 * y) % 120) << 8 | ('A' + (x * 7 + y) % 26)));
  }
  static std::vector<int> cells(int left, int top, int right, int bottom) {
    std::vector<int> out;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) out.push_back(read_cell(x, y).ch << 8 | read_cell(x, y).attr);
    return out;
  }
  static std::vector<int> dialog_area() { return cells(59, 5, 80, 12); }
  static std::vector<int> whole_screen() { return cells(1, 1, 80, 25); }

  // The editor's call; returns false in `closed` when the key script ran out first.
  int dialog(int i = 5, int y = 7) {
    int r = -999;
    closed = s.run([&] { r = find(322, numb, ::text, met, i, imax, 0, mn, par.data(), y, buf_t, 0, 0); });
    return r;
  }
  int direct(int z, int mode, int y = 9) {
    int r = -999;
    closed = s.run([&] { r = find(0, numb, ::text, met, 0, imax, 0, mn, par.data(), y, buf_t, z, mode); });
    return r;
  }
  Scenario& right(int times) {
    for (int k = 0; k < times; ++k) s.ext(scan::Right);
    return s;
  }

  Scenario s;
  int imax = -1;
  int mn = 0;
  std::array<int, 7> par{};
  bool closed = false;
};

// ---- the dialog ------------------------------------------------------------------

TEST_F(Find, DialogLayout) {
  dialog();
  ASSERT_FALSE(closed);
  EXPECT_EQ(s.text(5, 59, 80), "    Найти             ");
  EXPECT_EQ(s.text(6, 59, 80), " адpес   метку  выход ");
  for (int x = 59; x <= 80; ++x) {
    EXPECT_EQ(s.attr(x, 5), undir) << x;
    EXPECT_EQ(s.attr(x, 10), undir) << x;
  }
  for (int x = 60; x <= 64; ++x) EXPECT_EQ(s.attr(x, 7), kActive) << x;
  for (int x = 68; x <= 74; ++x) EXPECT_EQ(s.attr(x, 7), dir) << x;
  EXPECT_EQ(s.attr(78, 7), dir);
  EXPECT_EQ(s.attr(79, 7), dir);
  EXPECT_EQ(s.attr(80, 7), undir);
  EXPECT_EQ(s.attr(66, 7), undir);
  EXPECT_EQ(s.cursor_x(), 60);
  EXPECT_EQ(s.cursor_y(), 7);
}

TEST_F(Find, AddressInsideShowsTheListingFromItsLine) {
  const auto before = dialog_area();
  const auto right_of_panel = cells(58, 2, 58, 4);
  s.type("0810");
  dialog();
  ASSERT_FALSE(closed);  // still open, in the exit field
  EXPECT_EQ(s.text(2, 10, 13), "0810");
  EXPECT_EQ(s.text(2, 26, 28), "DAN");
  EXPECT_EQ(s.attr(10, 2), dir);
  EXPECT_EQ(s.text(24, 10, 13), "0826");
  EXPECT_EQ(s.attr(1, 13), dir);  // the panel is cleared in blue
  EXPECT_EQ(cells(58, 2, 58, 4), right_of_panel);
  EXPECT_EQ(s.attr(70, 8), dir);  // message line cleared
  EXPECT_EQ(s.cursor_x(), 78);
  EXPECT_EQ(s.cursor_y(), 7);

  paint_screen();
  s.type("0810").enter();
  EXPECT_EQ(dialog(), 16);
  EXPECT_TRUE(closed);
  EXPECT_EQ(par[3], 16);
  EXPECT_EQ(par[4], 2);
  EXPECT_EQ(dialog_area(), before);
  EXPECT_EQ(s.text(3, 10, 13), "0811");
}

TEST_F(Find, AddressOutsideTheProgram) {
  struct Case {
    const char* keys;
    bool enter;
    const char* message;
  };
  const Case cases[] = {
      {"0900", false, "Последний адpес 0850"},
      {"08", true, "Последний адpес 0850"},  // blank cells read as FFFF
      {"0700", false, "Пеpвый  адpес   0800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    paint_screen();
    s.type(c.keys);
    if (c.enter) s.enter();
    dialog();
    EXPECT_FALSE(closed);
    EXPECT_EQ(rtrim(s.text(8, 60, 80)), c.message);
    EXPECT_EQ(s.attr(60, 8), undir);
    EXPECT_EQ(s.attr(80, 8), undir);
  }
}

TEST_F(Find, AfterAMessageTheAddressFieldReadsAgain) {
  // "before the first" waits for no key: 0810 is the next entry
  s.type("0700").type("0810").enter();
  EXPECT_EQ(dialog(), 16);
  EXPECT_TRUE(closed);

  // "beyond the last" waits for a key: the 5 is eaten, not typed
  s.type("0900").type("5").type("0811").enter();
  EXPECT_EQ(dialog(), 17);
  EXPECT_TRUE(closed);
}

TEST_F(Find, ByLabel) {
  struct Case {
    const char* keys;
    int line;
  };
  const Case cases[] = {{"loop", 16}, {"LOOP", 16}, {"Loop", 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::memset(buf_t, 0, sizeof buf_t);
    right(4).type(c.keys).enter().enter();
    EXPECT_EQ(dialog(), c.line);
    EXPECT_TRUE(closed);
    EXPECT_EQ(par[4], 2);
    EXPECT_STREQ(buf_t, c.keys);
  }
}

TEST_F(Find, EmptyLabelLooksForAddressZero) {
  right(4).enter();
  dialog();
  EXPECT_EQ(rtrim(s.text(8, 60, 80)), "Пеpвый  адpес   0800");
}

TEST_F(Find, UnknownLabel) {
  right(4).type("zz").enter();
  dialog();
  ASSERT_FALSE(closed);
  EXPECT_EQ(s.text(8, 59, 75), "  Метки `zz`  нет");
  EXPECT_EQ(s.cursor_x(), 68);  // the label field again
  EXPECT_EQ(s.cursor_y(), 7);

  // The field is not cleared: the new text overwrites the old.
  right(4).type("zz").enter().type("LOOP").enter().enter();
  EXPECT_EQ(dialog(), 16);
}

TEST_F(Find, FieldCycling) {
  struct Case {
    const char* name;
    std::vector<int> scans;
    int active_left;
    std::function<void(Scenario&)> search = {};  // made before the keys
  };
  const int R = scan::Right, L = scan::Left;
  auto by_address = [](Scenario& s) { s.type("0810"); };
  auto by_label = [this](Scenario& s) { right(4).type("LOOP").enter(); };
  const std::vector<int> to_label(4, R), to_exit(6, R), to_address(2, R);
  auto cat = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  const Case cases[] = {
      {"right to label", to_label, 68},
      {"right to exit", cat({to_label, to_exit}), 78},
      {"right round", cat({to_label, to_exit, to_address}), 60},
      {"left to exit", {L}, 78},
      {"left to label", {L, L}, 68},
      {"left round", {L, L, L}, 60},
      {"after a search", {}, 78, by_address},
      {"left after a search", {L}, 68, by_address},
      {"right after a search", {R}, 60, by_address},
      {"after a label search", {}, 78, by_label},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.search) c.search(s);
    for (int k : c.scans) s.ext(k);
    dialog();
    ASSERT_FALSE(closed);
    EXPECT_EQ(s.cursor_x(), c.active_left);
    for (int left : {60, 68, 78}) EXPECT_EQ(s.attr(left, 7), left == c.active_left ? kActive : dir) << left;
    EXPECT_EQ(s.attr(80, 7), c.active_left == 78 ? kActive : undir);
  }
}

TEST_F(Find, ClosingKeys) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    int result, row;
  };
  const Case cases[] = {
      {"Esc in the address field", [this] { s.esc(); }, 5, 7},
      {"Esc after digits", [this] { s.type("08").esc(); }, 5, 7},
      {"Up", [this] { s.ext(scan::Up); }, 5, 7},
      {"F7", [this] { s.f(7); }, 5, 7},
      {"Esc in the label field", [this] { right(4).esc(); }, 5, 7},
      {"Enter in the exit field", [this] { right(10).enter(); }, 5, 7},
      {"two digits in the exit field", [this] { right(10).type("12"); }, 5, 7},
      {"Esc after a search", [this] { s.type("0810").esc(); }, 16, 2},
      {"a letter after a search stays", [this] { s.type("0810x").enter(); }, 16, 2},
      {"a failed search keeps the line", [this] { s.type("0810").ext(scan::Right).type("0900z").esc(); }, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paint_screen();
    const auto before = dialog_area();
    par = {};
    c.keys();
    EXPECT_EQ(dialog(), c.result);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(s.hb.script_empty());
    EXPECT_EQ(par[4], c.row);
    EXPECT_EQ(dialog_area(), before);
  }
}

TEST_F(Find, EmptyProgramFindsNothing) {
  imax = -1;
  s.type("0800").esc();
  EXPECT_EQ(dialog(), 5);
  EXPECT_TRUE(s.beeped(50));
  EXPECT_EQ(par[4], 7);
}

// ---- the direct modes ----------------------------------------------------------

TEST_F(Find, DirectModesInsideTheProgram) {
  const auto screen = whole_screen();
  EXPECT_EQ(direct(0x0810, 1), kDan << 8 | 16);
  EXPECT_EQ(par[1], 16);
  EXPECT_EQ(par[4], 9);
  EXPECT_EQ(whole_screen(), screen);

  par = {};
  EXPECT_EQ(direct(0x0850, 3), 80);
  EXPECT_EQ(par[0], 80);
  EXPECT_EQ(par[1], 80);
  EXPECT_EQ(par[4], 9);
  EXPECT_EQ(whole_screen(), screen);

  par = {};
  const auto area = dialog_area();
  EXPECT_EQ(direct(0x0800, 2), 0);
  EXPECT_EQ(par[3], 0);
  EXPECT_EQ(par[4], 2);
  EXPECT_EQ(s.text(2, 10, 13), "0800");
  EXPECT_EQ(s.text(24, 10, 13), "0816");
  EXPECT_EQ(dialog_area(), area);
}

TEST_F(Find, DirectModesOutsideTheProgram) {
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    paint_screen();
    const auto screen = whole_screen();

    // Before the first line: no key is awaited and nothing stays on screen.
    s.key('x');
    EXPECT_EQ(direct(0x07FF, mode), -1);
    EXPECT_EQ(s.hb.keys_left(), 1u);
    EXPECT_EQ(whole_screen(), screen);
    s.run([] { getch(); });

    // Beyond the last: the message on row 11 until a key (both bytes of an
    // extended one) is pressed.
    direct(0x0851, mode);
    EXPECT_FALSE(closed);
    EXPECT_EQ(rtrim(s.text(11, 60, 80)), "Последний адpес 0850");
    EXPECT_EQ(s.attr(60, 11), undir);
    paint_screen();
    s.f(1);
    EXPECT_EQ(direct(0x0851, mode), -1);
    EXPECT_TRUE(s.hb.script_empty());
    EXPECT_EQ(whole_screen(), screen);
  }
}

TEST_F(Find, DirectModesOnAnEmptyProgram) {
  imax = -1;
  const auto screen = whole_screen();
  s.key('x');
  for (int mode : {1, 2, 3}) EXPECT_EQ(direct(0x0800, mode), -1) << mode;
  EXPECT_EQ(s.hb.keys_left(), 1u);
  EXPECT_EQ(whole_screen(), screen);
}

// ---- locating by arithmetic against the first-match scan ------------------------

TEST_F(Find, ArithmeticAgreesWithTheScan) {
  struct Store {
    unsigned start;
    int lines;
  };
  // Ascending, wrapping past FFFF, the largest program wrapping and not.
  // Each address occurs once, so the first match is the line itself.
  for (const Store st : {Store{0x0800, 0x51}, Store{0xFFF0, 32}, Store{0xF000, kLines}, Store{0xD000, kLines},
                         Store{0xFFFF, 2}}) {
    SCOPED_TRACE(st.start);
    program(st.start, st.lines);
    for (int j = 0; j <= imax; ++j) {
      const unsigned v = numb[j].number;
      ASSERT_EQ(direct(static_cast<int>(v), 3), j) << std::hex << v;
    }
  }
}

TEST_F(Find, WrappedProgramMissesBetweenItsEnds) {
  program(0xFFF0, 32);  // FFF0..FFFF, 0000..000F
  direct(0x0010, 3);
  EXPECT_FALSE(closed);  // waiting for a key under the message
  EXPECT_EQ(rtrim(s.text(11, 60, 80)), "Последний адpес 000f");

  paint_screen();
  s.type("0003").enter();
  EXPECT_EQ(dialog(), 19);
}

TEST_F(Find, IrregularStores) {
  // A gap: the line is found by the scan, never by indexing past imax.
  program(0x0800, 3);
  numb[2].number = 0x0900;
  EXPECT_EQ(direct(0x0900, 3), 2);
  s.key('x');
  EXPECT_EQ(direct(0x08FF, 3), -1);

  // A repeated address is found at its first line.
  program(0xFFFE, 4);
  numb[3].number = 0xFFFF;
  EXPECT_EQ(direct(0xFFFF, 3), 1);

  // An imax past the array stops at the last slot.
  program(0x0000, kLines);
  imax = kLines + 100;
  EXPECT_EQ(direct(kLines - 1, 3), kLines - 1);
  EXPECT_EQ(direct(kLines - 1, 1), numb[kLines - 1].mcod);
}

}  // namespace
