// Exercises: every exercise that comes with the program reads, fits its page
// and is passed by its reference solution, and wrong solutions fail with the
// right text, through the runner and through `t8080 check`; the runner's
// rules on small programs; the refusals of the format; and the way a student
// takes: the list from the start screen, the statement, the check in the
// editor and the record of solved exercises.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DATA.h"
#include "EXERCISE.h"
#include "WORK.h"
#include "FUNK1.h"
#include "cp866.h"
#include "files_support.h"
#include "scenario.h"

using filetest::beside_tests;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = T8080_SOURCE_DIR;

std::string utf8(const std::string& cp) { return console::cp866_to_utf8(cp); }

exercise::Exercise exercise_named(const std::string& name) {
  exercise::Exercise ex;
  std::string error;
  EXPECT_TRUE(exercise::load((kSource / "data/exercises" / (name + ".zad")).string(), ex, error)) << utf8(error);
  return ex;
}

struct Shell {
  int status;
  std::string out;
};

Shell shell(const std::string& command) {
  const std::string cmd = command + " >shell.out 2>&1";
  const int raw = std::system(cmd.c_str());
  std::stringstream ss;
  ss << std::ifstream("shell.out").rdbuf();
  fs::remove("shell.out");
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ss.str()};
}

std::string t8080() { return "'" + beside_tests("t8080") + "'"; }

// A listing of the tests' own built into a program file by the tool.
progfile::Image built(const fs::path& listing, const std::string& out) {
  const Shell b = shell(t8080() + " build -a '" + listing.string() + "' " + out);
  EXPECT_EQ(b.status, 0) << b.out;
  progfile::Image image;
  EXPECT_EQ(progfile::parse(filetest::read_file(out), progfile::kProgramLimits, image), progfile::Fault::none);
  return image;
}

std::vector<std::string> exercise_names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kSource / "data/exercises"))
    if (e.path().extension() == ".zad") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A program of one byte a line from `base`, each line with its table row.
struct Bytes {
  std::vector<number> lines;
  Bytes(unsigned base, const std::vector<int>& bytes) {
    int due = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      const int row = due > 0 ? 246 : std::max(lookup_code(bytes[k]), 0);
      due = due > 0 ? due - 1 : row_length(row) - 1;
      lines.push_back(number{0, static_cast<uint16_t>(base + k), static_cast<uint16_t>(row << 8 | bytes[k]), 0});
    }
  }
  exercise::Program program() const { return {lines.data(), static_cast<int>(lines.size()) - 1}; }
};

exercise::Exercise parsed(const std::string& text) {
  exercise::Exercise ex;
  std::string error;
  EXPECT_TRUE(exercise::parse(text, ex, error)) << utf8(error);
  return ex;
}

}  // namespace

// ---- the exercises that come with the program -----------------------------------

TEST(Exercises, EveryOneReadsFitsItsPageAndItsReferenceSolutionPassesEveryCase) {
  TempDir tmp;
  const auto names = exercise_names();
  EXPECT_GE(names.size(), 24u);
  std::set<std::string> titles;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const exercise::Exercise ex = exercise_named(name);
    EXPECT_TRUE(titles.insert(ex.title).second) << "a second exercise titled " << utf8(ex.title);
    const auto rows = exercise::page_rows(ex);
    EXPECT_LE(rows.size(), static_cast<std::size_t>(exercise::kPageRows));
    for (const auto& r : rows) EXPECT_LE(r.size(), static_cast<std::size_t>(exercise::kPageColumns)) << utf8(r);
    EXPECT_TRUE(std::any_of(ex.cases.begin(), ex.cases.end(), [](const auto& c) { return c.shown; }))
        << "no example on the page";

    const fs::path solution = kSource / "tests/exercises" / (name + ".lst");
    ASSERT_TRUE(fs::exists(solution)) << "no reference solution";
    const progfile::Image image = built(solution, "ZJ" + name);
    const exercise::Report report = exercise::check(ex, {image.lines.data(), image.imax});
    EXPECT_TRUE(report.all_passed()) << utf8(report.summary());
    EXPECT_EQ(utf8(report.summary()), "Верно");
  }
}

// Each wrong solution fails with the text the student sees; the tool prints
// it after the count of cases passed and exits with 1.
TEST(Exercises, WrongSolutionsFailWithTheirDifference) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"01-mvi", "0 из 1; Случай 1: A = 06, ожидалось 05"},
      {"02-mov", "0 из 3; В программе нет строки с адресом 0800"},
      {"03-lda-sta", "0 из 3; Случай 1: [8010] = 00, ожидалось 3C"},
      {"04-lhld-shld", "0 из 3; Случай 1: чтение 9000 вне ОЗУ и программы"},
      {"07-add", "2 из 4; Случай 2: флаг C = 0, ожидалось 1"},
      {"09-inr-dcr", "0 из 3; Случай 1: непонятная команда 08 по адресу 0804"},
      {"12-daa", "0 из 4; Случай 1: [8002] = 7D, ожидалось 83"},
      {"18-fill", "0 из 3; Случай 1: больше 5000 тактов: программа не остановилась"},
      {"22-sort", "0 из 4; Случай 1: программа не остановилась на HLT"},
      {"23-push-pop", "0 из 2; Случай 1: запись в FFFF за границей ОЗУ"},
      {"24-call", "0 из 4; Случай 1: переход на 0900 - вне программы"},
      {"25-params", "0 из 3; Случай 1: HL = 8011, ожидалось 8010"},
      {"26-in-out", "0 из 3; Случай 1: ввод из порта 02, а в задании такого порта нет"},
      {"27-poll", "0 из 3; Случай 1: порт 02, вывод 1 = 81, ожидалось 04"},
      {"28-running", "0 из 1; Случай 1: порт 01: выведено байтов 7, ожидалось 8"},
      {"29-interrupt", "0 из 2; Случай 1: прерывание после 3-й команды не принято: прерывания запрещены"},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("ZW") + c.name;
    built(kSource / "tests/exercises/wrong" / (std::string(c.name) + ".lst"), file);
    const std::string exercise = (kSource / "data/exercises" / (std::string(c.name) + ".zad")).string();
    const Shell run = shell(t8080() + " check '" + exercise + "' " + file);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, file + ": " + c.shown + "\n");
  }
}

// One line a file, in order; the status is 0 only when every file passes.
TEST(Exercises, CheckToolTakesSeveralFiles) {
  TempDir tmp;
  const std::string exercise = (kSource / "data/exercises/03-lda-sta.zad").string();
  built(kSource / "tests/exercises/03-lda-sta.lst", "ZJgood");
  built(kSource / "tests/exercises/wrong/03-lda-sta.lst", "ZJbad");
  Shell run = shell(t8080() + " check '" + exercise + "' ZJgood ZJgood");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ZJgood: 3 из 3\nZJgood: 3 из 3\n");
  run = shell(t8080() + " check '" + exercise + "' ZJbad ZJgood");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "ZJbad: 0 из 3; Случай 1: [8010] = 00, ожидалось 3C\nZJgood: 3 из 3\n");
  run = shell(t8080() + " check '" + exercise + "' ZJnone ZJgood");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ZJnone: cannot read"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ZJgood: 3 из 3"), std::string::npos) << run.out;
  run = shell(t8080() + " check ZJgood ZJgood");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ZJgood: "), std::string::npos) << run.out;
  EXPECT_EQ(shell(t8080() + " check '" + exercise + "'").status, 2);
}

// ---- the runner's rules ------------------------------------------------------------

TEST(ExerciseRunner, InputBytesInTurnOutputInOrderInterruptsAndLimits) {
  const std::string head = "title: t\nstart: 0000\nram: 8000-80FF\ntext:\nend\n";
  // JMP 0010; handler at 0008: MVI B,77, RET; at 0010: LXI SP,8100, NOP,
  // NOP, EI, NOP, HLT, HLT.
  const Bytes handler(0x0000, {0xC3, 0x10, 0x00, 0, 0, 0, 0, 0, 0x06, 0x77, 0xC9, 0, 0, 0, 0, 0,
                               0x31, 0x00, 0x81, 0x00, 0x00, 0xFB, 0x00, 0x76, 0x76});
  // IN 01, OUT 02 three times, then HLT.
  const Bytes echo(0x0000, {0xDB, 0x01, 0xD3, 0x02, 0xDB, 0x01, 0xD3, 0x02, 0xDB, 0x01, 0xD3, 0x02, 0x76});
  struct Case {
    const char* what;
    const Bytes& program;
    const char* lines;  // the case
    const char* summary;
  };
  const Case cases[] = {
      {"the last input byte repeats", echo, "example:\nbefore: IN01=05 06\nafter: OUT02=05 06 06 halt\n", "Верно"},
      {"more bytes written than asked", echo, "case:\nbefore: IN01=05\nafter: OUT02=05 05\n",
       "Случай 1: порт 02: выведено байтов 3, ожидалось 2"},
      {"a request waits for EI; the line not yet run is pushed", handler,
       "case:\nbefore: INT2=0008\nafter: B=77 [80FE]=16 00 SP=8100 halt\n", "Верно"},
      {"a HLT takes a request due later; the line after it is pushed", handler,
       "case:\nbefore: INT100=0008\nafter: B=77 [80FE]=18 00 halt\n", "Верно"},
      {"a request never enabled", echo, "case:\nbefore: IN01=00 INT1=0008\nafter: halt\n",
       "Случай 1: прерывание после 1-й команды не принято: прерывания запрещены"},
      {"the case's own cycle limit", echo, "case:\nbefore: IN01=00\nafter: halt LIMIT=40\n",
       "Случай 1: больше 40 тактов: программа не остановилась"},
      {"flags and registers set before", echo, "case:\nbefore: IN01=00 CY=1 Z=1 HL=1234\nafter: CY=1 Z=1 H=12 L=34\n",
       "Верно"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const exercise::Exercise ex = parsed(head + c.lines);
    EXPECT_EQ(utf8(exercise::check(ex, c.program.program()).summary()), c.summary);
  }
}

// Each case starts from zeros and its own settings; the first failing
// case is the one shown, the others are still counted.
TEST(ExerciseRunner, EveryCaseRunsOnAFreshMachine) {
  const exercise::Exercise ex = parsed(
      "title: t\nstart: 0800\nram: 8000-800F\ntext:\nend\n"
      "example:\nbefore: [8000]=01\nafter: [8000]=02 A=02\n"
      "case:\nafter: [8000]=01 A=01\n"
      "case:\nbefore: [8000]=FF A=33\nafter: [8000]=00 A=00 Z=1\n");
  // LXI HL,8000; INR M; MOV A,M; HLT
  const Bytes program(0x0800, {0x21, 0x00, 0x80, 0x34, 0x7E, 0x76});
  const exercise::Report r = exercise::check(ex, program.program());
  EXPECT_EQ(r.passed(), 3) << "the second case sees none of the first one's RAM";
  EXPECT_EQ(utf8(r.summary()), "Верно");
  const exercise::Exercise wrong = parsed(
      "title: t\nstart: 0800\nram: 8000-800F\ntext:\nend\n"
      "case:\nafter: [8000]=01\ncase:\nafter: [8000]=02\ncase:\nafter: [8000]=03\n");
  const exercise::Report w = exercise::check(wrong, program.program());
  EXPECT_EQ(w.passed(), 1);
  EXPECT_EQ(utf8(w.summary()), "Случай 2: [8000] = 01, ожидалось 02");
}

// ---- the format ----------------------------------------------------------------------

TEST(ExerciseFormat, RefusesWhatBreaksItWithTheLine) {
  const std::string head = "title: t\nstart: 0800\nram: 8000-80FF\ntext:\nend\n";
  std::string long_text = "title: t\nstart: 0800\nram: 8000-80FF\ntext:\n";
  for (int k = 0; k < 19; ++k) long_text += "row\n";
  long_text += "end\nexample:\nafter: A=01\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"start: 0800\nram: 8000-80FF\ntext:\nend\ncase:\nafter: A=01\n", "нужны title:, start: и ram:"},
      {"title: t\nstart: 0800\nram: 8000-A000\n", "строка 3: ОЗУ: конец не раньше начала, не больше 8192 ячеек"},
      {"colour: red\n", "строка 1: неизвестный ключ COLOUR"},
      {head + "case:\nbefore: [9000]=01\nafter: A=01\n", "строка 6: ячейки случая вне ОЗУ задания"},
      {head + "case:\nbefore: HALT\n", "строка 7: HALT - только в after:"},
      {head + "case:\nafter: OUT1FF=01\n", "строка 7: порт пишется так: IN01=0F или OUT01=05 06"},
      {head + "case:\nafter: C=100\n", "строка 7: неверное значение: C=100"},
      {head + "case:\nafter: CY=2\n", "строка 7: неверное значение: CY=2"},
      {head + "case:\n", "строка 6: у случая нет after:"},
      {head, "нет ни одного случая (example: или case:)"},
      {"title: t\ntext:\nno end\n", "нет строки end после текста условия"},
      {long_text, "условие с примерами занимает 24 строк, на странице 21"},
      {"title: t\nstart: 0800\nram: 8000-80FF\ntext:\n" + std::string(77, 'x') + "\nend\n",
       "строка 5: строка условия длиннее 76 знаков"},
      {"title: ≈\n", "строка 1: знак, которого нет в кодовой таблице 866"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    exercise::Exercise ex;
    std::string error;
    EXPECT_FALSE(exercise::parse(c.text, ex, error));
    EXPECT_NE(utf8(error).find(c.error), std::string::npos) << utf8(error);
  }
}

// The example file of README, copied as a teacher copies it, is an exercise.
TEST(ExerciseFormat, TheExampleFileOfTheReadmeReads) {
  std::ifstream readme(kSource / "README.md");
  std::string line, file;
  bool in = false;
  while (std::getline(readme, line)) {
    if (line.find("This one is a whole exercise file:") != std::string::npos) in = true;
    else if (in && line.rfind("    ", 0) == 0) file += line.substr(4) + "\n";
    else if (in && !file.empty()) break;
  }
  ASSERT_FALSE(file.empty()) << "README's example file";
  const exercise::Exercise ex = parsed(file);
  EXPECT_EQ(utf8(ex.title), "Сумма двух байтов");
  EXPECT_EQ(ex.start, 0x800);
  EXPECT_EQ(ex.cases.size(), 2u);
}

TEST(ExerciseFormat, StatementPageShowsTheExamplesOnly) {
  const exercise::Exercise ex = parsed(
      "# remark\nTITLE: Сумма\nstart: 800h\nram: 8000-8001\nlimit: 300\ntext:\n  Сложите.\n# kept\nend\n"
      "example:\nbefore: [8000]=1 2 Z=1 CY=0\nafter: A=3 halt\ncase:\nbefore: [8000]=FF 1\nafter: A=0\n");
  EXPECT_EQ(ex.start, 0x800);
  EXPECT_EQ(ex.limit, 300u);
  ASSERT_EQ(ex.cases.size(), 2u);
  const std::vector<std::string> rows = exercise::page_rows(ex);
  std::vector<std::string> shown;
  for (const auto& r : rows) shown.push_back(utf8(r));
  EXPECT_EQ(shown, (std::vector<std::string>{"Сумма", "", "  Сложите.", "# kept", "",
                                             "Пример 1. До:    [8000]=01 02 флаги Z=1 C=0",
                                             "          После: A=03 HLT"}));
}

// ---- on screen ------------------------------------------------------------------------

namespace {

// Types a program as a student does: "lda " and so on, with the operand bytes.
void type_copy_program(Scenario& s, bool whole) {
  s.type("lda ").enter().type("0080");
  s.type("sta ").enter().type("0180");
  if (whole) s.type("sta ").enter().type("1080");
  s.type("hlt").enter();
}

int row_of_text(const Scenario& s, const std::string& text) {
  for (int y = 1; y <= 25; ++y)
    if (s.text(y).find(text) != std::string::npos) return y;
  return -1;
}

}  // namespace

TEST(ExerciseScreens, FromTheStartScreenToAnEmptyProgramAndACheckThatPasses) {
  TempDir tmp;
  {
    Scenario s;
    s.f(4);
    s.run();
    EXPECT_NE(s.text(25).find("Enter - условие задания"), std::string::npos);
    const int row = row_of_text(s, "03-lda-sta");
    ASSERT_GE(row, 2);
    EXPECT_EQ(s.text(row, 20, 45), "Копирование байта в памяти");
    EXPECT_EQ(s.attr(1, 2), 126) << "the first exercise is chosen";
  }
  {
    Scenario s;
    s.f(4).ext(console::scan::Down).ext(console::scan::Down).enter();
    s.run();
    EXPECT_EQ(s.text(3, 4, 29), "Копирование байта в памяти");
    EXPECT_EQ(s.attr(3, 3), 126);
    EXPECT_NE(row_of_text(s, "Пример 1. До:    [8000]=3C"), -1);
    EXPECT_EQ(s.text(25, 1, 44), "Enter - к программе   Esc - к списку заданий");
    EXPECT_EQ(row_of_text(s, "-push-pop"), -1) << "no list row beside the page";
    EXPECT_EQ(row_of_text(s, "02-mov"), -1);
  }
  Scenario s;
  s.f(4).ext(console::scan::Down).ext(console::scan::Down).enter().enter();
  type_copy_program(s, true);
  s.f(6).f(5);
  s.run();
  EXPECT_EQ(s.text(2, 10, 13), "0800") << "no start-address prompt";
  EXPECT_EQ(s.text(10, 8, 12), "Верно");
  EXPECT_EQ(s.text(11, 8, 35), "Все случаи пройдены: 3 из 3.");
  EXPECT_EQ(s.attr(8, 10), 126);
  std::stringstream solved;
  solved << std::ifstream(exercise::kSolvedFile).rdbuf();
  EXPECT_EQ(solved.str(), "03-lda-sta\r\n");

  Scenario again;
  again.f(4);
  again.run();
  const int row = row_of_text(again, "03-lda-sta");
  EXPECT_EQ(again.text(row, 2, 2), "√");
  EXPECT_EQ(again.text(row - 1, 2, 2), " ");
}

// A failing check names the case and shows an example's state (a hidden
// case's stays unseen); a key gives the editor back with the program as it
// was; the statement comes back from the menu.
TEST(ExerciseScreens, AFailingCheckAndTheStatementLeaveTheProgramAlone) {
  TempDir tmp;
  Scenario s;
  s.f(4).ext(console::scan::Down).ext(console::scan::Down).enter().enter();
  type_copy_program(s, false);
  s.f(6).f(5);
  s.run();
  EXPECT_EQ(s.text(10, 8, 42), "Случай 1: [8010] = 00, ожидалось 3C");
  EXPECT_EQ(s.text(11, 8, 23), "До:    [8000]=3C");
  EXPECT_FALSE(fs::exists(exercise::kSolvedFile));
  const std::string listing = s.text(5) + s.text(8);

  // The example passes, a hidden case fails: its input stays unseen.
  Scenario hidden;
  hidden.f(4).ext(console::scan::Down).ext(console::scan::Down).enter().enter();
  hidden.type("mvi a").enter().type("3c");
  hidden.type("sta ").enter().type("0180");
  hidden.type("sta ").enter().type("1080");
  hidden.type("hlt").enter();
  hidden.f(6).f(5);
  hidden.run();
  EXPECT_EQ(hidden.text(10, 8, 42), "Случай 2: [8001] = 3C, ожидалось 00");
  EXPECT_EQ(hidden.text(11, 8, 34), "Любая клавиша - к программе");
  EXPECT_EQ(row_of_text(hidden, "До:"), -1);

  Scenario nothing_before;
  nothing_before.f(4).enter().enter();
  nothing_before.type("hlt").enter();
  nothing_before.f(6).f(5);
  nothing_before.run();
  EXPECT_EQ(nothing_before.text(10, 8, 37), "Случай 1: A = 00, ожидалось 05");
  EXPECT_EQ(nothing_before.text(11, 8, 15), "До:    -") << "as on the statement page";

  Scenario back;
  back.f(4).ext(console::scan::Down).ext(console::scan::Down).enter().enter();
  type_copy_program(back, false);
  back.f(6).f(5).type(" ").f(6).f(4);
  back.run();
  EXPECT_EQ(back.text(3, 4, 29), "Копирование байта в памяти");
  EXPECT_EQ(back.text(25, 1, 27), "Любая клавиша - к программе");

  Scenario after;
  after.f(4).ext(console::scan::Down).ext(console::scan::Down).enter().enter();
  type_copy_program(after, false);
  after.f(6).f(5).type(" ").f(6).f(4).type(" ");
  after.run();
  EXPECT_EQ(after.text(5) + after.text(8), listing);
  EXPECT_EQ(after.text(25, 1, 8), "F1 коман");
  EXPECT_EQ(editor_state().imax, 6);
  EXPECT_EQ(numb[6].mcod & 0xFF, 0x76);
}

TEST(ExerciseScreens, WithoutAnExerciseTheEntriesSaySoAndEscLeavesTheList) {
  TempDir tmp;
  Scenario s;
  s.f(1).type("0800").enter().f(6).f(5);
  s.run();
  EXPECT_EQ(s.text(10, 8, 26), "Задание не выбрано.");

  Scenario list;
  list.f(4).esc();
  list.run();
  EXPECT_NE(list.text(25).find("F4-задания"), std::string::npos) << "back at the start screen";
}

// ---- the runner against the simulator ------------------------------------------------

namespace {

// A random straight program from 0000 that stays inside the RAM 2000-203F
// and ends at HLT: moves, arithmetic and logic, rotates, DAA, memory through
// HL, BC, DE and direct addresses, the stack, forward jumps and a call of a
// subroutine after the HLT.
std::vector<int> random_program(std::mt19937& g) {
  auto pick = [&](int below) { return static_cast<int>(g() % static_cast<unsigned>(below)); };
  auto reg = [&] {
    static constexpr int kRegs[] = {0, 1, 2, 3, 4, 5, 7};
    return kRegs[pick(7)];
  };
  auto ram = [&] { return 0x2000 + pick(0x3F); };
  std::vector<std::vector<int>> main{{0x31, 0x30, 0x20}};  // LXI SP,2030
  const int n = 10 + pick(40);
  for (int k = 0; k < n; ++k) {
    std::vector<int> ins;
    switch (pick(12)) {
      case 0: ins = {0x40 | reg() << 3 | reg()}; break;                               // MOV r,r
      case 1: ins = {0x06 | reg() << 3, pick(256)}; break;                            // MVI r
      case 2: ins = {0x80 | pick(8) << 3 | reg()}; break;                             // ALU r
      case 3: ins = {0xC6 | pick(8) << 3, pick(256)}; break;                          // ALU byte
      case 4: ins = {(pick(2) ? 0x04 : 0x05) | reg() << 3}; break;                    // INR, DCR
      case 5: {
        static constexpr int kOne[] = {0x03, 0x13, 0x23, 0x0B, 0x1B, 0x2B, 0x09, 0x19, 0x29, 0x39,
                                       0x07, 0x0F, 0x17, 0x1F, 0x27, 0x37, 0x3F, 0x2F, 0x00, 0xEB};
        ins = {kOne[pick(20)]};
        break;
      }
      case 6: {                                                                         // through M
        static constexpr int kM[] = {0x46, 0x4E, 0x7E, 0x70, 0x77, 0x34, 0x35, 0x86, 0x96, 0xAE, 0xBE, 0x36};
        const int a = ram(), op = kM[pick(12)];
        ins = {0x21, a & 0xFF, a >> 8, op};
        if (op == 0x36) ins.push_back(pick(256));
        break;
      }
      case 7: {                                                                         // direct
        static constexpr int kDirect[] = {0x32, 0x3A, 0x22, 0x2A};
        const int a = ram();
        ins = {kDirect[pick(4)], a & 0xFF, a >> 8};
        break;
      }
      case 8: {                                                                         // LDAX, STAX
        const int a = ram(), pair = pick(2);
        ins = {pair ? 0x11 : 0x01, a & 0xFF, a >> 8, (pair ? 0x12 : 0x02) | (pick(2) ? 0x08 : 0)};
        break;
      }
      case 9: ins = {0xC5 | pick(4) << 4, 0xC1 | pick(4) << 4}; break;                 // PUSH, POP
      case 10: ins = {0xC5 | pick(3) << 4, 0xE3, 0xC1 | pick(3) << 4}; break;          // XTHL
      default: ins = {pick(2) ? 0xC2 | pick(8) << 3 : 0xC4 | pick(8) << 3}; break;     // Jcc, Ccc
    }
    main.push_back(ins);
  }
  // Addresses: main's instructions, HLT, then the subroutine.
  std::vector<int> at;
  int address = 0;
  for (const auto& ins : main) at.push_back(address), address += ins.size() + (ins.size() == 1 && ((ins[0] & 0xC7) == 0xC2 || (ins[0] & 0xC7) == 0xC4) ? 2 : 0);
  const int end = address;  // the HLT
  const int sub = end + 1;
  std::vector<int> p;
  for (std::size_t k = 0; k < main.size(); ++k) {
    const auto& ins = main[k];
    p.insert(p.end(), ins.begin(), ins.end());
    if (ins.size() == 1 && (ins[0] & 0xC7) == 0xC2) {  // a jump forward, at most to the HLT
      const std::size_t to = std::min(main.size(), k + 1 + static_cast<std::size_t>(pick(3)));
      const int target = to < main.size() ? at[to] : end;
      p.insert(p.end(), {target & 0xFF, target >> 8});
    } else if (ins.size() == 1 && (ins[0] & 0xC7) == 0xC4) {
      p.insert(p.end(), {sub & 0xFF, sub >> 8});
    }
  }
  p.push_back(0x76);
  p.insert(p.end(), {0x3C, 0x80 | reg(), 0xC9});  // INR A, ADD r, RET
  return p;
}


// What the simulator's automatic run leaves, the runner must demand and find:
// registers, flags, SP, the RAM and the cycles (the limit holds at the
// simulator's T and fails one cycle below it).
// The program run by the simulator's automatic run, then by the runner on a
// case that demands what the simulator left (both start from zeros); the runner's texts for that
// case and for one with a limit a cycle below the simulator's T.
std::array<std::string, 2> against_simulator(const std::vector<int>& bytes) {
  const Bytes program(0x0000, bytes);
  for (std::size_t k = 0; k < program.lines.size(); ++k) numb[k] = program.lines[k];
  console::HeadlessBackend backend;
  backend.byte(' ');
  backend.type("00002000203f");
  backend.ext(console::scan::F5);
  backend.ext(console::scan::F7, console::HeadlessBackend::kNeverVisible);
  console::reset_screen();
  console::set_backend(&backend);
  int par[7] = {};
  bool ended = true;
  try {
    work(numb, ::text, met, 0, 0, program.program().imax, 0, 317, 2, par, 0);
  } catch (const console::ScriptEnd&) {
    ended = false;
  }
  console::set_backend(nullptr);
  if (!ended) return {"the simulator's run did not end at HLT", ""};
  const Machine& after = sim_state();
  auto items = [](const Machine& m) {
    char s[160];
    std::snprintf(s, sizeof s, "A=%X B=%X C=%X D=%X E=%X H=%X L=%X SP=%X Z=%d M=%d CY=%d AC=%d P=%d [2000]=",
                  m.ron[7] & 0xFF, m.ron[0] & 0xFF, m.ron[1] & 0xFF, m.ron[2] & 0xFF, m.ron[3] & 0xFF,
                  m.ron[4] & 0xFF, m.ron[5] & 0xFF, m.SP & 0xFFFF, m.pris[0] & 1, m.pris[1] & 1, m.pris[2] & 1,
                  m.pris[3] & 1, m.pris[4] & 1);
    std::string out = s;
    for (int c = 0; c < 0x40; ++c) {
      std::snprintf(s, sizeof s, c ? " %X" : "%X", m.ozy[c] & 0xFF);
      out += s;
    }
    return out;
  };
  const std::string below = std::to_string(after.cycles - 1);
  const exercise::Exercise ex =
      parsed("title: t\nstart: 0000\nram: 2000-203F\ntext:\nend\ncase:\nafter: " +
             items(after) + " halt LIMIT=" + std::to_string(after.cycles) + "\ncase:\nafter: halt LIMIT=" + below + "\n");
  const exercise::Report r = exercise::check(ex, program.program());
  return {utf8(r.failures[0]), utf8(r.failures[1]) == "больше " + below + " тактов: программа не остановилась"
                                   ? std::string()
                                   : utf8(r.failures[1])};
}

}  // namespace

// What the simulator's automatic run leaves, the runner must demand and find:
// registers, flags, SP, the RAM and the cycles (the limit holds at the
// simulator's T and fails one cycle below it).
TEST(ExerciseRunner, AgreesWithTheSimulatorOnRandomPrograms) {
  std::mt19937 g(20);
  for (int n = 0; n < 500; ++n) {
    SCOPED_TRACE("program " + std::to_string(n));
    const std::vector<int> bytes = random_program(g);
    const auto texts = against_simulator(bytes);
    if (texts[0].empty() && texts[1].empty()) continue;
    std::string listing;
    for (int b : bytes) listing += std::to_string(b) + ",";
    ADD_FAILURE() << texts[0] << " / " << texts[1] << "\n" << listing;
    break;
  }
}

// A teacher's file in the current directory takes the place of the built-in
// one of its name; a broken file is listed and says what is wrong.
TEST(ExerciseScreens, TheCurrentDirectorysFilesComeFirstAndABrokenOneSaysWhy) {
  TempDir tmp;
  std::ofstream("01-mvi.zad") << "title: Своё задание\nstart: 0900\nram: 8000-80FF\ntext:\nСвоё.\nend\n"
                                 "example:\nafter: A=01\n";
  std::ofstream("00-bad.zad") << "title: Без случаев\nstart: 0800\nram: 8000-80FF\n";
  Scenario s;
  s.f(4).ext(console::scan::End).ext(console::scan::Home).enter();
  s.run();
  EXPECT_EQ(s.text(2, 4, 9), "00-bad");
  EXPECT_EQ(s.text(2, 20, 41), "ошибка в файле задания");
  EXPECT_EQ(s.text(3, 20, 31), "Своё задание");
  EXPECT_EQ(row_of_text(s, "Числа в регистры"), -1);
  EXPECT_EQ(s.text(11, 8, 48), "нет ни одного случая (example: или case:)");

  Scenario own;
  own.f(4).ext(console::scan::Down).enter().enter();
  own.run();
  EXPECT_EQ(own.text(2, 10, 13), "0900") << "the teacher's start address";
}

// A difference or an example too long for the box goes on in the next rows,
// under its lead, and the box grows to hold them.
TEST(ExerciseScreens, LongRowsOfTheCheckWrapInTheBox) {
  TempDir tmp;
  std::ofstream("00-long.zad") << "title: Длинный пример\nstart: 0800\nram: 8000-80FF\ntext:\nТекст.\nend\n"
                                  "example:\nbefore: INT1=0008\n"
                                  "after: [8000]=01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 halt\n";
  Scenario s;
  s.f(4).enter().enter();
  s.type("hlt").enter();
  s.f(6).f(5);
  s.run();
  EXPECT_EQ(s.text(10, 8, 68), "Случай 1: прерывание после 1-й команды не принято: прерывания");
  EXPECT_EQ(s.text(11, 8, 26), "          запрещены");
  EXPECT_EQ(s.text(12, 8, 47), "До:    прерывание 0008 после 1-й команды");
  EXPECT_EQ(s.text(13, 8, 71), "После: [8000]=01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11");
  EXPECT_EQ(s.text(14, 8, 26), "       12 13 14 HLT");
  EXPECT_EQ(s.text(15, 8, 34), "Любая клавиша - к программе");
  EXPECT_EQ(s.attr(16, 10), 126) << "the box's lower edge";
}
