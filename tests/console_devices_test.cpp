// The headless backend's script and records, the kbhit fast path, the
// scenario helper, formatted console input and the printer file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conio.h"
#include "cp866.h"
#include "headless.h"
#include "files_support.h"
#include "printer.h"
#include "scenario.h"

namespace {

using console::HeadlessBackend;
using console::ScriptEnd;
using console::Tone;

// ---- headless script ----------------------------------------------------------------

TEST(Headless, ScriptGivesBytesThenEnds) {
  Scenario s;
  // The letters go into the script as code page 866 bytes, so "aд" is two keys (97 and 164). An
  // extended key is two more, a 0 and then its scan code; with Enter's 13 that makes the five keys
  // counted below.
  s.type("aд").ext(console::scan::F1).enter();
  EXPECT_EQ(s.hb.keys_left(), 5u);
  std::vector<int> got;
  for (int k = 0; k < 5; ++k) got.push_back(getch());
  EXPECT_EQ(got, (std::vector<int>{'a', 164, 0, console::scan::F1, 13}));
  EXPECT_THROW(getch(), ScriptEnd);
  // The limit counts polls that find nothing: ten return 0 and the eleventh throws, so a loop
  // waiting on kbhit cannot hang a test.
  s.hb.idle_poll_limit = 10;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(kbhit(), 0);
  EXPECT_THROW(kbhit(), ScriptEnd);
}

TEST(Headless, HiddenKeysWaitForPollsButGetchTakesThemAtOnce) {
  Scenario s;
  // The second argument is how many polls miss the key before it shows: three zeros here, then a
  // 1, and one zero for the arrow.
  s.hb.byte('x', 3);
  s.hb.ext(console::scan::Up, 1);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(kbhit(), 1);  // the scan code half is there at once
  EXPECT_EQ(getch(), console::scan::Up);

  s.hb.byte('n', HeadlessBackend::kNeverVisible);
  s.hb.idle_poll_limit = 100;
  int seen = 0;
  EXPECT_THROW(
      for (;;) seen += kbhit(), ScriptEnd);  // a run waiting for a key that never shows ends too
  EXPECT_EQ(seen, 0);
  // The ScriptEnd thrown by polling did not use up the hidden key; getch still takes it.
  EXPECT_EQ(getch(), 'n');
}

TEST(Headless, TonesAndWaitsAreRecorded) {
  Scenario s;
  sound(1000);
  delay(50);
  nosound();
  delay(20);
  // No delay follows this tone before the next one replaces it, so it lasts no time and leaves no
  // record.
  sound(440);
  sound(1000);
  delay(70);
  EXPECT_EQ(s.tones(), (std::vector<Tone>{{1000, 50}, {0, 20}, {1000, 70}}));
  EXPECT_TRUE(s.beeped(50));
  EXPECT_TRUE(s.beeped(70));
  // The 20 ms wait is on record, but with frequency 0: silence is not a beep.
  EXPECT_FALSE(s.beeped(20));
  s.clear_tones();
  EXPECT_TRUE(s.tones().empty());
}

TEST(Headless, DefaultBackendIsSilentAndNeverWaits) {
  console::set_backend(nullptr);
  EXPECT_THROW(getch(), ScriptEnd);
  sound(1000);
  delay(100000);  // takes no time
  nosound();
}

// A backend that counts how often kbhit really asks it.
class CountingBackend : public HeadlessBackend {
 public:
  int kbhit_interval() const override { return 5; }
  bool key_waiting(const console::Frame& f) override {
    ++asked;
    return HeadlessBackend::key_waiting(f);
  }
  int asked = 0;
};

TEST(Kbhit, FastPathAsksTheBackendOnlyEveryInterval) {
  CountingBackend b;
  console::set_backend(&b);
  // With an interval of 5 the backend is asked on calls 1, 6, 11 and 16.
  for (int k = 0; k < 20; ++k) kbhit();
  EXPECT_EQ(b.asked, 4);  // the first call, then every fifth
  b.byte('k');
  int polls = 0;
  while (!kbhit()) ++polls;
  EXPECT_LE(polls, 5);
  EXPECT_EQ(kbhit(), 1);  // still waiting: seen at once, not after another interval
  // The backend is a local object, so it must be detached before it goes out of scope, or the
  // console would keep a pointer to a dead object.
  console::set_backend(nullptr);
}

// ---- the scenario helper ---------------------------------------------------------------

TEST(ScenarioHelper, StartsCleanAndReadsTheScreenBack) {
  {
    Scenario dirty;
    numb[5].number = 0x1234;
    text[3].comm[0] = 'x';
    buf_t[0] = 'y';
    textattr(0x1E);
    cputs("junk");
    dirty.key('q');
  }
  // The globals, the screen and the script changed through the first scenario must not show
  // through in this one.
  Scenario s;
  EXPECT_EQ(numb[5].number, 0);
  EXPECT_EQ(text[3].comm[0], 0);
  EXPECT_EQ(buf_t[0], 0);
  EXPECT_TRUE(s.hb.script_empty());
  EXPECT_EQ(s.ch(1, 1), 0);
  EXPECT_EQ(s.text(1, 1, 4), "    ");  // NUL cells read as blanks

  gotoxy(3, 2);
  textattr(0x4E);
  cputs("р═ё"_cp);
  // text takes the row first and then the first and last column, while ch, attr and gotoxy take
  // the column first: row 2, columns 3 to 5 here, and (4, 2) is the middle character.
  EXPECT_EQ(s.text(2, 3, 5), "р═ё");
  EXPECT_EQ(s.attr(4, 2), 0x4E);
  EXPECT_EQ(s.ch(4, 2), 0xCD);
  EXPECT_EQ(s.cursor_x(), 6);
  EXPECT_EQ(s.cursor_y(), 2);

  s.type("ab");
  int got = 0;
  // run returns false when the script ends inside the body and true when the body returns by
  // itself. The getch that throws assigns nothing, so got keeps the last key.
  EXPECT_FALSE(s.run([&] {
    for (;;) got = getch();
  }));
  EXPECT_EQ(got, 'b');
  EXPECT_TRUE(s.run([] {}));
}

// ---- formatted console input -----------------------------------------------------------

TEST(FormattedInput, ParsesAsScanfWould) {
  struct Hex {
    const char* line;
    int width;
    bool ok;
    int value;
  };
  // Width 4 cuts "12345" to 0x1234 and width 0 sets no limit. A line without a leading hex digit
  // fails and leaves the variable at its -7.
  for (const Hex& c : std::vector<Hex>{{"1A2b", 4, true, 0x1A2B}, {"  ff", 4, true, 0xFF}, {"12345", 4, true, 0x1234},
                                       {"0800x", 4, true, 0x800}, {"g1", 4, false, -7}, {"", 4, false, -7},
                                       {"   ", 4, false, -7}, {"fffff", 0, true, 0xFFFFF}}) {
    int v = -7;
    EXPECT_EQ(console::parse_hex(c.line, c.width, v), c.ok) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
  struct Dec {
    const char* line;
    int width;
    bool ok;
    int value;
  };
  // The sign counts towards the width, so "-1234" in 4 characters gives -123; a number too large
  // for an int stops at the largest one.
  for (const Dec& c : std::vector<Dec>{{"-12", 4, true, -12}, {"+7", 0, true, 7}, {"12345", 4, true, 1234},
                                       {"-1234", 4, true, -123}, {"123456", 0, true, 123456}, {" 42x", 0, true, 42},
                                       {"-", 0, false, -7}, {"x1", 0, false, -7}, {"99999999999", 0, true, 2147483647}}) {
    int v = -7;
    EXPECT_EQ(console::parse_dec(c.line, c.width, v), c.ok) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
  struct Real {
    const char* line;
    bool ok;
    float value;
  };
  // An exponent mark without digits is left out, so "1e" is 1, but an exponent with no digits
  // before it is no number.
  for (const Real& c : std::vector<Real>{{"3.5", true, 3.5f}, {"-.5e1", true, -5.0f}, {"1e", true, 1.0f},
                                         {"  2.25abc", true, 2.25f}, {"7", true, 7.0f}, {"1.5E-1", true, 0.15f},
                                         {".", false, -7.0f}, {"e5", false, -7.0f}, {"", false, -7.0f}}) {
    float v = -7.0f;
    EXPECT_EQ(console::parse_float(c.line, v), c.ok) << c.line;
    EXPECT_FLOAT_EQ(v, c.value) << c.line;
  }
}

TEST(FormattedInput, EchoesAtTheCursorWithBackspaceAndIgnoresExtendedKeys) {
  Scenario s;
  gotoxy(10, 5);
  textattr(0x7E);
  // The second Backspace removes the 2; the arrow and Esc add nothing and do not end the input.
  // What remains is 1a3f in columns 10 to 13, with the cursor at 14.
  s.key(8).type("12").key(8).type("a").ext(console::scan::Left).key(27).type("3f").enter();
  int v = -1;
  ASSERT_TRUE(s.run([&] { EXPECT_TRUE(scan_hex(4, v)); }));
  EXPECT_EQ(v, 0x1A3F);
  EXPECT_EQ(s.text(5, 9, 14), " 1a3f ");
  EXPECT_EQ(s.ch(9, 5), 0);  // Backspace on an empty line stays put
  EXPECT_EQ(s.attr(11, 5), 0x7E);
  EXPECT_EQ(s.cursor_x(), 14);
  EXPECT_EQ(s.cursor_y(), 5);
}

TEST(FormattedInput, StopsAtTheWindowsRightEdge) {
  Scenario s;
  window(20, 3, 24, 3);
  // Column 3 of the window is screen column 22. The minus and the 9 take 22 and 23, and column 24,
  // the window's last, stays free.
  gotoxy(3, 1);
  s.type("-98765").enter().type("2.5").enter();
  int v = 0;
  float f = 0;
  ASSERT_TRUE(s.run([&] {
    EXPECT_TRUE(scan_dec(0, v));
    gotoxy(1, 1);
    EXPECT_TRUE(scan_float(f));
  }));
  EXPECT_EQ(v, -9);  // only "-9" fitted before the last column
  EXPECT_FLOAT_EQ(f, 2.5f);
  // 2.5 covers columns 20 to 22, and the 9 in column 23 is left from the first input.
  EXPECT_EQ(s.text(3, 20, 24), "2.59 ");  // the second line was typed over the first
  EXPECT_EQ(s.ch(25, 3), 0);
}

// ---- printer -----------------------------------------------------------------------------

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test processes running at the same time out of each
    // other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("t8080_prn_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The old directory is restored first, so that the one being removed is no longer the current
    // one.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static std::string file() {
    std::ifstream in(console::kPrinterFile, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir_, old_;
};

TEST_F(PrinterTest, WritesUtf8WithCrLfAndAppends) {
  EXPECT_EQ(console::printer_init(), 0x90);
  EXPECT_FALSE(std::filesystem::exists(console::kPrinterFile));  // asking does not create it
  {
    console::Printer prn;
    ASSERT_TRUE(prn.open());
    EXPECT_TRUE(prn.write("Печать\n"_cp));
    // The 13 counts the characters given: 6 for the padded name, 2 blanks, 4 digits and the
    // newline. The carriage return added in the file is not counted.
    EXPECT_EQ(prn.printf("%6s  %04x\n", "START", 0x100), 13);
  }
  console::Printer prn;
  ASSERT_TRUE(prn.open());
  // The length is explicit because the text holds a NUL, which would end a plain string early. The
  // file gets nothing for the NUL, while the form feed passes through.
  prn.write(std::string_view("\xB3\0\f", 3));
  prn.close();
  EXPECT_FALSE(prn.is_open());
  EXPECT_FALSE(prn.write("x"));
  EXPECT_EQ(file(), "Печать\r\n START  0100\r\n│\f");
  EXPECT_EQ(console::printer_status(), console::kPrinterReady);
}

TEST_F(PrinterTest, AFileSizeLimitFailsTheWrite) {
  // Declared before the printer, the limit is destroyed after it, so it still holds while the
  // printer goes away.
  const filetest::FileSizeLimit limit(100);
  console::Printer prn;
  ASSERT_TRUE(prn.open());
  EXPECT_FALSE(prn.write(std::string(300, 'x')));
  EXPECT_EQ(prn.printf("%300s", "y"), -1);
}

TEST_F(PrinterTest, UnwritableDeviceReportsNotReady) {
  std::filesystem::create_directory(console::kPrinterFile);  // a directory cannot be printed to, even by root
  const int status = console::printer_status();
  // Both bits are tested together: not ready means that selected is off or out of paper is on.
  EXPECT_NE(status & (console::kPrinterSelected | console::kPrinterOutOfPaper), console::kPrinterSelected);
  console::Printer prn;
  EXPECT_FALSE(prn.open());
}

}  // namespace
