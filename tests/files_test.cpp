// Program files: the byte layout, save and open through their dialogs, the
// file list, refused files, failed saves and the file name input.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "FUNK1.h"
#include "files_support.h"
#include "scenario.h"

using namespace filetest;
namespace scan = console::scan;

namespace {

// Drives wrrd and vvod1 with scripted keys and checks the files, the store and the screen they
// leave. Keys are queued on a Scenario before the run. If the script runs out while a dialog waits
// for a key, the run ends there and the dialog stays on the screen to be inspected, with the
// result still at its -99 start value. To test what follows a message, the script therefore needs
// one more key. The tests work in a temporary current directory, and the store is global, so each
// test that depends on its contents fills or wipes it first.
int save(Scenario& s, int imax, int cn, int mn) {
  int r = -99;
  s.run([&] { r = wrrd(numb, text, met, 0, imax, cn, mn, 2, 0, nullptr, 0, buf_t); });
  return r;
}

// When the script runs out before wrrd comes back, returned is false and result keeps -99. After a
// completed open, par[1], par[2] and par[3] hold the last line index, the comment count and the
// label count.
struct Opened {
  bool returned = false;
  int result = -99;
  int par[7] = {};
};

Opened open_with(Scenario& s, int k = 11) {
  Opened o;
  o.returned = s.run([&] { o.result = wrrd(numb, text, met, 0, 0, 0, 0, k, 0, o.par, 0, buf_t); });
  return o;
}

void wipe_store() {
  // Clearing the store between a save and an open makes sure that matching contents come from the
  // file and not from what the save left in memory.
  std::memset(numb, 0, sizeof numb);
  std::memset(text, 0, sizeof text);
  std::memset(met, 0, sizeof met);
}

void set_date(const std::string& name, int day, int month, int year) {
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  // mktime reads the fields as local time. Noon keeps the date well away from midnight, and -1
  // lets the library decide whether summer time applies.
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  utimbuf times{t, t};
  utime(name.c_str(), &times);
}

// A valid three-line program: START: MVI A,05 / HLT, with one comment.
Bytes small_program() {
  // The header holds last indexes, not record counts: 2, 1, 1 stands for three lines, two comment
  // records and two label records. Record 0 of comments and labels is present but blank, since
  // index 0 in a line means none. The size is 18 + 3*8 + 2*26 + 2*9 = 112 bytes.
  Bytes b = header(2, 1, 1);
  add_line(b, 1, 0x0800, 201, 0x3E, 1);
  add_line(b, 0, 0x0801, 246, 0x05, 0);
  // The table row, 191 here, chooses the mnemonic shown in the listing, so it has to agree with
  // the code byte beside it.
  add_line(b, 0, 0x0802, 191, 0x76, 0);
  add_comment(b, "");
  add_comment(b, "  load five");
  add_label(b, 0, "");
  add_label(b, 0x0800, "START");
  return b;
}

}  // namespace

// ---- layout -------------------------------------------------------------------

TEST(ProgramFileLayout, ExampleOf301LinesGives2800BytesAndTheMessage) {
  TempDir tmp;
  Scenario s;
  fill_store(300, 12, 3);
  // Enter ends the name, and the blank answers the message after the save, so that wrrd can return
  // its result.
  s.type("PROG1").enter().key(' ');
  EXPECT_EQ(save(s, 300, 12, 3), 300);
  const Bytes file = read_file("ZJPROG1");
  // 18 header bytes, 301 lines of 8 (2408), 13 comment records of 26 (338) and 4 label entries of
  // 9 (36) add up to 2800.
  ASSERT_EQ(file.size(), 2800u);
  // Header: "300", "12", "3", each ended by a zero byte in its 6-byte field.
  const Bytes expected_header = {'3', '0', '0', 0, 0, 0, '1', '2', 0, 0, 0, 0, '3', 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 18), expected_header);
  // Line 5, little-endian fields in order: metka, number, mcod, ncomment.
  const Bytes line5(file.begin() + 18 + 5 * 8, file.begin() + 18 + 6 * 8);
  EXPECT_EQ(line5, (Bytes{0x01, 0x00, 0x05, 0x08, 0x41, 0x23, 0x05, 0x00}));
  // Comment record 1 at 18 + 2408, 26 bytes; label entry 2 at 18 + 2408 + 338 + 18.
  EXPECT_EQ(std::memcmp(&file[18 + 2408 + 26], "  remark 1", 11), 0);
  // Entry 2 starts two 9-byte entries into the labels. Its address 0x0802 takes two bytes, and the
  // text follows them.
  EXPECT_EQ(file[18 + 2408 + 338 + 18], 0x02);
  EXPECT_EQ(file[18 + 2408 + 338 + 19], 0x08);
  EXPECT_EQ(std::memcmp(&file[18 + 2408 + 338 + 20], "L2", 3), 0);
}

TEST(ProgramFileLayout, SaveShowsTheByteCountThenPutsTheScreenBack) {
  TempDir tmp;
  Scenario s;
  fill_store(300, 12, 3);
  s.type("PROG1").enter();  // the script ends at the key after the message
  save(s, 300, 12, 3);
  EXPECT_EQ(s.text(5, 40, 65), "Введите имя файла    PROG1");
  EXPECT_EQ(s.text(7, 50, 78), "Записано пpогpамма 301 байт  ");
  EXPECT_EQ(s.attr(50, 7), 126);

  Scenario again;
  // gotoxy counts rows from the top of the window, which starts at screen row 2. Window rows 3 to
  // 6 are thus screen rows 4 to 7, which cover the dialog's rows 5 to 7.
  window(1, 2, 80, 24);
  textattr(dir);
  for (int row = 3; row <= 6; ++row) {
    gotoxy(1, row);
    cprintf("%s", "listing row under the box, long enough to reach column 80 ....");
  }
  // These rows are read before the dialog opens, as the reference for what has to be back once the
  // key after the message is pressed.
  const std::string row5 = again.text(5), row6 = again.text(6), row7 = again.text(7);
  again.type("PROG2").enter().key(' ');
  save(again, 300, 12, 3);
  EXPECT_EQ(again.text(5), row5);
  EXPECT_EQ(again.text(6), row6);
  EXPECT_EQ(again.text(7), row7);
}

TEST(ProgramFileLayout, HandBuiltFileOpensWithItsListing) {
  TempDir tmp;
  Scenario s;
  write_file("ZJHAND", small_program());
  // The list starts with its first name highlighted, so with one file in the directory a single
  // Enter opens it.
  s.enter();
  const Opened o = open_with(s);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.result, 2);
  EXPECT_EQ(o.par[1], 2);
  EXPECT_EQ(o.par[2], 1);
  EXPECT_EQ(o.par[3], 1);
  window(1, 2, 80, 24);
  textattr(dir);
  // The opened store is drawn line by line from screen row 2, so the checks below cover the text a
  // user would see as well as the raw values.
  for (int j = 0; j <= 2; ++j) print_poke(numb, text, met, j, 2 + j, dir, a_ozy);
  EXPECT_NE(s.text(2, 1, 8).find("START"), std::string::npos);
  EXPECT_EQ(s.text(2, 10, 13), "0800");
  EXPECT_EQ(s.text(2, 18, 19), "3e");
  EXPECT_EQ(s.text(2, 26, 41), "MVI A  load five");
  EXPECT_EQ(s.text(3, 18, 19), "05");
  // The second line is the operand byte of MVI; its table row 246 is listed as DATA.
  EXPECT_EQ(s.text(3, 26, 31), "  DATA");
  EXPECT_EQ(s.text(4, 26, 28), "HLT");
  // The frame is back: header on row 1, the editor's key line on row 25.
  EXPECT_TRUE(s.text(1).starts_with("  метка  адpес   код"));
  EXPECT_TRUE(s.text(25).starts_with("F1 команды F2 вставить"));
}

struct RoundTripCase {
  const char* name;
  int imax, cn, mn;
};

class ProgramRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ProgramRoundTrip, SaveThenOpenGivesTheSameStore) {
  const RoundTripCase& c = GetParam();
  TempDir tmp;
  Scenario s;
  fill_store(c.imax, c.cn, c.mn);
  // The copy holds the complete store, so it is kept on the heap rather than on the test's stack.
  auto saved = std::make_unique<Snapshot>();
  s.type("RT").enter().key(' ');
  save(s, c.imax, c.cn, c.mn);
  wipe_store();
  s.enter();
  const Opened o = open_with(s);
  ASSERT_TRUE(o.returned);
  ASSERT_EQ(o.result, c.imax);
  EXPECT_EQ(o.par[2], c.cn);
  EXPECT_EQ(o.par[3], c.mn);
  // Entries are compared up to the saved counts, field by field. Comparing the complete arrays
  // could fail on entries past the counts, which wipe_store has cleared.
  for (int j = 0; j <= c.imax; ++j) {
    ASSERT_EQ(numb[j].metka, saved->lines[j].metka) << j;
    ASSERT_EQ(numb[j].number, saved->lines[j].number) << j;
    ASSERT_EQ(numb[j].mcod, saved->lines[j].mcod) << j;
    ASSERT_EQ(numb[j].ncomment, saved->lines[j].ncomment) << j;
  }
  // Index 0 is included because the file carries that record too. The comparison stops at the
  // ending zero, so bytes after it do not count.
  for (int j = 0; j <= c.cn; ++j) ASSERT_STREQ(text[j].comm, saved->comments[j].comm) << j;
  for (int j = 0; j <= c.mn; ++j) {
    ASSERT_EQ(met[j].nmet, saved->labels[j].nmet) << j;
    ASSERT_STREQ(met[j].vmetka, saved->labels[j].vmetka) << j;
  }
}

// FullStore uses the largest accepted indexes: 8190, 2499 and 199. One more in any of the three is
// refused, as the Malformed cases show.
INSTANTIATE_TEST_SUITE_P(Sizes, ProgramRoundTrip,
                         ::testing::Values(RoundTripCase{"OneLine", 0, 0, 0},
                                           // 255 was once the cancellation code.
                                           RoundTripCase{"Lines256", 255, 3, 2},
                                           RoundTripCase{"FullStore", 8190, 2499, 199}),
                         [](const auto& pi) { return std::string(pi.param.name); });

// Through the editor: F2 at the start screen opens a 256-line program, whose
// last index is what a cancelled open once returned.
TEST(ProgramFileLayout, EditorOpensAProgramOf256Lines) {
  TempDir tmp;
  Scenario s;
  fill_store(255, 3, 2);
  s.type("BIG").enter().key(' ');
  save(s, 255, 3, 2);
  wipe_store();
  // A second Scenario runs the editor itself, so this open goes through the editor's own handling
  // of the result and not just through wrrd.
  Scenario editor;
  editor.f(2).enter();
  editor.run();
  EXPECT_EQ(editor_state().imax, 255);
  EXPECT_EQ(editor_state().cn, 3);
  EXPECT_EQ(numb[255].number, 0x0800 + 255);
  EXPECT_EQ(editor.text(24, 10, 13), "0816");  // the listing, not a start-address prompt
}

TEST(ProgramFileLayout, EmptyProgramWritesTheHeaderAndOpensEmpty) {
  TempDir tmp;
  Scenario s;
  s.type("E").enter();  // the script ends at the message's key
  // An imax of -1 means no lines, and then no records follow the header, not even the blank record
  // 0 that a program with lines has. The file is just the 18 header bytes, and opening it gives -1
  // back.
  save(s, -1, 0, 0);
  EXPECT_NE(s.text(6).find("Нет записи/n"), std::string::npos);
  EXPECT_EQ(read_file("ZJE"), header(-1, 0, 0));
  s.enter();
  const Opened o = open_with(s);
  EXPECT_EQ(o.result, -1);
}

// ---- save dialog -----------------------------------------------------------------

TEST(SaveDialog, ExistingFileAsksAndNoAsksForAnotherName) {
  TempDir tmp;
  Scenario s;
  write_file("ZJPROG1", small_program());
  fill_store(9, 0, 0);
  s.type("PROG1").enter();
  // The script has no key for the question, so the run stops with it on the screen and the colours
  // of both answers can be read.
  s.run([&] { wrrd(numb, text, met, 0, 9, 0, 0, 2, 0, nullptr, 0, buf_t); });
  EXPECT_EQ(s.text(6, 40, 77), "Такой файл уже существует.Пеpеписать? ");
  EXPECT_EQ(s.text(7, 53, 60), "Да Нет  ");
  // The high four bits of an attribute hold the background: 0 marks the chosen answer and 7 the
  // other one.
  EXPECT_EQ(s.attr(53, 7) >> 4, 0);  // "Да" chosen: black background
  EXPECT_EQ(s.attr(56, 7) >> 4, 7);

  s.type("PROG1").enter().ext(scan::Right).enter();  // "Нет": the name is asked again
  save(s, 9, 0, 0);
  EXPECT_EQ(s.text(5, 40, 61), "Введите имя файла     ");
  EXPECT_EQ(s.text(6, 40, 77), std::string(38, ' '));
  // Esc at the repeated name prompt ends the save, so wrrd returns here, unlike in the run before,
  // which stopped at that prompt.
  s.type("PROG1").enter().ext(scan::Right).enter().esc();
  EXPECT_EQ(save(s, 9, 0, 0), kNotSaved);  // no file written
  EXPECT_EQ(read_file("ZJPROG1"), small_program());
}

TEST(SaveDialog, ExistingFileYesOverwrites) {
  TempDir tmp;
  Scenario s;
  write_file("ZJPROG1", small_program());
  fill_store(9, 0, 0);
  // The second Enter takes "Да", which is highlighted when the question appears. The blank then
  // answers the message.
  s.type("PROG1").enter().enter().key(' ');
  save(s, 9, 0, 0);
  // Ten lines take 80 bytes. With cn and mn both 0, one comment record of 26 and one label entry
  // of 9 are still written for index 0. That makes 133 bytes, against 112 in the old file.
  EXPECT_EQ(read_file("ZJPROG1").size(), 18u + 80 + 26 + 9);
}

TEST(SaveDialog, NamesLeavingTheDirectoryAreRefusedAndAskedAgain) {
  const std::pair<const char*, const char*> cases[] = {{"../x", "Имя не может содеpжать / и \\"},
                                                       {"a/b", "Имя не может содеpжать / и \\"},
                                                       {"a\\b", "Имя не может содеpжать / и \\"},
                                                       {"..", "Такое имя недопустимо"},
                                                       {".", "Такое имя недопустимо"},
                                                       {"a\tb", "Недопустимый символ в имени"},
                                                       {"\x01", "Недопустимый символ в имени"},
                                                       {"ab\x7f", "Недопустимый символ в имени"}};
  // Each name is tried twice. The first script stops at the message so that its text can be read;
  // the second goes one key further and stops at the cleared name prompt.
  for (const auto& [typed, message] : cases) {
    TempDir tmp;
    Scenario s;
    fill_store(2, 0, 0);
    s.type(typed).enter();
    save(s, 2, 0, 0);
    EXPECT_NE(s.text(6).find(message), std::string::npos) << typed;
    s.type(typed).enter().key(' ');
    save(s, 2, 0, 0);
    EXPECT_EQ(s.text(5, 40, 61), "Введите имя файла     ") << "asked again after " << typed;
    // With an error code is_empty does not throw; it returns false on an error, so an unreadable
    // directory fails the check instead of passing it.
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path, ec)) << typed;
  }
}

TEST(SaveDialog, BlanksAroundTheNameAreDropped) {
  TempDir tmp;
  Scenario s;
  fill_store(2, 0, 0);
  s.type("  Ein ").enter().key(' ');
  save(s, 2, 0, 0);
  EXPECT_TRUE(std::filesystem::exists("ZJEin"));
  // Counting the entries shows that no second file, such as one whose name keeps its blanks, was
  // made beside ZJEin.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path)) ++files;
  EXPECT_EQ(files, 1);
}

// A failure after the overwrite question takes the question's place.
TEST(SaveDialog, AFailureMessageReplacesTheQuestion) {
  TempDir tmp;
  Scenario s;
  write_file("ZJHAND", small_program());
  fill_store(300, 12, 3);
  s.type("HAND").enter().enter();  // "Да"
  {
    // 100 bytes is less than the header and lines need (2426), so the save fails at the lines. The
    // inner block restores the limit before the checks go on.
    const FileSizeLimit limit(100);
    s.run([&] { wrrd(numb, text, met, 0, 300, 12, 3, 2, 0, nullptr, 0, buf_t); });
  }
  // The message has 12 characters, and 27 blanks fill up columns 40 to 78. The longer question it
  // replaces would otherwise show through on the right.
  EXPECT_EQ(s.text(6, 40, 78), "Нет записи/n" + std::string(27, ' '));
  EXPECT_EQ(s.text(7, 40, 78), std::string(39, ' '));  // "Да Нет" gone
  EXPECT_EQ(read_file("ZJHAND"), small_program());
}

// An injected disk-full: writes past the size limit fail (without the
// signal that would end the program). The old file stays.
struct FailedSaveCase {
  // The limit is the file size in bytes at which writes begin to fail; the stage names the part of
  // the file in which that size falls.
  const char* stage;
  long limit;
  const char* message;
};

class FailedSave : public ::testing::TestWithParam<FailedSaveCase> {};

// The script accepts the overwrite, so the old file is at stake when the write fails. It has to be
// byte for byte the same afterwards, and the only entry in the directory.
TEST_P(FailedSave, KeepsTheOldFileAndNamesTheStage) {
  const FailedSaveCase& c = GetParam();
  TempDir tmp;
  Scenario s;
  write_file("ZJPROG1", small_program());
  fill_store(300, 12, 3);
  s.type("PROG1").enter().enter();
  {
    const FileSizeLimit limit(c.limit);
    s.run([&] { wrrd(numb, text, met, 0, 300, 12, 3, 2, 0, nullptr, 0, buf_t); });
  }
  EXPECT_NE(s.text(6).find(c.message), std::string::npos) << s.text(6);
  EXPECT_EQ(read_file("ZJPROG1"), small_program());
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path)) ++files;
  EXPECT_EQ(files, 1) << "the temporary file is left behind";
}

// The lines end at byte 2426, the comments at 2764 and the labels at 2800. The limits 100, 2466
// and 2795 therefore fall in the first, second and third part. A change to fill_store's counts or
// to a record size moves these borders.
INSTANTIATE_TEST_SUITE_P(Stages, FailedSave,
                         ::testing::Values(FailedSaveCase{"Lines", 100, "Нет записи/n"},
                                           FailedSaveCase{"Comments", 18 + 2408 + 40, "Нет записи комментаpия/n"},
                                           FailedSaveCase{"Labels", 2800 - 5, "Нет записи меток         /n"}),
                         [](const auto& pi) { return std::string(pi.param.stage); });

// ---- the file list ---------------------------------------------------------------------

TEST(FileList, NameAndDateColumnsOnlyForThePrefix) {
  TempDir tmp;
  Scenario s;
  write_file("ZJPROG1", small_program());
  set_date("ZJPROG1", 5, 3, 1994);
  write_file("zjlow", small_program());   // the prefix in any case
  write_file("JDDEMO1", small_program()); // a demonstration: not a user program
  write_file("XZJ", small_program());
  std::filesystem::create_directory("ZJDIR");  // not a file
  open_with(s);  // the script ends at the first key: the list is up
  // The name is shown without its prefix, right-aligned in 12 columns, with the date after it.
  // PROG1 stands before low, as in byte order, where capitals precede small letters.
  EXPECT_EQ(s.text(2, 1, 26), "       PROG1     5. 3 1994");
  EXPECT_EQ(s.text(3, 1, 12), "         low");
  // A blank third row shows that the other prefix, the name with ZJ further in and the directory
  // were left out.
  EXPECT_EQ(s.text(4), std::string(80, ' '));
  // The highlight is 16 columns wide and ends before the date does: column 17 already has the
  // list's normal colour.
  for (int x = 1; x <= 16; ++x) EXPECT_EQ(s.attr(x, 2), 126) << x;
  EXPECT_EQ(s.attr(17, 2), 30);
  EXPECT_EQ(s.attr(1, 3), 30);
}

// The directory's own demonstration programs come first, then the built-in
// ones whose names none of them takes; user programs are not listed.
TEST(FileList, DemonstrationListHasTheDirectorysAndTheBuiltInOnes) {
  TempDir tmp;
  Scenario s;
  write_file("ZJPROG1", small_program());
  write_file("JDDEMO1", small_program());
  Bytes own = small_program();
  own[18 + 2] = 0x42;  // its first address: 0842
  write_file("JDSORT", own);
  open_with(s, 22);
  EXPECT_EQ(s.text(2, 1, 12), "       DEMO1");
  EXPECT_EQ(s.text(3, 1, 12), "        SORT");
  EXPECT_EQ(s.text(4, 1, 12), "       CHETN");
  int sorts = 0;
  for (int y = 2; y <= 25; ++y) sorts += s.text(y, 1, 12) == "        SORT";
  EXPECT_EQ(sorts, 1);  // the built-in SORT is shadowed
  EXPECT_EQ(s.text(2, 28, 39).find("PROG1"), std::string::npos);

  // One Down moves from DEMO1 to SORT, the second name in the list.
  s.ext(scan::Down).enter();
  const Opened o = open_with(s, 22);
  EXPECT_EQ(o.result, 2);
  EXPECT_EQ(numb[0].number, 0x0842);  // the directory's SORT
  s.ext(scan::Down).ext(scan::Down).enter().key(' ');  // its remarks page closed
  // small_program has last index 2, so a larger result shows that a different program was loaded.
  EXPECT_GT(open_with(s, 22).result, 2);  // CHETN from beside the program
}

TEST(FileList, DemonstrationsComeFromBesideTheProgramWhenTheDirectoryHasNone) {
  TempDir tmp;
  Scenario s;
  open_with(s, 22);
  // The build puts the demonstration programs beside the executables.
  EXPECT_EQ(s.text(2, 1, 12), "       CHETN");
  EXPECT_EQ(s.text(3, 1, 12), "      DESJAT");
}

// No file of the prefix: a word until a key, then the open returns having
// changed nothing.
TEST(FileList, NoFileOfThePrefixSaysSoAndReturns) {
  TempDir tmp;
  write_file("JDDEMO1", small_program());
  {
    Scenario s;
    // With no key in the script the run stops at the message, so the open does not return and the
    // text can be read. The second Scenario supplies the key.
    EXPECT_FALSE(open_with(s).returned);
    EXPECT_EQ(s.text(6, 40, 55), "Нет файлов ZJ...");
    EXPECT_EQ(s.attr(40, 5), 126);
  }
  Scenario s;
  // The row is read before the open, to check afterwards that the message has been removed from
  // it.
  const std::string row = s.text(6);
  fill_store(5, 1, 1);
  auto before = std::make_unique<Snapshot>();
  s.key(' ');
  const Opened o = open_with(s);
  EXPECT_TRUE(o.returned);
  EXPECT_EQ(o.result, kOpenCancelled);
  EXPECT_TRUE(before->unchanged());
  EXPECT_EQ(s.text(6), row);
}

// 30 files: 24 in the first column, 6 in the second.
class FileListMoves : public ::testing::Test {
 protected:
  // tmp is a member and so already exists when SetUp runs; the files land in its directory. The
  // names run from F00 to F29.
  void SetUp() override {
    for (int j = 0; j < 30; ++j) {
      char name[16];
      std::snprintf(name, sizeof name, "ZJF%02d", j);
      write_file(name, small_program());
    }
  }
  // The list after the keys, with the highlight where they left it.
  void after(const std::function<void(Scenario&)>& keys) {
    // The script has no key that closes the list, so the run ends with the list still up. A
    // further call opens it afresh with the highlight on the first name.
    keys(s);
    open_with(s);
  }
  // Both ends of the 16-column highlight are checked, at x and x + 15.
  bool highlighted(int x, int y) const { return s.attr(x, y) == 126 && s.attr(x + 15, y) == 126; }
  TempDir tmp;
  Scenario s;
};

TEST_F(FileListMoves, DownUpAndTheirEnds) {
  // Two steps down and one up end on the second name, F01, in row 3.
  after([](Scenario& s) { s.ext(scan::Down).ext(scan::Down).ext(scan::Up); });
  EXPECT_TRUE(highlighted(1, 3));
  EXPECT_EQ(s.attr(1, 2), 30);
  EXPECT_EQ(s.attr(1, 4), 30);
  EXPECT_FALSE(s.beeped(50));
}

TEST_F(FileListMoves, UpAtTheFirstNameAndLeftInTheFirstColumnBeep) {
  after([](Scenario& s) { s.ext(scan::Up); });
  EXPECT_TRUE(s.beeped(50));
  EXPECT_TRUE(highlighted(1, 2));
  // Earlier tones are cleared, so that the beep found next must come from Left.
  s.clear_tones();
  after([](Scenario& s) { s.ext(scan::Left); });
  EXPECT_TRUE(s.beeped(50));
}

TEST_F(FileListMoves, DownFromTheBottomRowGoesToTheNextColumnTop) {
  after([](Scenario& s) {
    // A column holds 24 names in rows 2 to 25, so 24 steps from F00 reach F24 at the top of the
    // second column, which starts at screen column 28.
    for (int j = 0; j < 24; ++j) s.ext(scan::Down);
  });
  EXPECT_TRUE(highlighted(28, 2));
  EXPECT_EQ(s.text(2, 28, 39), "         F24");
  EXPECT_EQ(s.attr(1, 25), 30);
}

TEST_F(FileListMoves, RightGoesToTheSameRowOfTheNextColumnOnlyWhenThereIsAName) {
  // Right moves 24 names on: from F01 in row 3 to F25 in the same row.
  after([](Scenario& s) { s.ext(scan::Down).ext(scan::Right); });
  EXPECT_TRUE(highlighted(28, 3));
  s.clear_tones();
  after([](Scenario& s) {
    // Ten steps reach F10 in row 12. Right would need name 34, but the list ends at F29, so the
    // highlight stays where it is.
    for (int j = 0; j < 10; ++j) s.ext(scan::Down);
    s.ext(scan::Right);  // row 11 of the second column is empty
  });
  EXPECT_TRUE(s.beeped(50));
  EXPECT_TRUE(highlighted(1, 12));
}

TEST_F(FileListMoves, DownPastTheLastNameBeepsAndOrdinaryKeysBeep) {
  after([](Scenario& s) {
    // 29 steps reach F29, the sixth name of the second column, in row 7. The 30th has nowhere to
    // go and beeps.
    for (int j = 0; j < 30; ++j) s.ext(scan::Down);
  });
  EXPECT_TRUE(highlighted(28, 7));  // the 30th name, and one beep past it
  EXPECT_TRUE(s.beeped(50));
  s.clear_tones();
  after([](Scenario& s) { s.type("x"); });
  EXPECT_TRUE(s.beeped(50));
}

// The 72nd name's date ends in the bottom-right cell; writing it must not
// scroll the list, or the highlight and the name opened part ways.
TEST(FileList, AFullPageKeepsItsRows) {
  // 72 names fill one page of three 24-row columns, 73 start a second page and 144 fill two. The
  // page line is expected when there is more than one page.
  for (int count : {72, 73, 144}) {
    SCOPED_TRACE(count);
    TempDir tmp;
    for (int j = 1; j <= count; ++j) {
      char name[16];
      std::snprintf(name, sizeof name, "ZJP%03d", j);
      Bytes b = small_program();
      b[18 + 2] = static_cast<uint8_t>(j);  // each file its own first address
      write_file(name, b);
    }
    Scenario s;
    s.ext(scan::Down);
    open_with(s);
    EXPECT_EQ(s.text(2, 1, 12), "        P001");
    EXPECT_EQ(s.text(25, 55, 66), "        P072");
    EXPECT_EQ(s.attr(1, 3), 126);  // the highlight on P002
    EXPECT_EQ(s.text(3, 1, 12), "        P002");
    EXPECT_EQ(s.attr(1, 1), 14);
    // Adding 71 before dividing rounds up: 73 names give 144 / 72 = 2 pages, and 144 names give
    // 215 / 72 = 2.
    if (count > 72) EXPECT_EQ(s.text(1, 60, 74), "Стpаница 1 из " + std::to_string((count + 71) / 72));
    else EXPECT_EQ(s.text(1), std::string(80, ' '));

    // Opening after the same Down shows that the file loaded is the one highlighted: P002, with
    // first address 0x0802.
    Scenario t;
    t.ext(scan::Down).enter();
    EXPECT_EQ(open_with(t).result, 2);
    EXPECT_EQ(numb[0].number, 0x0800 + 2);
  }
}

TEST(FileList, NamesPast72GoOnASecondPageAndCanBeChosen) {
  TempDir tmp;
  Scenario s;
  for (int j = 0; j < 75; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, "ZJF%02d", j);
    Bytes b = small_program();
    b[18 + 2] = static_cast<uint8_t>(j);  // each file its own first address
    write_file(name, b);
  }
  // No further key follows, so the second page stays up with the three names left over, F72 to
  // F74.
  s.ext(scan::PgDn);
  open_with(s);
  EXPECT_EQ(s.text(1, 60, 74), "Стpаница 2 из 2");
  EXPECT_EQ(s.text(2, 1, 12), "         F72");
  EXPECT_EQ(s.text(4, 1, 12), "         F74");
  EXPECT_EQ(s.text(5, 1, 12), std::string(12, ' '));

  // Right from the third column reaches the same page; Enter loads F74.
  s.ext(scan::Down).ext(scan::Down);
  // Two Downs reach F02 in row 4. Right then passes F26 and F50, and the third press turns the
  // page to the same row, which holds F74.
  for (int j = 0; j < 3; ++j) s.ext(scan::Right);
  s.enter();
  const Opened o = open_with(s);
  EXPECT_EQ(o.result, 2);
  EXPECT_EQ(numb[0].number, 0x0800 + 74);
  // Left goes back to the first page.
  s.ext(scan::PgDn).ext(scan::Left).enter();
  open_with(s);
  // Left from F72, the first name of page two, goes to the top of the third column on page one: 72
  // - 24 = 48.
  EXPECT_EQ(numb[0].number, 0x0800 + 48);
}

TEST(FileList, EscIsACancelledOpenThatKeepsTheProgram) {
  TempDir tmp;
  Scenario s;
  write_file("ZJPROG1", small_program());
  fill_store(40, 5, 3);
  auto before = std::make_unique<Snapshot>();
  s.ext(scan::Down).esc();
  // Non-zero start values make it visible which entries a cancelled open writes: the first four
  // become 0 and the fifth keeps its 5.
  int par[7] = {1, 2, 3, 4, 5, 6, 7};
  int r = 0;
  ASSERT_TRUE(s.run([&] { r = wrrd(numb, text, met, 0, 40, 5, 3, 11, 0, par, 0, buf_t); }));
  EXPECT_EQ(r, kOpenCancelled);
  EXPECT_EQ(std::vector<int>(par, par + 5), (std::vector<int>{0, 0, 0, 0, 5}));
  EXPECT_TRUE(before->unchanged());
  EXPECT_TRUE(s.text(25).starts_with("F1 команды"));
}

// ---- refused files --------------------------------------------------------------------

struct RefusedCase {
  // The bytes come from a function, so a case's file is built when its test runs.
  const char* name;
  std::function<Bytes()> bytes;
  const char* message;
};

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

Bytes with_header(Bytes head, Bytes body) {
  head.insert(head.end(), body.begin(), body.end());
  return head;
}
Bytes body_of_small() {
  // The 18 header bytes are cut off, so that the same records can be put behind a header that does
  // not fit them.
  Bytes b = small_program();
  return Bytes(b.begin() + 18, b.end());
}
Bytes small_with_line0(int metka, int row, int ncomment) {
  Bytes b = small_program();
  b[18] = static_cast<uint8_t>(metka);
  b[18 + 5] = static_cast<uint8_t>(row);
  b[18 + 6] = static_cast<uint8_t>(ncomment);
  return b;
}

TEST_P(RefusedFile, ShowsItsMessageAndLeavesTheStoreAsItWas) {
  const RefusedCase& c = GetParam();
  TempDir tmp;
  Scenario s;
  write_file("ZJBAD", c.bytes());
  fill_store(20, 4, 2);
  // The snapshot is taken after the store is filled and before the open, so a refused file that
  // had overwritten even part of the store would be noticed.
  auto before = std::make_unique<Snapshot>();
  s.enter();
  open_with(s);
  EXPECT_NE(s.text(5).find(c.message), std::string::npos) << s.text(5);
  EXPECT_NE(s.text(6).find("Повтоpите ввод или нажмите Esc"), std::string::npos);
  EXPECT_TRUE(before->unchanged());
  // Another key gives the list again; Esc then gives up.
  s.enter().key(' ').esc();
  const Opened o = open_with(s);
  EXPECT_EQ(o.result, kOpenCancelled);
  EXPECT_TRUE(before->unchanged());
}

// Most cases change one thing in the valid program or go one step past a limit. An imax of -1 is
// an empty program, so -2 is the first one refused. The three damaged-line cases point one past
// the label count, one past the comment count, and at table row 250.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusedFile,
    ::testing::Values(
        RefusedCase{"LettersInHeader", [] { return with_header(field("2x"), Bytes(12, 0)); }, "не число"},
        RefusedCase{"HeaderOnly", [] { return header(2, 1, 1); }, "обоpван"},
        RefusedCase{"NoZeroInField", [] {
          Bytes b = small_program();
          // Six digits fill the field and leave no room for the ending zero, so the field is
          // refused although its digits spell a valid 2.
          std::memcpy(b.data(), "000002", 6);
          return b;
        }, "не число"},
        RefusedCase{"NegativeComments", [] {
          Bytes h = header(2, 1, 1);
          std::memcpy(&h[6], "-1\0", 3);
          return with_header(h, body_of_small());
        }, "не число"},
        RefusedCase{"ImaxMinus2", [] { return header(-2, 0, 0); }, "не число"},
        RefusedCase{"Lines8192", [] { return header(8191, 0, 0); }, "не помещается"},
        RefusedCase{"Comments2501", [] { return header(0, 2500, 0); }, "не помещается"},
        RefusedCase{"Labels201", [] { return header(0, 0, 200); }, "не помещается"},
        RefusedCase{"ShortFile", [] {
          Bytes b = small_program();
          // One byte less than the header promises is refused as cut off, and one byte more, in
          // ExtraByte below, as too long: the size has to match exactly.
          b.pop_back();
          return b;
        }, "обоpван"},
        RefusedCase{"PromisesTenLines", [] { return with_header(header(9, 1, 1), body_of_small()); }, "обоpван"},
        RefusedCase{"ExtraByte", [] {
          Bytes b = small_program();
          b.push_back(0);
          return b;
        }, "длиннее"},
        RefusedCase{"LabelIndexPastCount", [] { return small_with_line0(2, 201, 1); }, "испоpчен"},
        RefusedCase{"CommentIndexPastCount", [] { return small_with_line0(1, 201, 2); }, "испоpчен"},
        RefusedCase{"TableRowPastTable", [] { return small_with_line0(1, 250, 1); }, "испоpчен"}),
    [](const auto& pi) { return std::string(pi.param.name); });

// ---- vvod1 ----------------------------------------------------------------------------

struct InputCase {
  const char* name;
  std::function<void(Scenario&)> keys;
  // The results expected below are 0 for Enter after text, 305 for Enter at the first position, 27
  // for Esc and 301 for Right past the end.
  int result;
  const char* buffer;
  const char* screen;  // columns 10..15 of row 5
};

class NameInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(NameInput, KeysResultBufferAndScreen) {
  const InputCase& c = GetParam();
  Scenario s;
  c.keys(s);
  // The buffer starts out zeroed and is much longer than the four positions asked for, so the
  // comparison with the expected text finds an ending zero.
  char name[32] = {};
  int r = -99;
  window(1, 1, 80, 25);
  gotoxy(10, 5);
  ASSERT_TRUE(s.run([&] { r = vvod1(4, name); }));
  EXPECT_EQ(r, c.result);
  EXPECT_STREQ(name, c.buffer);
  // Six columns are read for a four-position input, so a character drawn past the field would
  // show.
  EXPECT_EQ(s.text(5, 10, 15), c.screen);
}

// Buffer and screen can differ: after Backspace the screen shows AB while the buffer keeps ABC. At
// the fourth position new characters replace the old one, so ABCDEF leaves ABCF. Left moves back
// onto B without erasing it, and X then takes its place. The Cyrillic letter is stored as the
// single CP866 byte 0x86.
INSTANTIATE_TEST_SUITE_P(
    Keys, NameInput,
    ::testing::Values(
        InputCase{"BackspaceBlanksOnlyTheScreen", [](Scenario& s) { s.type("ABC").key(8).enter(); }, 0, "ABC", "AB    "},
        InputCase{"EnterAtFirstPosition", [](Scenario& s) { s.enter(); }, 305, "", "      "},
        InputCase{"Esc", [](Scenario& s) { s.type("A").esc(); }, 27, "A", "A     "},
        InputCase{"AltHIsLatinP", [](Scenario& s) { s.ext(35).type("q").enter(); }, 0, "pq", "pq    "},
        InputCase{"RightPastTheEnd", [](Scenario& s) { s.type("AB").ext(scan::Right).ext(scan::Right); }, 301, "AB", "AB    "},
        InputCase{"LastPositionIsOverwritten", [](Scenario& s) { s.type("ABCDEF").enter(); }, 0, "ABCF", "ABCF  "},
        InputCase{"LeftThenOverwrite", [](Scenario& s) { s.type("AB").ext(scan::Left).type("X").enter(); }, 0, "AX", "AX    "},
        InputCase{"CyrillicStaysCp866", [](Scenario& s) { s.type("Ж").enter(); }, 0, "\x86", "Ж     "}),
    [](const auto& pi) { return std::string(pi.param.name); });

TEST(NameInput, BeepsAtTheLastPositionAndLeftOfTheFirst) {
  Scenario s;
  // One script covers both occasions: Left before anything is typed, and E as a fifth character
  // for four positions.
  s.ext(scan::Left).type("ABCDE").enter();
  char name[32] = {};
  s.run([&] { vvod1(4, name); });
  EXPECT_TRUE(s.beeped(50));
  EXPECT_TRUE(s.beeped(20));
}
