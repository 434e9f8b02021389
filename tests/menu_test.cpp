// The help menu, the two command menus and the help pages on the headless
// backend, with small fixture files in a fresh current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MENU_ME.h"
#include "MENU_MEW.h"
#include "cp866.h"
#include "scenario.h"

namespace fs = std::filesystem;
namespace scan = console::scan;

namespace {

// SetUp writes each of these names, so a test that needs a file to be missing removes it itself. A
// routine that opens a name not listed here would meet its missing-file path in every test.
constexpr std::array<const char*, 11> kFiles = {
    "MENU.TXT", "MOV.TXT",     "MAT.TXT",   "LOG.TXT",    "PER.TXT",  "DOP.TXT",
    "SHMENU.TXT", "SHMENUW.TXT", "CPRAV.TXT", "CPRAVW.TXT", "BLOK.TXT"};

// Binary mode keeps CR LF pairs and lone CRs exactly as given, which the page tests depend on. The
// unnamed stream is closed at the end of the statement, so the bytes are on disk before a routine
// opens the file.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A menu file of as many lines as its area clears: "<name> line k"; the
// entries (lines 4-10) keep characters 5-7 free for the marker.
std::string menu_text(const std::string& name) {
  std::string s;
  const int lines = name == "SHMENUW" ? 11 : 10;
  for (int k = 1; k <= lines; ++k)
    s += (k >= 4 && k <= 10 ? "E" + std::to_string(k) + "     " : std::string{}) + name +
         " line " + std::to_string(k) + "\r\n";
  return s;
}

// Puts a different character and attribute into every cell, so that any
// cell a routine fails to restore shows.
void fill_screen() {
  // The pattern is fixed, so a second call gives the same screen and an earlier snapshot stays
  // comparable. Characters run from '!' to 'z' and are never a space, so blanks found later were
  // written by a routine. Attributes stay within 1-127. Several tests rely on particular cells not
  // having background 7, so check those when changing the formulas.
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      auto ch = static_cast<uint16_t>('!' + (x + 3 * y) % 90);
      auto attr = static_cast<uint16_t>((x * 7 + y * 13) % 127 + 1);
      // A cell is one 16-bit word with the attribute in the high byte. Column 47 of row 16 is x =
      // 46, y = 15: offset 2 * 1246, character 33 + 91 % 90 = 34, attribute 517 % 127 + 1 = 10.
      poke(a_ozy, 2 * (80 * y + x), static_cast<uint16_t>(attr << 8 | ch));
    }
}

std::vector<uint16_t> snapshot() {
  std::vector<uint16_t> cells;
  // Goes row by row with 1-based coordinates, so cell (x, y) has index 80 * (y - 1) + x - 1;
  // changed_cells inverts this.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      Cell c = read_cell(x, y);
      cells.push_back(static_cast<uint16_t>(c.attr << 8 | c.ch));
    }
  return cells;
}

// Cells that differ from before, as "(x,y)" texts, for a readable failure.
std::vector<std::string> changed_cells(const std::vector<uint16_t>& before) {
  std::vector<std::string> out;
  auto now = snapshot();
  // Expects a full snapshot of 2000 cells in before. Index 1246 becomes "(47,16)": 1246 % 80 + 1
  // and 1246 / 80 + 1.
  for (int k = 0; k < 80 * 25; ++k)
    if (now[k] != before[k])
      out.push_back("(" + std::to_string(k % 80 + 1) + "," + std::to_string(k / 80 + 1) + ")");
  return out;
}

int cursor_shape() { return console::frame().cursor_shape; }
// Reads the current text attribute, not that of a cell. The mask drops the top bit, so 0x1E gives
// 1 and so does 0x9E.
int background() { return (gettextattr() >> 4) & 7; }

using Keys = std::vector<int>;  // key bytes; kExt + scan for an extended key
// Larger than any key byte, so a single int can hold either kind of key and keys() tells them
// apart by comparing with this value.
constexpr int kExt = 0x1000;
// Valid for F1 to F10, whose scan codes are consecutive: F(3) is kExt + scan::F1 + 2.
constexpr int F(int n) { return kExt + scan::F1 + n - 1; }
constexpr int kDown = kExt + scan::Down;
constexpr int kUp = kExt + scan::Up;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// Gives each test its own directory of fixtures as the current directory, and a Scenario to script
// keys and read the screen. The usual pattern is to queue all keys, run the routine, and inspect
// the screen it left, either on return or while it waits for a key the script does not have. The
// current directory and the help data directory belong to the whole process, so these tests cannot
// share a process in parallel.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be saved before the switch below, because TearDown returns here.
    home_ = fs::current_path();
    // The process id and test name keep test processes running side by side out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("menu_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    helpfile::set_data_dir("");  // only the fixtures of this directory count
    for (const char* name : kFiles) {
      std::string n = name;
      // Menus get numbered lines under their name without the extension, so "SHMENUW.TXT" gives
      // "SHMENUW", the name menu_text tests for its eleventh line. The other files get a single
      // line such as "MOV.TXT page", which identifies the page on screen.
      bool is_menu = n == "MENU.TXT" || n == "SHMENU.TXT" || n == "SHMENUW.TXT";
      write_file(name, is_menu ? menu_text(n.substr(0, n.find('.'))) : n + " page\r\n");
    }
  }
  void TearDown() override {
    // Leave the directory before deleting it, so the process is not left with a current directory
    // that no longer exists.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  void keys(const Keys& ks) {
    for (int k : ks)
      if (k >= kExt)
        sc.ext(k - kExt);
      else
        sc.key(k);
  }
  // Runs routine(request) with the keys; true when it returned by itself.
  bool run(int (*routine)(int), int request, const Keys& ks) {
    // The whole script is queued before the routine starts. When it runs out first, the call gives
    // false and result keeps its old value, so result means something only after true.
    keys(ks);
    return sc.run([&] { result = routine(request); });
  }
  // Row of the marker among first..last: the one whose columns 51-53 are black.
  int marker_row(int first, int last) const {
    // Gives -1 when no row has a marker and -2 when two have, so a marker that was not erased
    // fails the comparison with the expected row. All three columns must be black for a row to
    // count.
    int found = -1;
    for (int y = first; y <= last; ++y) {
      bool black = true;
      for (int x = 51; x <= 53; ++x) black = black && (sc.attr(x, y) >> 4) == 0;
      if (black) {
        if (found != -1) return -2;  // two markers
        found = y;
      }
    }
    return found;
  }

  Scenario sc;
  // No routine is expected to return this; a leftover -100 shows that nothing was stored.
  int result = -100;
  fs::path home_, dir_;
};

// ---- marker --------------------------------------------------------------------

struct MarkerCase {
  const char* what;
  int (*routine)(int);
  int request;
  Keys keys;
  int row;
};

TEST_F(MenuTest, MarkerMovesAndWrapsInEveryMenu) {
  // The keys run out while the menu waits, so the marker is read where the last key left it. From
  // row 9, six Downs reach row 15 and the seventh wraps to row 9. In the case of ignored keys only
  // the final Down moves it, to row 10.
  const std::vector<MarkerCase> cases = {
      {"help: starts on row 9", menu, 310, {}, 9},
      {"help: Down", menu, 310, {kDown}, 10},
      {"help: Up on row 9 goes to 15", menu, 310, {kUp}, 15},
      {"help: Down on row 15 goes to 9", menu, 310, {kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 9},
      {"help: other keys do nothing", menu, 310, {'x', kEnter - 3, kExt + scan::F9, kDown}, 10},
      {"editor F6: Up on row 9 goes to 15", menu, 315, {kUp}, 15},
      {"editor F6: Down on row 15 goes to 9", menu, 315, {kUp, kDown}, 9},
      {"simulator F6: Up twice from row 9 gives 14", menuw, 315, {kUp, kUp}, 14},
      {"simulator F6: Down on row 15 goes to 9", menuw, 315, {kUp, kDown}, 9},
      {"help menu asked of the simulator's routine", menuw, 310, {kUp}, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before stopped with its menu still on the screen. Clearing it keeps an old marker
    // from being counted; the new backend drops any script left over.
    console::reset_screen();
    sc.hb = console::HeadlessBackend{};
    ASSERT_FALSE(run(c.routine, c.request, c.keys));  // still waiting for a key
    const int last = 15;
    EXPECT_EQ(marker_row(9, last), c.row);
    EXPECT_EQ(cursor_shape(), _NOCURSOR);
    // Columns 50 and 54 must be grey, which together with marker_row fixes the marker's width at
    // exactly three cells.
    EXPECT_EQ(sc.attr(50, c.row) >> 4, 7) << "the marker starts at column 51";
    EXPECT_EQ(sc.attr(54, c.row) >> 4, 7) << "the marker ends at column 53";
    // The marker leaves light grey cells behind, the entry's own text around it.
    for (int y = 9; y <= last; ++y) {
      if (y != c.row) {
        EXPECT_EQ(sc.attr(52, y) >> 4, 7) << "row " << y;
      }
    }
  }
}

// ---- what each menu shows --------------------------------------------------------

TEST_F(MenuTest, MenusShowTheirFilesInTheirAreas) {
  struct Case {
    int (*routine)(int);
    int request;
    const char* first_line;
    int right;        // last column of the menu area
    int grey_bottom;  // last row cleared to light grey
  };
  const std::vector<Case> cases = {
      {menu, 310, "MENU line 1", 75, 15},
      {menu, 315, "SHMENU line 1", 75, 15},
      {menuw, 315, "SHMENUW line 1", 79, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    sc.hb = console::HeadlessBackend{};
    fill_screen();
    // With no keys the routine stops at its first wait, with the menu freshly drawn.
    ASSERT_FALSE(run(c.routine, c.request, {}));
    EXPECT_EQ(sc.text(6, 47, 46 + std::string(c.first_line).size()), c.first_line);
    EXPECT_EQ(sc.text(9, 47, 48), "E4");
    EXPECT_EQ(sc.attr(c.right, c.grey_bottom) >> 4, 7);
    // The fill pattern makes this meaningful: on row 6 column 76 has attribute 83, background 5,
    // and column 80 has 111, background 6. A 7 there can only come from the menu.
    EXPECT_NE(sc.attr(c.right + 1, 6) >> 4, 7) << "cleared past the area";
    EXPECT_NE(sc.attr(47, c.grey_bottom + 1) >> 4, 7) << "cleared below the area";
  }
}

TEST_F(MenuTest, TextWindowsReachPastTheClearedAreas) {
  // Text runs on below a menu's grey area and to columns 79-80 and rows
  // 24-25 beside and below a page's, without scrolling its first line away.
  std::string page = std::string(76, 'a') + "yz";  // wraps at column 80
  for (int row = 4; row <= 24; ++row) page += "row" + std::to_string(row) + "\r\n";
  // The last line has no CR LF, because a line end on row 25 would scroll the first line out of
  // view.
  write_file("MOV.TXT", page + "row25");
  // Ten menu lines fill rows 6-15, so the extra ones go to rows 16 and 17. SHMENUW already has
  // eleven lines and needs one extra to reach row 17.
  write_file("MENU.TXT", menu_text("MENU") + "extra 11\r\nextra 12\r\n");
  write_file("SHMENUW.TXT", menu_text("SHMENUW") + "extra 12\r\n");
  struct Case {
    int (*routine)(int);
    int request;
    Keys keys;
    int row;
    std::string text;  // from column 47 of the menu, column 3 of the page
    int first_row;
    std::string first;
  };
  const std::vector<Case> cases = {
      {menu, 310, {}, 17, "extra 12", 6, "MENU line 1"},
      {menuw, 315, {}, 17, "extra 12", 6, "SHMENUW line 1"},
      {menu, 310, {F(1)}, 25, "row25", 3, std::string(76, 'a') + "yz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sc.hb = console::HeadlessBackend{};
    fill_screen();
    ASSERT_FALSE(run(c.routine, c.request, c.keys));
    // A first row of 3 marks the page case, whose text starts at column 3; menu text starts at
    // column 47.
    const int left = c.first_row == 3 ? 3 : 47;
    EXPECT_EQ(sc.text(c.row, left, left + static_cast<int>(c.text.size()) - 1), c.text);
    EXPECT_EQ(sc.text(c.first_row, left, left + static_cast<int>(c.first.size()) - 1), c.first);
  }
}

// ---- pages --------------------------------------------------------------------------

struct PageCase {
  const char* what;
  int (*routine)(int);
  int request;
  Keys keys;
  const char* page;  // first line the page shows
};

TEST_F(MenuTest, EachEntryOpensItsPage) {
  // Entry n sits on row 8 + n, so Enter on row 11 must act as F3. Three Ups from row 9 pass 15 and
  // 14 and stop on 13, which is F5.
  const std::vector<PageCase> cases = {
      {"help F1", menu, 310, {F(1)}, "MOV.TXT page"},
      {"help F2", menu, 310, {F(2)}, "MAT.TXT page"},
      {"help F3", menu, 310, {F(3)}, "LOG.TXT page"},
      {"help Enter on row 11 as F3", menu, 310, {kDown, kDown, kEnter}, "LOG.TXT page"},
      {"help F4", menu, 310, {F(4)}, "PER.TXT page"},
      {"help Enter on row 13 as F5", menu, 310, {kUp, kUp, kUp, kEnter}, "DOP.TXT page"},
      {"help F6: the editor's keys", menu, 310, {F(6)}, "CPRAV.TXT page"},
      {"help Enter on row 15 as F7: the simulator's keys", menu, 310, {kUp, kEnter}, "CPRAVW.TXT page"},
      {"editor F6 entry 6", menu, 315, {F(6)}, "CPRAV.TXT page"},
      {"editor F6 Enter on row 15", menu, 315, {kUp, kEnter}, "BLOK.TXT page"},
      {"simulator F6 entry 6", menuw, 315, {kDown, kDown, kDown, kDown, kDown, kEnter},
       "CPRAVW.TXT page"},
      {"introductory page", menuw, 340, {}, "CPRAVW.TXT page"},
      {"introductory page asked of the editor's routine", menu, 340, {}, "CPRAVW.TXT page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sc.hb = console::HeadlessBackend{};
    fill_screen();
    ASSERT_FALSE(run(c.routine, c.request, c.keys));  // the page waits for its key
    EXPECT_EQ(sc.text(3, 3, 2 + std::string(c.page).size()), c.page);
    // The fixture page has one line, so row 4 must be blank. Spaces do not occur in the fill
    // pattern, which proves that the page area was cleared.
    EXPECT_EQ(sc.text(4, 3, 78), std::string(76, ' '));
    EXPECT_EQ(sc.attr(78, 23) >> 4, 7);
    EXPECT_EQ(sc.attr(3, 23) >> 4, 7);
    EXPECT_NE(sc.attr(79, 3) >> 4, 7) << "the page area ends at column 78";
    // The menu under the page has been put back before the page was saved.
    EXPECT_EQ(sc.text(6, 47, 47 + 3).find("line"), std::string::npos);
  }
}

TEST_F(MenuTest, HelpMenuComesBackOnTheEntryJustUsed) {
  fill_screen();
  // Enter opens the page for row 11, 'q' closes it, and the script ends with the menu waiting
  // again.
  ASSERT_FALSE(run(menu, 310, {kDown, kDown, kEnter, 'q'}));
  EXPECT_EQ(marker_row(9, 15), 11);
  EXPECT_EQ(sc.text(6, 47, 57), "MENU line 1");
  EXPECT_NE(sc.text(3, 3, 14), "LOG.TXT page");

  // An entry chosen by its F-key takes the marker with it.
  sc.hb = console::HeadlessBackend{};
  // F10 only closes the page here. The marker is expected on row 8 + 4 = 12 although no arrow key
  // was pressed.
  ASSERT_FALSE(run(menu, 310, {F(4), kExt + scan::F10}));
  EXPECT_EQ(marker_row(9, 15), 12);
  sc.hb = console::HeadlessBackend{};
  // F7 puts the marker on row 15, so the Down after the page wraps it to row 9. This shows that
  // the moved position is the one later keys start from.
  ASSERT_FALSE(run(menu, 310, {F(7), 'k', kDown}));
  EXPECT_EQ(marker_row(9, 15), 9);
}

TEST_F(MenuTest, ShorterPageShowsOnlyItsOwnText) {
  std::string longer;
  for (int k = 0; k < 15; ++k) longer += std::string(70, 'A' + k) + "\r\n";
  write_file("MOV.TXT", longer);
  write_file("MAT.TXT", "short");
  // The space closes the long page before F2 opens the short one, so any letters of the first page
  // still in the area would show in the checks below.
  ASSERT_FALSE(run(menu, 310, {F(1), ' ', F(2)}));
  EXPECT_EQ(sc.text(3, 3, 78), "short" + std::string(71, ' '));
  for (int y = 4; y <= 23; ++y) EXPECT_EQ(sc.text(y, 3, 78), std::string(76, ' ')) << y;
}

TEST_F(MenuTest, PercentSignsAndControlBytesAreShownAsData) {
  // Used as a format string, this text would lose one of the last two percent signs and look for
  // arguments that do not exist. In the second line the lone CR returns to the first column and N
  // overwrites n, giving "Next".
  write_file("CPRAVW.TXT", "100% %d %s %n %%\r\nnext\rN");
  ASSERT_FALSE(run(menuw, 340, {}));
  EXPECT_EQ(sc.text(3, 3, 18), "100% %d %s %n %%");
  EXPECT_EQ(sc.text(4, 3, 6), "Next");  // CR went back to the window's first column
}

TEST_F(MenuTest, FileLongerThanTheBufferShowsItsFirst4095Bytes) {
  // CRs keep the cursor on the first row, so the bytes around the cut show.
  write_file("CPRAV.TXT", std::string(4090, '\r') + "ABCDE" + "FGHIJ");
  ASSERT_FALSE(run(menu, 315, {F(6)}));
  // 4090 CRs and five letters make 4095 bytes, so F to J fall past the cut and columns 8-12 stay
  // blank.
  EXPECT_EQ(sc.text(3, 3, 12), "ABCDE     ");

  std::array<char, 4096> text{};
  // Filling with 'x' first means that the zero checked at index 4095 was really written by load
  // and was not there from initialization.
  text.fill('x');
  ASSERT_TRUE(helpfile::load("CPRAV.TXT", text));
  EXPECT_EQ(std::string(text.data() + 4090, 5), "ABCDE");
  EXPECT_EQ(text[4095], '\0');
}

// ---- results, cursor, background ------------------------------------------------

struct ResultCase {
  const char* what;
  int (*routine)(int);
  int request;
  Keys keys;
  int result;
  int cursor;      // shape afterwards
  int background;  // -1: not checked
};

TEST_F(MenuTest, EveryWayOutGivesItsResultAndRestoresTheScreen) {
  constexpr int kAny = -1;
  const std::vector<ResultCase> cases = {
      {"help Esc", menu, 310, {kEscape}, 0, _SOLIDCURSOR, 0},
      {"help page, then Esc", menu, 310, {kDown, kEnter, 'k', kEscape}, 0, _SOLIDCURSOR, 0},
      {"help page closed by an F-key", menu, 310, {F(5), F(1), kEscape}, 0, _SOLIDCURSOR, 0},
      {"editor F1 save", menu, 315, {F(1)}, 320, _SOLIDCURSOR, 0},
      {"editor F2 open", menu, 315, {F(2)}, 321, _SOLIDCURSOR, 0},
      {"editor Enter on row 11: search", menu, 315, {kDown, kDown, kEnter}, 322, _SOLIDCURSOR, 0},
      {"editor F4", menu, 315, {F(4)}, 323, _SOLIDCURSOR, 0},
      {"editor F5", menu, 315, {F(5)}, 324, _SOLIDCURSOR, 0},
      {"editor F6 page", menu, 315, {F(6), 'k'}, 0, _SOLIDCURSOR, 7},
      {"editor F7 page", menu, 315, {F(7), 'k'}, 0, _SOLIDCURSOR, 7},
      {"editor Esc", menu, 315, {kDown, kEscape}, 0, _SOLIDCURSOR, 0},
      {"simulator F1", menuw, 315, {F(1)}, 320, _NOCURSOR, 1},
      {"simulator F5", menuw, 315, {F(5)}, 324, _NOCURSOR, 1},
      {"simulator F7 register editor", menuw, 315, {F(7)}, 325, _NOCURSOR, 1},
      {"simulator Enter on row 15", menuw, 315, {kUp, kEnter}, 325, _NOCURSOR, 1},
      {"simulator F6 page", menuw, 315, {F(6), 'k'}, 0, _SOLIDCURSOR, kAny},
      {"simulator Esc", menuw, 315, {kEscape}, 0, _NOCURSOR, 1},
      {"introductory page", menuw, 340, {'k'}, 0, _SOLIDCURSOR, kAny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sc.hb = console::HeadlessBackend{};
    fill_screen();
    const auto before = snapshot();
    // Reset for each case, so a value stored by the previous case cannot pass for this one.
    result = -100;
    ASSERT_TRUE(run(c.routine, c.request, c.keys));
    EXPECT_EQ(result, c.result);
    // The routine must take every scripted key, including the one that closes a page; a key left
    // over would reach the caller's next read.
    EXPECT_TRUE(sc.hb.script_empty());
    // Comparing with an empty list rather than testing for emptiness makes a failure print the
    // cells that were not restored.
    EXPECT_EQ(changed_cells(before), std::vector<std::string>{});
    EXPECT_EQ(cursor_shape(), c.cursor);
    if (c.background != kAny) {
      EXPECT_EQ(background(), c.background);
    }
    // The caller gets the whole screen as its window back.
    gotoxy(80, 25);
    // The cursor can reach column 80 only if the current window is that wide; a menu's or page's
    // narrower window left active would give another column.
    EXPECT_EQ(wherex(), 80);
  }
}

TEST_F(MenuTest, OrdinaryKeysThatLookLikeScanCodesAreIgnored) {
  // ';' has the code of F1's scan code and 'H' that of Up: neither counts.
  ASSERT_FALSE(run(menu, 315, {';', 'H', 'P'}));
  EXPECT_EQ(marker_row(9, 15), 9);
}

// ---- missing files -------------------------------------------------------------------

TEST_F(MenuTest, MissingMenuFileShowsItsMessageAndTheMenuStillWorks) {
  struct Case {
    int (*routine)(int);
    const char* file;
    const char* message;
    Keys keys;
    int result;
  };
  const std::vector<Case> cases = {
      {menu, "MENU.TXT", "не могу откpыть файл ", {kDown, kEscape}, 0},
      {menu, "SHMENU.TXT", "не могу откpыть файл SHMENU.TXT", {kDown, kEnter}, 321},
      {menuw, "SHMENUW.TXT", "не могу откpыть файл SHMENUW.TXT", {kUp, kEnter}, 325},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int request = std::string(c.file) == "MENU.TXT" ? 310 : 315;
    fs::remove(c.file);
    sc.hb = console::HeadlessBackend{};
    fill_screen();
    // The first run has no keys and stops with the message visible; the second run below uses the
    // case's keys to check the result and the restored screen.
    ASSERT_FALSE(run(c.routine, request, {}));
    // The message is written at the cursor and wraps inside the menu window.
    const std::string msg = console::utf8_to_cp866(c.message);
    // The message is measured in CP866, where each letter is one byte and one cell; in UTF-8 a
    // Cyrillic letter takes two bytes. The widths are those of columns 47-75 and 47-79.
    const std::size_t width = c.routine == menu ? 29 : 33;
    EXPECT_EQ(console::utf8_to_cp866(sc.text(6, 47, 46 + std::min(width, msg.size()))),
              msg.substr(0, width));
    // "SHMENU.TXT" makes a message of 31 characters, so 29 stand on row 6 and "XT" on row 7. The
    // "SHMENUW.TXT" message has 32 and fits in 33.
    if (msg.size() > width) {
      EXPECT_EQ(console::utf8_to_cp866(sc.text(7, 47, 46 + msg.size() - width)), msg.substr(width));
    }
    EXPECT_EQ(sc.attr(47, 6) >> 4, 7);
    EXPECT_EQ(marker_row(9, request == 310 ? 13 : 15), 9);

    sc.hb = console::HeadlessBackend{};
    fill_screen();
    const auto before = snapshot();
    ASSERT_TRUE(run(c.routine, request, c.keys));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(changed_cells(before), std::vector<std::string>{});
  }
}

TEST_F(MenuTest, MissingHelpPageReportsOnRow16AndClosesTheMenu) {
  fs::remove("PER.TXT");
  fill_screen();
  const auto before = snapshot();
  // Read after fill_screen and before the routine runs, so it holds the cell as it was under the
  // future message.
  const Cell under = read_cell(47, 16);
  ASSERT_FALSE(run(menu, 310, {F(4)}));  // waits for a key under the message
  const std::string msg = "Не могу откpыть файл !!!";
  EXPECT_EQ(sc.text(16, 47, 70), msg);
  EXPECT_EQ(sc.attr(47, 16), under.attr) << "plain output keeps the cell's attribute";

  sc.hb = console::HeadlessBackend{};
  // Redraws the same pattern, so the snapshot taken before the first run still serves for the
  // comparison at the end.
  fill_screen();
  // Three Downs and Enter choose the same entry as F4. The closing key is an extended one, to show
  // that no part of it stays in the script.
  ASSERT_TRUE(run(menu, 310, {kDown, kDown, kDown, kEnter, kExt + scan::Left}));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(sc.hb.script_empty()) << "the extended key is taken whole";
  EXPECT_EQ(cursor_shape(), _SOLIDCURSOR);
  // Only the message's cells differ: the menu area itself is restored.
  std::vector<std::string> expected;
  // The 24 characters of the message cover columns 47-70. The pattern there runs from '"' to '9',
  // none of which the message has in those places, so every one of the cells must be reported, in
  // row order.
  for (int x = 47; x <= 70; ++x) expected.push_back("(" + std::to_string(x) + ",16)");
  EXPECT_EQ(changed_cells(before), expected);
}

TEST_F(MenuTest, MissingCommandPageLeavesAnEmptyGreyPage) {
  struct Case {
    int (*routine)(int);
    int request;
    const char* file;
    Keys keys;
  };
  const std::vector<Case> cases = {
      {menu, 315, "CPRAV.TXT", {F(6)}},
      {menu, 315, "BLOK.TXT", {F(7)}},
      {menuw, 315, "CPRAVW.TXT", {F(6)}},
      {menuw, 340, "CPRAVW.TXT", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // CPRAVW.TXT comes up twice in the cases; removing a file that is already gone is no error.
    fs::remove(c.file);
    sc.hb = console::HeadlessBackend{};
    fill_screen();
    const auto before = snapshot();
    ASSERT_FALSE(run(c.routine, c.request, c.keys));
    for (int y = 3; y <= 23; ++y) {
      EXPECT_EQ(sc.text(y, 3, 78), std::string(76, ' ')) << y;
      EXPECT_EQ(sc.attr(40, y) >> 4, 7) << y;
    }
    sc.hb = console::HeadlessBackend{};
    fill_screen();
    // Repeats the case with one more key, which closes the empty page and lets the routine return.
    keys(c.keys);
    sc.key('k');
    ASSERT_TRUE(sc.run([&] { result = c.routine(c.request); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(changed_cells(before), std::vector<std::string>{});
  }
}

// ---- where files are found ----------------------------------------------------------

TEST_F(MenuTest, CurrentDirectoryFirstThenTheFallback) {
  const fs::path beside = dir_ / "beside";
  fs::create_directories(beside);
  write_file(beside / "MENU.TXT", "from beside\r\n");
  // Set for the whole process; the next test's SetUp clears it again.
  helpfile::set_data_dir(beside.string());

  // Both directories hold a MENU.TXT now, and the fixture's own text shows that the current
  // directory wins.
  ASSERT_FALSE(run(menu, 310, {}));
  EXPECT_EQ(sc.text(6, 47, 57), "MENU line 1");

  // With the first copy gone only the one in the fallback directory can supply the text.
  fs::remove("MENU.TXT");
  sc.hb = console::HeadlessBackend{};
  ASSERT_FALSE(run(menu, 310, {}));
  EXPECT_EQ(sc.text(6, 47, 57), "from beside");
}

}  // namespace
