// Exercises with automatic checking: the exercise file (title, statement,
// start address, RAM range and cases), the headless run of a program on
// every case, and the record of the exercises solved in the current
// directory. Nothing here draws on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TEST.h"

namespace exercise {

// Exercise files end in this; the list takes them from the current
// directory first, then from beside the program.
inline constexpr std::string_view kExtension = ".zad";
// The exercises solved in the current directory, one name a line.
inline constexpr const char* kSolvedFile = "RESHENO.TXT";

constexpr int kPageColumns = 76;  // the statement page
constexpr int kPageRows = 21;
constexpr int kTitleLength = 60;
constexpr uint64_t kDefaultLimit = 100000;  // cycles, when the file names none

// One thing a case sets before the run or demands after it, in the order
// the file gives them.
struct Item {
  enum Kind : uint8_t {
    Reg,        // index: register code (B 0 ... L 5, A 7); values[0]
    Pair,       // index: code of the high register (B, D, H); values[0] 16-bit
    Sp,         // values[0]
    Flag,       // index: flag in pris (F_Z ...); values[0] 0 or 1
    Ram,        // address: the first cell; values: bytes from there on
    Port,       // index: port; before: the bytes IN reads in turn (the last
                // one repeats); after: the bytes OUT must write, in order
    Interrupt,  // before: after `count` instructions, vector `address`
    Halt,       // after: the run must end at HLT
    Limit,      // after: at most `count` cycles
  };
  Kind kind = Reg;
  int index = 0;
  uint16_t address = 0;
  uint64_t count = 0;
  std::vector<int> values;
};

struct Case {
  bool shown = false;        // an example on the statement page
  int line = 0;              // where it starts in the file
  std::vector<Item> before;  // the state set up before the run
  std::vector<Item> after;   // what must hold when it ends
};

// All texts are code page 866.
struct Exercise {
  std::string name;               // file name without the extension
  std::string title;
  std::vector<std::string> text;  // the statement, one entry a row
  uint16_t start = 0;             // the program's first address
  uint16_t ram_first = 0, ram_last = 0;
  uint64_t limit = kDefaultLimit;
  std::vector<Case> cases;
};

// Reads an exercise file (UTF-8). False with a code page 866 message naming
// the line when the text breaks a rule of the format.
bool parse(std::string_view utf8, Exercise& out, std::string& error);
bool load(const std::string& path, Exercise& out, std::string& error);

// The statement page as shown: the title, the statement and the examples,
// each row at most kPageColumns characters.
std::vector<std::string> page_rows(const Exercise& ex);

// A case's items as a statement shows them ("A=05 [8000]=12 34 ..."), code
// page 866; `after` for the demands after the run.
std::string describe(const std::vector<Item>& items, bool after);

// ---- checking ----------------------------------------------------------------
struct Program {
  const number* lines;
  int imax;
};

// The outcome of every case: failure texts (code page 866, without the case
// number) by case, empty for a case that holds; `program_fault` when the
// program cannot be run at all (no line at the start address).
struct Report {
  std::string program_fault;
  std::vector<std::string> failures;
  int passed() const;
  bool all_passed() const { return program_fault.empty() && passed() == static_cast<int>(failures.size()); }
  // "Верно", or the first failure as "Случай 2: A = 05, ожидалось 06".
  std::string summary() const;
  int first_failure() const;  // index of the first failing case, -1 none
};

// Runs the program from the exercise's start address on every case, with no
// screen and no keyboard.
Report check(const Exercise& ex, const Program& program);

// ---- the exercises on offer and the solved ones -----------------------------------
struct Entry {
  std::string name;  // without the extension
  std::string path;
};
// The current directory's exercise files, then those beside the program
// that none of them shadows; by name.
std::vector<Entry> list();
std::vector<std::string> solved();
// Adds the name to the record unless it is there; false when it cannot be written.
bool mark_solved(const std::string& name);

}  // namespace exercise
