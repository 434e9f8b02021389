// The register editor on the headless backend: its moves between fields,
// what each field stores, and its use from the simulator's menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WORK.h"
#include "WREGISTR.h"
#include "scenario.h"

namespace {

namespace scan = console::scan;

enum Field { A, B, C, D, E, H, L, SP, FZ, FM, FC, FAC, FP, END };
const char* const kNames[] = {"A", "B", "C", "D", "E", "H", "L", "SP", "Z", "M", "flag C", "AC", "P", "end"};

struct Cell {
  int x, y;
};
// The first cell of each field on the register panel.
constexpr Cell kFirstCell[] = {{60, 4}, {61, 6}, {64, 6}, {67, 6}, {70, 6}, {73, 6}, {76, 6},
                               {67, 8}, {66, 4}, {69, 4}, {72, 4}, {75, 4}, {78, 4}};

constexpr int kExt = 256;  // key lists: 256 + scan code for an extended key

// Keys that reach a field from A without changing any value.
std::vector<int> route(Field f) {
  const int down = kExt + scan::Down, up = kExt + scan::Up, pgup = kExt + scan::PgUp;
  const int left = kExt + scan::Left, right = kExt + scan::Right;
  if (f == A) return {};
  if (f == SP) return {up};
  if (f >= FZ) {
    std::vector<int> keys = {left};  // A's first digit, Left: flag Z
    for (int k = FZ; k < f; ++k) keys.push_back(right);
    return keys;
  }
  std::vector<int> keys = {down};  // A, Down: B; then PgUp goes on to the next register
  for (int k = B; k < f; ++k) keys.push_back(pgup);
  return keys;
}

struct Editor {
  int ron[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0xA5};
  int pris[6] = {0, 1, 0, 1, 0, 0};
  int sp = 0x2080;
  int result = -1;
  bool returned = false;
};

// Draws the panel, then runs the editor on the keys.
Editor edit(Scenario& s, const std::vector<int>& keys) {
  Editor e;
  registr(e.sp, e.ron, e.pris);
  textattr(dir);
  for (int k : keys) {
    if (k >= kExt) s.ext(k - kExt);
    else s.key(k);
  }
  e.returned = s.run([&] { e.result = wregistr(e.sp, e.ron, e.pris); });
  return e;
}

// The field shown blinking bright white, END when none is.
Field editing(const Scenario& s) {
  int found = END;
  for (int f = A; f < END; ++f) {
    const int attr = s.attr(kFirstCell[f].x, kFirstCell[f].y);
    if ((attr & 0x8F) == 0x8F) {
      EXPECT_EQ(found, END) << "two fields blink";
      found = f;
    }
  }
  return static_cast<Field>(found);
}

Field after(const std::vector<int>& keys, Field from) {
  Scenario s;
  std::vector<int> all = route(from);
  all.insert(all.end(), keys.begin(), keys.end());
  Editor e = edit(s, all);
  const Field now = editing(s);
  if (e.returned) {
    EXPECT_EQ(now, END) << "a field still blinks after the end";
    return END;
  }
  return now;
}

TEST(RegisterEditor, MovesOfTheValueFields) {
  // The ending of a field's input, each as keys typed in the field.
  const std::vector<std::vector<int>> endings = {
      {'0', '0'},                                      // 0: full (SP takes four digits)
      {kExt + scan::Right, kExt + scan::Right},        // 301: Right past the last digit
      {kExt + scan::Down},                             // 304
      {kExt + scan::Left},                             // 302: Left at the first digit
      {kExt + scan::Up},                               // 303
      {13},                                            // Enter
      {27},                                            // Esc
      {kExt + scan::PgUp},                             // any other code
      {kExt + scan::F5},
  };
  struct Row {
    Field field;
    Field next[9];  // by ending, in the order above
  };
  const Row table[] = {
      {A, {B, FZ, B, FZ, SP, END, END, FZ, FZ}},
      {B, {C, C, SP, A, A, END, END, C, C}},
      {C, {D, D, SP, B, A, END, END, D, D}},
      {D, {E, E, SP, C, A, END, END, E, E}},
      {E, {H, H, SP, D, A, END, END, H, H}},
      {H, {L, L, SP, E, A, END, END, L, L}},
      {L, {SP, SP, SP, H, A, END, END, SP, SP}},
      {SP, {A, A, A, L, L, END, END, END, END}},
  };
  for (const Row& row : table) {
    for (std::size_t k = 0; k < endings.size(); ++k) {
      std::vector<int> keys = endings[k];
      if (row.field == SP && k <= 1) keys.insert(keys.end(), keys.begin(), keys.end());  // four digits
      SCOPED_TRACE(std::string(kNames[row.field]) + ", ending " + std::to_string(k));
      EXPECT_EQ(kNames[after(keys, row.field)], std::string(kNames[row.next[k]]));
    }
  }
}

TEST(RegisterEditor, MovesOfTheFlagFields) {
  const std::vector<std::vector<int>> keys = {
      {'0'}, {'1'}, {13}, {27}, {kExt + scan::Right}, {kExt + scan::Left}, {kExt + scan::Up},
      {kExt + scan::Down}, {'x'}, {kExt + scan::F5},
  };
  struct Row {
    Field field;
    Field next[10];  // by key, in the order above; the same field: refused
  };
  const Row table[] = {
      {FZ, {FM, FM, END, END, FM, A, SP, B, FZ, FZ}},
      {FM, {FC, FC, END, END, FC, FZ, SP, B, FM, FM}},
      {FC, {FAC, FAC, END, END, FAC, FM, SP, B, FC, FC}},
      {FAC, {FP, FP, END, END, FP, FC, SP, B, FAC, FAC}},
      {FP, {B, B, END, END, B, FAC, SP, B, FP, FP}},
  };
  for (const Row& row : table) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      SCOPED_TRACE(std::string(kNames[row.field]) + ", key " + std::to_string(k));
      EXPECT_EQ(kNames[after(keys[k], row.field)], std::string(kNames[row.next[k]]));
    }
  }
}

TEST(RegisterEditor, WhatTheFieldsStore) {
  const int bs = 8, down = kExt + scan::Down, up = kExt + scan::Up, right = kExt + scan::Right;
  const int pgup = kExt + scan::PgUp;
  struct Case {
    const char* name;
    std::vector<int> keys;
    int reg;        // register index, or -1 for the result (SP)
    int value;
    bool returned;
  };
  const Case cases[] = {
      {"two digits in A", {'c', '3'}, R_A, 0xC3, false},
      {"one digit and Down keeps the second", {down, '7', down}, R_B, 0x72, false},
      {"Esc in D after one digit", {down, pgup, pgup, '9', 27}, R_D, 0x96, true},
      {"Esc in D leaves SP", {down, pgup, pgup, '9', 27}, -1, 0x2080, true},
      {"four digits in SP, Enter in A", {up, '1', '2', '3', '4', 13}, -1, 0x1234, true},
      {"PgUp in SP returns what the field shows", {up, '5', pgup}, -1, 0x5080, true},
      {"a blank cell keeps the register", {down, bs, down}, R_B, 0x12, false},
      {"a blank cell keeps SP", {up, right, bs, 13}, -1, 0x2080, true},
      {"a blank cell after a digit", {down, '7', bs, down}, R_B, 0x12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    Editor e = edit(s, c.keys);
    EXPECT_EQ(e.returned, c.returned);
    EXPECT_EQ(c.reg < 0 ? e.result : e.ron[c.reg], c.value);
  }
}

TEST(RegisterEditor, Flags) {
  const int left = kExt + scan::Left, right = kExt + scan::Right;
  struct Case {
    const char* name;
    std::vector<int> keys;
    int flag;
    int value;
    Field now;
  };
  const Case cases[] = {
      {"1 on C sets it, AC next", {left, right, right, '1'}, F_C, 1, FAC},
      {"0 on M clears it, C next", {left, right, '0'}, F_M, 0, FC},
      {"1 on P sets it, B next", {left, right, right, right, right, '1'}, F_P, 1, B},
      {"x on Z is refused", {left, 'x'}, F_Z, 0, FZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    Editor e = edit(s, c.keys);
    EXPECT_FALSE(e.returned);
    EXPECT_EQ(e.pris[c.flag], c.value);
    EXPECT_EQ(editing(s), c.now);
    EXPECT_EQ(s.beeped(200), c.now == FZ);
  }
}

// The field being edited blinks bright white over the value it holds; a
// field left is yellow again, showing what it stored.
TEST(RegisterEditor, Colours) {
  Scenario s;
  edit(s, {'4', '2'});
  EXPECT_EQ(s.text(4, 60, 61), "42");
  EXPECT_EQ(s.attr(60, 4) & 0x8F, 14);
  EXPECT_EQ(s.text(6, 61, 62), "12");
  EXPECT_EQ(s.attr(61, 6) & 0x8F, 0x8F);
  EXPECT_EQ(s.cursor_x(), 61);
  EXPECT_EQ(s.cursor_y(), 6);
}

// F6, F7 in the simulator: the edited A is on the panel and the next step
// uses it.
TEST(RegisterEditor, FromTheSimulatorMenu) {
  Scenario s;
  numb[0] = {0, 0x0800, 0x47, 0};  // MOV B,A
  numb[1] = {0, 0x0801, 0x76, 0};  // HLT
  s.key(' ').type("0800").type("2000").type("20ff");
  s.f(6).f(7).type("5a").esc();  // A = 5a, then Esc in B ends the editor
  s.f(2).f(7);
  int par[7] = {};
  ASSERT_TRUE(s.run([&] { work(numb, text, met, 0, 0, 1, 0, 317, 2, par, 0); }));
  EXPECT_EQ(sim_state().ron[R_A], 0x5A);
  EXPECT_EQ(sim_state().ron[R_B], 0x5A);
  EXPECT_EQ(s.text(6, 61, 62), "5a");
  EXPECT_EQ(s.attr(60, 4), dir);  // the panel drawn again
  EXPECT_EQ(s.attr(61, 6), dir);
}

}  // namespace
