// The program's entry: the start screen, its keys and beeps, the saved
// field images, and the editor frame it hands over with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "scenario.h"

namespace {



const std::string kHeader = "  метка  адpес   код     мнемокод/комментаpий     F8 выполнить";
const std::string kStartLine = "F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы";
const std::string kKeyLine = "F1 команды F2 вставить F3 удалить F4 ассемблеp F5 печать F6 меню F7 выход";

int count_beeps(const Scenario& s, int ms) {
  int n = 0;
  for (const auto& t : s.tones()) n += t == console::Tone{1000, ms};
  return n;
}

TEST(StartScreen, RowsColoursAndSavedFieldImages) {
  Scenario s;
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.text(1).substr(0, kHeader.size()), kHeader);
  EXPECT_EQ(s.text(25).substr(0, kStartLine.size()), kStartLine);
  for (int x : {1, 40, 80}) {
    EXPECT_EQ(s.attr(x, 1), 14);
    EXPECT_EQ(s.attr(x, 25), 14);
    EXPECT_EQ(s.attr(x, 2), 30);
    EXPECT_EQ(s.attr(x, 24), 30);
  }
  EXPECT_EQ(s.text(12), std::string(80, ' '));
  for (int c = 0; c < 31; ++c) {
    EXPECT_EQ(bufw3un[2 * c], ' ');
    EXPECT_EQ(static_cast<unsigned char>(bufw3un[2 * c + 1]), 127);
    EXPECT_EQ(bufw3d[2 * c], ' ');
    EXPECT_EQ(bufw3d[2 * c + 1], 30);
  }
}

TEST(StartScreen, EveryKeyBeepsAndOnlyTheChoicesLeave) {
  Scenario s;
  s.type("a").key(13).key(27).ext(console::scan::F5).ext(console::scan::Up).type(":");
  s.run();
  EXPECT_EQ(count_beeps(s, 50), 6);
  EXPECT_EQ(s.text(25).substr(0, kStartLine.size()), kStartLine);
}

// Each choice leaves with one beep. F1 and its plain twin ";" draw the
// editor frame and ask for the start address; so do F2 and "<" when there is
// no program file to open; F3 and "=" go to the demonstration programs.
TEST(StartScreen, Choices) {
  struct Case {
    const char* name;
    bool extended;
    int code;
    bool asks_address;
  };
  const Case cases[] = {
      {"F1", true, console::scan::F1, true},  {";", false, ';', true},
      {"F2", true, console::scan::F2, true},  {"<", false, '<', true},
      {"F3", true, console::scan::F3, false}, {"=", false, '=', false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Scenario s;
    if (c.extended) s.ext(c.code);
    else s.key(c.code);
    if (c.code == console::scan::F2 || c.code == '<') s.key(' ');  // "Нет файлов ZJ..." until a key
    s.run();
    EXPECT_EQ(count_beeps(s, 50), 1) << c.name;
    EXPECT_TRUE(s.hb.script_empty()) << c.name;
    EXPECT_NE(s.text(25).substr(0, kStartLine.size()), kStartLine) << c.name;
    if (c.asks_address) {
      EXPECT_EQ(s.text(25).substr(0, kKeyLine.size()), kKeyLine) << c.name;
      EXPECT_EQ(s.text(1).substr(0, kHeader.size()), kHeader) << c.name;
      const std::string prompt = "  Введите 4-х значный 16-тиpичный начальный адpес пpогpаммы ";
      EXPECT_EQ(s.text(2).substr(0, prompt.size()), prompt) << c.name;
      EXPECT_EQ(s.attr(10, 3), 126);
      EXPECT_EQ(s.attr(13, 3), 126);
      EXPECT_EQ(s.attr(15, 3), 30);
    }
  }
}

TEST(StartScreen, ClearsTheStoreButKeepsOldCommentsAndLabels) {
  Scenario s;
  numb[100] = {1, 0x1234, 0x0505, 1};
  std::strcpy(::text[1].comm, " old");
  std::strcpy(met[1].vmetka, "OLD");
  s.run();
  EXPECT_EQ(numb[100].mcod, 0);
  EXPECT_EQ(numb[100].number, 0);
  EXPECT_STREQ(::text[1].comm, " old");
  EXPECT_STREQ(met[1].vmetka, "OLD");
}

}  // namespace

namespace {

// F7 ends the program from the start screen; its plain twin "A" only beeps.
TEST(StartScreen, F7Leaves) {
  Scenario s;
  s.type("A").ext(console::scan::F7);
  EXPECT_TRUE(s.run());
  EXPECT_EQ(count_beeps(s, 50), 1);
  EXPECT_TRUE(s.hb.script_empty());
}

}  // namespace
