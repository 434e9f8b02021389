// Exercises with automatic checking: the exercise file format, the statement
// page's rows, the headless case runner and the record of solved exercises.
//
// The runner executes the program with the simulator's executor on a
// machine and a bus of its own: RAM and the program as read-only memory as
// in the simulator, IN reading the case's bytes, OUT recorded, every fault
// (a transfer out of the program, a write outside the RAM, an unknown code,
// the cycle limit) ending the case with its text instead of a dialog.
#include "EXERCISE.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "MENU_ME.h"
#include "CPU8080.h"
#include "WORK.h"
#include "cp866.h"

namespace exercise {

// ---- the file format -------------------------------------------------------------
namespace {

// Only ASCII letters are meant to change, so keys and names can be typed in either case. The cast
// to unsigned char is needed because toupper is undefined for negative values, and the Cyrillic
// letters of code page 866 lie above 7F.
std::string upper_ascii(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Strips blanks and tabs only. A CR stays, which is why the callers that read CR LF text take it
// off themselves. A string of nothing but blanks gives an empty one.
std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// 1..digits hexadecimal digits, an optional trailing H; -1 otherwise.
long hex_of(std::string_view s, std::size_t digits) {
  // The H goes before the length is checked, so 8000H passes as four digits, while 0FFH is three
  // digits and fails where two are allowed. A lone H leaves nothing and gives -1.
  if (!s.empty() && (s.back() == 'H' || s.back() == 'h')) s.remove_suffix(1);
  if (s.empty() || s.size() > digits) return -1;
  long v = 0;
  for (char c : s) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                              : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

std::optional<uint64_t> decimal_of(std::string_view s) {
  // Twelve digits at most keep the sum far below the range of uint64_t, so the loop needs no
  // overflow check.
  if (s.empty() || s.size() > 12) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// One name an item can have to the left of "=", with the kind it makes and the index into the
// machine's registers or flags. For a pair the index is that of its high register; the low one is
// taken as index + 1.
struct Name {
  const char* text;
  Item::Kind kind;
  int index;
};
// The carry flag has to be written CY in the file because C already names the register. Names are
// compared whole, so the order of the rows does not matter.
constexpr Name kNames[] = {
    {"A", Item::Reg, R_A},    {"B", Item::Reg, R_B},    {"C", Item::Reg, R_C},    {"D", Item::Reg, R_D},
    {"E", Item::Reg, R_E},    {"H", Item::Reg, R_H},    {"L", Item::Reg, R_L},    {"BC", Item::Pair, R_B},
    {"DE", Item::Pair, R_D},  {"HL", Item::Pair, R_H},  {"SP", Item::Sp, 0},      {"Z", Item::Flag, F_Z},
    {"M", Item::Flag, F_M},   {"CY", Item::Flag, F_C},  {"AC", Item::Flag, F_AC}, {"P", Item::Flag, F_P},
};
Item make(Item::Kind kind) {
  Item item;
  item.kind = kind;
  return item;
}

// Both tables are indexed with the R_ and F_ constants stored in the items, so their order must
// follow those constants. Pair names are built from two neighbours, for example B and C.
constexpr const char* kRegNames[8] = {"B", "C", "D", "E", "H", "L", "M", "A"};
constexpr const char* kFlagNames[5] = {"Z", "M", "C", "AC", "P"};

// Reads an exercise line by line into the Exercise it was given. The first error ends the reading,
// and checks that need the whole file wait for finish. One object serves one file, since its line
// count and seen flags are not reset.
class Parser {
 public:
  explicit Parser(Exercise& ex) : ex_(ex) {}

  bool run(std::string_view utf8, std::string& error) {
    bool mapped = true;
    // Everything after this works on code page 866 text, one byte for each character, so byte
    // lengths can be compared with column widths.
    const std::string text = console::utf8_to_cp866(utf8, &mapped);
    if (!mapped) fail_unmapped(utf8);
    // With an unmapped character the stream is left empty, so the loop does nothing and the error
    // set by fail_unmapped is the one returned.
    std::istringstream in(mapped ? text : std::string());
    std::string raw;
    while (std::getline(in, raw)) {
      ++line_;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      if (!line(raw)) break;
    }
    // A text block still open at the end of the file would have swallowed all the keys after it,
    // so this is reported before finish complains of their absence.
    if (error_.empty() && in_text_) fail("нет строки end после текста условия"_cp);
    if (error_.empty()) finish();
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    return true;
  }

 private:
  // The message, after the line it is about (none for the file as a whole).
  bool fail(const std::string& what) {
    // Returns false in every case, so a caller can write "return fail(...)". With line_ at 0 the
    // message carries no line number.
    char where[32] = "";
    if (line_ > 0) std::snprintf(where, sizeof where, "%s %d: ", "строка"_cp, line_);
    error_ = where + what;
    return false;
  }
  // Names the first line with a character code page 866 lacks.
  void fail_unmapped(std::string_view utf8) {
    // The conversion of the whole file tells only that some character failed, so each line is
    // converted again by itself to find the number of the first bad one.
    std::istringstream in{std::string(utf8)};
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
      ++n;
      bool ok = true;
      console::utf8_to_cp866(raw, &ok);
      if (!ok) {
        line_ = n;
        fail("знак, которого нет в кодовой таблице 866"_cp);
        return;
      }
    }
  }

  bool line(const std::string& raw) {
    if (in_text_) {
      // Inside the text only a row consisting of "end" is special. Rows that begin with # or look
      // like "key: value" are kept as text, and leading blanks stay because they are the layout of
      // the page.
      if (upper_ascii(trim(raw)) == "END") {
        in_text_ = false;
        return true;
      }
      std::string row = raw;
      while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.pop_back();
      if (row.size() > kPageColumns) return fail("строка условия длиннее 76 знаков"_cp);
      ex_.text.push_back(row);
      return true;
    }
    const std::string l = trim(raw);
    if (l.empty() || l[0] == '#') return true;
    // The first colon divides the line, so a value such as a title may contain further colons.
    const std::size_t colon = l.find(':');
    if (colon == std::string::npos) return fail("ожидалось \"ключ: значение\""_cp);
    const std::string key = upper_ascii(trim(std::string_view(l).substr(0, colon)));
    const std::string value = trim(std::string_view(l).substr(colon + 1));
    if (key == "EXAMPLE" || key == "CASE") {
      if (!value.empty()) return fail("после example: и case: ничего не пишется"_cp);
      // The line number is stored with the case so that finish can point at it later. EXAMPLE
      // makes a case that the statement page shows, CASE one that is only checked.
      ex_.cases.push_back(Case{key == "EXAMPLE", line_, {}, {}});
      return true;
    }
    if (key == "BEFORE" || key == "AFTER") {
      if (ex_.cases.empty()) return fail("before: и after: - только после example: или case:"_cp);
      // The items go to the latest case and are appended, so a long list can be spread over
      // several before: or after: lines.
      return items(value, key == "AFTER", key == "AFTER" ? ex_.cases.back().after : ex_.cases.back().before);
    }
    // From the first case on, headings are refused. The start address, RAM and limit therefore
    // hold for all cases alike.
    if (!ex_.cases.empty()) return fail("заголовок задания - до первого случая"_cp);
    if (key == "TITLE") {
      if (value.empty() || value.size() > kTitleLength) return fail("название: от 1 до 60 знаков"_cp);
      ex_.title = value;
      seen_title_ = true;
    } else if (key == "START") {
      const long v = hex_of(value, 4);
      if (v < 0) return fail("начальный адрес - 1-4 шестнадцатеричные цифры"_cp);
      ex_.start = static_cast<uint16_t>(v);
      seen_start_ = true;
    } else if (key == "RAM") {
      const std::size_t dash = value.find('-');
      // A missing dash gives -1 for both ends and so falls into the same message as bad digits.
      const long a = dash == std::string::npos ? -1 : hex_of(trim(value.substr(0, dash)), 4);
      const long b = dash == std::string::npos ? -1 : hex_of(trim(value.substr(dash + 1)), 4);
      if (a < 0 || b < 0) return fail("ОЗУ пишется так: 8000-80FF"_cp);
      // Both ends belong to the RAM, hence the + 1: 8000-80FF is 256 cells and 8000-9FFF is 8192.
      // The limits written out in these messages are plain text and have to be changed along with
      // the constants.
      if (b < a || b - a + 1 > kRamCells) return fail("ОЗУ: конец не раньше начала, не больше 8192 ячеек"_cp);
      ex_.ram_first = static_cast<uint16_t>(a);
      ex_.ram_last = static_cast<uint16_t>(b);
      seen_ram_ = true;
    } else if (key == "LIMIT") {
      const auto v = decimal_of(value);
      if (!v || *v == 0) return fail("предел тактов - десятичное число больше 0"_cp);
      ex_.limit = *v;
    } else if (key == "TEXT") {
      if (!value.empty()) return fail("текст условия - со следующей строки"_cp);
      if (!ex_.text.empty()) return fail("второй text:"_cp);
      in_text_ = true;
    } else {
      return fail("неизвестный ключ "_cp + key);
    }
    return true;
  }

  // Splits the value at blanks and turns each word into an item, or into one more byte of the item
  // before it. Words are matched in upper case, while messages quote them as typed. Returns false
  // at the first word that does not fit, with the earlier items already in out.
  bool items(const std::string& value, bool after, std::vector<Item>& out) {
    std::istringstream words(value);
    std::string w;
    // Points into out, whose elements may move when it grows. It is therefore cleared before each
    // push_back and taken anew afterwards.
    Item* list = nullptr;  // the item that bare bytes continue
    while (words >> w) {
      const std::string u = upper_ascii(w);
      if (u == "HALT" || u == "HLT") {
        if (!after) return fail("HALT - только в after:"_cp);
        out.push_back(make(Item::Halt));
        list = nullptr;
        continue;
      }
      const std::size_t eq = u.find('=');
      if (eq == std::string::npos) {
        const long v = hex_of(u, 2);
        // A bare byte has a meaning only after a RAM or port item. In "[8000]=12 34" the first
        // word makes the item with 12 and the second adds 34, meant for cell 8001; after "A=12"
        // the same 34 is an error.
        if (!list || v < 0) return fail("непонятно: "_cp + w);
        list->values.push_back(static_cast<int>(v));
        continue;
      }
      const std::string name = u.substr(0, eq), val = u.substr(eq + 1);
      list = nullptr;
      Item item = make(Item::Reg);
      if (const Name* known = std::find_if(std::begin(kNames), std::end(kNames), [&](const Name& k) { return name == k.text; });
          known != std::end(kNames)) {
        item.kind = known->kind;
        item.index = known->index;
        // Digits allowed by kind: two for a register, one for a flag, four for a pair or SP. A
        // flag has to be checked further, since one hexadecimal digit could be as large as F.
        const long v = hex_of(val, known->kind == Item::Reg ? 2 : known->kind == Item::Flag ? 1 : 4);
        if (v < 0 || (known->kind == Item::Flag && v > 1)) return fail("неверное значение: "_cp + w);
        item.values.push_back(static_cast<int>(v));
      } else if (name.size() >= 3 && name.front() == '[' && name.back() == ']') {
        const long a = hex_of(name.substr(1, name.size() - 2), 4);
        const long v = hex_of(val, 2);
        if (a < 0 || v < 0) return fail("ячейка пишется так: [8000]=12 34"_cp);
        item.kind = Item::Ram;
        item.address = static_cast<uint16_t>(a);
        item.values.push_back(static_cast<int>(v));
      } else if (name.rfind("INT", 0) == 0) {
        // INT must be tested before IN, because INT5 also begins with IN and would be taken for a
        // port with the bad number T5. INT5=0038 asks for a transfer to 0038 once five
        // instructions are done.
        if (after) return fail("INT - только в before:"_cp);
        const auto n = decimal_of(name.substr(3));
        const long v = hex_of(val, 4);
        if (!n || v < 0) return fail("прерывание пишется так: INT5=0038"_cp);
        item.kind = Item::Interrupt;
        item.count = *n;
        item.address = static_cast<uint16_t>(v);
      } else if (name.rfind("IN", 0) == 0 || name.rfind("OUT", 0) == 0) {
        const bool is_in = name[0] == 'I';
        // The two flags are equal in just the wrong combinations: IN within after:, and OUT within
        // before:.
        if (is_in == after) return fail(is_in ? "IN - только в before:"_cp : "OUT - только в after:"_cp);
        const long p = hex_of(name.substr(is_in ? 2 : 3), 2);
        const long v = hex_of(val, 2);
        if (p < 0 || v < 0) return fail("порт пишется так: IN01=0F или OUT01=05 06"_cp);
        item.kind = Item::Port;
        item.index = static_cast<int>(p);
        item.values.push_back(static_cast<int>(v));
      } else if (name == "LIMIT" && after) {
        const auto n = decimal_of(val);
        if (!n || *n == 0) return fail("предел тактов - десятичное число больше 0"_cp);
        item.kind = Item::Limit;
        item.count = *n;
      } else {
        return fail("непонятно: "_cp + w);
      }
      out.push_back(std::move(item));
      // Only these two kinds may be continued by bare bytes. The pointer is taken after the item
      // has reached its place in out.
      if (out.back().kind == Item::Ram || out.back().kind == Item::Port) list = &out.back();
    }
    return true;
  }

  bool in_ram(unsigned a) const { return a >= ex_.ram_first && a <= ex_.ram_last; }

  void finish() {
    // Errors about the file as a whole carry no line number, so line_ is zeroed here and again
    // before the page is measured; in between it holds the line of the case being checked.
    line_ = 0;
    if (!seen_title_ || !seen_start_ || !seen_ram_) {
      fail("нужны title:, start: и ram:"_cp);
      return;
    }
    if (ex_.cases.empty()) {
      fail("нет ни одного случая (example: или case:)"_cp);
      return;
    }
    for (const Case& c : ex_.cases) {
      line_ = c.line;
      if (c.after.empty()) {
        fail("у случая нет after:"_cp);
        return;
      }
      // The first and last cells are enough to check, since an item's bytes are consecutive and it
      // has at least one. The sum is not cut to 16 bits, so two bytes at FFFF reach 10000 and are
      // refused. set_up writes to the RAM array without a check of its own and relies on this one.
      for (const auto* items : {&c.before, &c.after})
        for (const Item& it : *items)
          if (it.kind == Item::Ram && (!in_ram(it.address) || !in_ram(it.address + it.values.size() - 1))) {
            fail("ячейки случая вне ОЗУ задания"_cp);
            return;
          }
    }
    line_ = 0;
    // The rows are counted by the same function that builds the page, so wrapped examples are
    // included in the count.
    const auto rows = page_rows(ex_);
    if (rows.size() > kPageRows) {
      char what[96];
      std::snprintf(what, sizeof what, "%s %zu %s", "условие с примерами занимает"_cp, rows.size(),
                    "строк, на странице 21"_cp);
      fail(what);
    }
  }

  Exercise& ex_;
  std::string error_;
  int line_ = 0;
  bool in_text_ = false;
  bool seen_title_ = false, seen_start_ = false, seen_ram_ = false;
};

std::string hex(unsigned v, int digits) {
  char s[8];
  std::snprintf(s, sizeof s, "%0*X", digits, v);
  return s;
}

}  // namespace

bool parse(std::string_view utf8, Exercise& out, std::string& error) {
  // Parsing goes into a fresh Exercise, and out is replaced only on success. The name does not
  // come from the text, so it is carried over from out.
  Exercise ex;
  Parser p(ex);
  if (!p.run(utf8, error)) return false;
  ex.name = out.name;
  out = std::move(ex);
  return true;
}

bool load(const std::string& path, Exercise& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "не могу открыть файл"_cp;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // The extension is cut off only when something stands before it. The name must be set before
  // parse is called, because parse takes it from out.
  if (name.size() > kExtension.size() && name.ends_with(kExtension)) name.resize(name.size() - kExtension.size());
  out.name = name;
  return parse(ss.str(), out, error);
}

// Puts a case's items into one line for the statement page, in the order of the file. The after
// flag matters only for ports, which are written the same way in an item whether it stands for
// input or output.
std::string describe(const std::vector<Item>& items, bool after) {
  std::string s;
  auto add = [&](const std::string& part) {
    if (!s.empty()) s += ' ';
    s += part;
  };
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    switch (it.kind) {
      case Item::Reg: add(std::string(kRegNames[it.index]) + "=" + hex(it.values[0], 2)); break;
      case Item::Pair:
        add(std::string(kRegNames[it.index]) + kRegNames[it.index + 1] + "=" + hex(it.values[0], 4));
        break;
      case Item::Sp: add("SP=" + hex(it.values[0], 4)); break;
      case Item::Flag: {
        // Flags side by side go under one word.
        const bool first = k == 0 || items[k - 1].kind != Item::Flag;
        const bool more = k + 1 < items.size() && items[k + 1].kind == Item::Flag;
        const std::string word = first ? (more ? "флаги "_cp : "флаг "_cp) : std::string();
        add(word + kFlagNames[it.index] + "=" + std::to_string(it.values[0]));
        break;
      }
      case Item::Ram:
      case Item::Port: {
        // Before the run a port gives bytes to IN, after it has taken them from OUT.
        std::string part = it.kind == Item::Ram ? "[" + hex(it.address, 4) + "]="
                           : after              ? "OUT " + hex(it.index, 2) + ": "
                                                : "IN " + hex(it.index, 2) + ": ";
        for (std::size_t v = 0; v < it.values.size(); ++v) part += (v ? " " : "") + hex(it.values[v], 2);
        add(part);
        break;
      }
      case Item::Interrupt:
        add("прерывание "_cp + hex(it.address, 4) + " после "_cp + std::to_string(it.count) + "-й команды"_cp);
        break;
      case Item::Halt: add("HLT"); break;
      case Item::Limit: add("не более "_cp + std::to_string(it.count) + " тактов"_cp); break;
    }
  }
  return s;
}

namespace {

// Rows of "До:    ..." or "После: ...", wrapped at blanks under the first.
void example_rows(std::vector<std::string>& rows, const std::string& lead, const std::string& body) {
  // The lead is repeated as blanks on the further rows, so each row has the same room. "Пример 1.
  // До:    " takes 17 characters, which leaves 59 of 76 columns for the items.
  const std::size_t width = kPageColumns - lead.size();
  std::string rest = body.empty() ? std::string("-") : body;
  std::string first_lead = lead;
  while (true) {
    std::size_t cut = rest.size();
    if (cut > width) {
      // The search starts at width itself: a blank just past the last column still lets the row be
      // filled completely. Without a usable blank the row is cut at the width, which also keeps
      // the loop from standing still at a cut of 0. The trim below drops the blank at the cut.
      cut = rest.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
    }
    rows.push_back(first_lead + rest.substr(0, cut));
    first_lead = std::string(lead.size(), ' ');
    if (cut >= rest.size()) break;
    rest = trim(rest.substr(cut));
  }
}

}  // namespace

std::vector<std::string> page_rows(const Exercise& ex) {
  std::vector<std::string> rows;
  rows.push_back(ex.title);
  rows.emplace_back();
  for (const auto& t : ex.text) rows.push_back(t);
  int n = 0;
  for (const Case& c : ex.cases) {
    // Hidden cases are skipped before the counter moves, so the examples on the page are numbered
    // without gaps.
    if (!c.shown) continue;
    rows.emplace_back();
    const std::string number = "Пример "_cp + std::to_string(++n) + ". ";
    example_rows(rows, number + "До:    "_cp, describe(c.before, false));
    // Blanks as long as the number keep the two leads equally wide, so the items of both rows
    // start in the same column.
    example_rows(rows, std::string(number.size(), ' ') + "После: "_cp, describe(c.after, true));
  }
  return rows;
}

// ---- the case runner --------------------------------------------------------------
namespace {

// The runner's bus for the simulator's executor (CPU8080.h), the only place
// that meets it: memory, ports and transfers as the simulator has them, a
// fault kept instead of a message.
class CaseRun {
 public:
  // The exercise, program and address table are held by reference and must outlive the object.
  // Machine, port records and fault belong to a single case, and run does not clear them, so each
  // case needs an object of its own.
  CaseRun(const Exercise& ex, const Program& p, const std::vector<int>& line_at)
      : ex_(ex), p_(p), line_at_(line_at) {}

  // Empty when every demand of the case holds.
  std::string run(const Case& c, int start_line);

  // The bus of i8080::step.
  static constexpr bool kHandsBack = false;
  int bait1() {
    // Operand bytes occupy lines of their own, so fetching one moves the current line on. After
    // the executor has taken all operands, i_ stands on the last byte of the instruction and step
    // adds the final 1. Beyond the program the byte reads as FF.
    ++i_;
    return i_ <= p_.imax ? p_.lines[i_].mcod & 0xFF : 0xFF;
  }
  int osyo(int address) {
    const unsigned a = address & 0xFFFF;
    // RAM is asked first and so hides a program line at the same address. A negative result means
    // the address is not in RAM. After a fault a value is still returned, since the executor has
    // to finish its instruction before run sees the fault.
    if (const int v = m_.ram(static_cast<uint16_t>(a)); v >= 0) return v;
    if (line_at_[a] >= 0) return p_.lines[line_at_[a]].mcod & 0xFF;
    fault("чтение "_cp + hex(a, 4) + " вне ОЗУ и программы"_cp);
    return 0xFF;
  }
  void osyi(int address, int value) {
    const unsigned a = address & 0xFFFF;
    // Program lines can be read but not written: a write outside the RAM is a fault even where the
    // program has a line.
    if (a >= m_.minozy && a <= m_.maxozy) {
      m_.ozy[a - m_.minozy] = value & 0xFF;
      return;
    }
    fault("запись в "_cp + hex(a, 4) + " за границей ОЗУ"_cp);
  }
  int return_address(int k) const {
    // Past the last line the addresses go on counting from it. If the last line is 8005, the
    // position one beyond it gives 8006, so a CALL at the very end still has an address to push.
    return i_ + k <= p_.imax ? p_.lines[i_ + k].number : (p_.lines[p_.imax].number + (i_ + k - p_.imax)) & 0xFFFF;
  }
  bool transfer(int address) {
    // Execution goes by line, not by address, so a target without a line cannot be reached. i_ is
    // then -1 and must not be used as an index; run leaves its loop on the fault before it would.
    i_ = line_at_[address & 0xFFFF];
    if (i_ >= 0) return true;
    fault("переход на "_cp + hex(address & 0xFFFF, 4) + " - вне программы"_cp);
    return false;
  }
  int in(int port);
  void out(int port, int value) { written_[port].push_back(value & 0xFF); }

 private:
  enum class End { Running, Halt, PastEnd, Fault };
  void fault(const std::string& what) {
    // Only the first fault is kept, because later ones in the same instruction or interrupt are
    // usually its consequences.
    if (fault_.empty()) fault_ = what;
  }
  void set_up(const std::vector<Item>& items);
  void step();
  void interrupt(uint16_t vector);
  std::string compare(const std::vector<Item>& items) const;

  const Exercise& ex_;
  const Program& p_;
  const std::vector<int>& line_at_;  // line by address, -1 none
  Machine m_;
  int i_ = 0;                        // current line
  End end_ = End::Running;
  std::string fault_;
  std::map<int, std::vector<int>> in_bytes_;  // by port, what IN reads in turn
  std::map<int, std::size_t> in_read_;        // by port, INs done
  std::map<int, std::vector<int>> written_;   // by port, what OUT wrote
};

void CaseRun::set_up(const std::vector<Item>& items) {
  // The RAM bounds come first, since the cells of the items are placed relative to minozy.
  // Interrupts start disabled (inta 1), so a case with INT needs a program that enables them.
  m_.minozy = ex_.ram_first;
  m_.maxozy = ex_.ram_last;
  m_.inta = 1;
  for (const Item& it : items) {
    switch (it.kind) {
      case Item::Reg: m_.ron[it.index] = it.values[0]; break;
      case Item::Pair:
        // The high byte goes to the first register: BC=1234 puts 12 in B and 34 in C. Items are
        // applied in order, so a later one overrides an earlier one for the same register.
        m_.ron[it.index] = it.values[0] >> 8;
        m_.ron[it.index + 1] = it.values[0] & 0xFF;
        break;
      case Item::Sp: m_.SP = it.values[0]; break;
      case Item::Flag: m_.pris[it.index] = it.values[0]; break;
      case Item::Ram:
        for (std::size_t k = 0; k < it.values.size(); ++k) m_.ozy[it.address + k - m_.minozy] = it.values[k];
        break;
      case Item::Port: {
        auto& bytes = in_bytes_[it.index];
        // Several items for one port are joined, so their bytes are read one after another in the
        // order of the file.
        bytes.insert(bytes.end(), it.values.begin(), it.values.end());
        break;
      }
      default: break;
    }
  }
}

int CaseRun::in(int port) {
  const auto it = in_bytes_.find(port);
  if (it == in_bytes_.end() || it->second.empty()) {
    fault("ввод из порта "_cp + hex(port, 2) + ", а в задании такого порта нет"_cp);
    return 0xFF;
  }
  std::size_t& n = in_read_[port];
  // When the bytes run out the last one is repeated, as with a steady input signal. With IN01=05
  // 06 successive reads give 05, 06, 06. A program that polls a port can therefore go on reading
  // until the cycle limit.
  const int v = it->second[std::min(n, it->second.size() - 1)];
  ++n;
  return v;
}

// As F3 in the simulator: the current line's address is pushed (after a
// HLT the next one), interrupts become disabled, 17 cycles.
void CaseRun::interrupt(uint16_t vector) {
  const int here = p_.lines[i_].number;
  // A HLT is left by the interrupt, so the return goes to the address after it; otherwise the
  // program would come back to the same HLT.
  const int back = (p_.lines[i_].mcod & 0xFF) == 0x76 ? (here + 1) & 0xFFFF : here;
  m_.SP = (m_.SP - 1) & 0xFFFF;
  // High byte first, as the 8080 pushes. With SP at 8100 and the address 0005, 80FF gets 00 and
  // 80FE gets 05. Going through osyi makes a stack outside the RAM a fault. The steps counter is
  // not touched, so accepting an interrupt does not count as an instruction.
  osyi(m_.SP, back >> 8);
  m_.SP = (m_.SP - 1) & 0xFFFF;
  osyi(m_.SP, back & 0xFF);
  m_.inta = 1;
  m_.cycles += 17;
  transfer(vector);
}

// One instruction through the simulator's executor; after it the current
// line is the next one.
void CaseRun::step() {
  const int com = p_.lines[i_].mcod & 0xFF;
  const i8080::Event event = i8080::step(m_, *this, com);
  ++m_.steps;
  if (event == i8080::Event::Ok) {
    // Only Ok leaves i_ on the instruction's last byte and needs the step forward. Unknown becomes
    // a fault, and with the remaining outcome i_ stays where the executor has put it.
    ++i_;
  } else if (event == i8080::Event::Unknown) {
    fault("непонятная команда "_cp + hex(com, 2) + " по адресу "_cp + hex(p_.lines[i_].number, 4));
  }
}

std::string CaseRun::run(const Case& c, int start_line) {
  set_up(c.before);
  std::vector<Item> ints;
  for (const Item& it : c.before)
    if (it.kind == Item::Interrupt) ints.push_back(it);
  // Requests are served by instruction count whatever their order in the file; equal counts keep
  // the file's order.
  std::stable_sort(ints.begin(), ints.end(), [](const Item& a, const Item& b) { return a.count < b.count; });
  std::size_t next_int = 0;
  // A LIMIT among the demands replaces the exercise's limit for this case; with several the last
  // one counts.
  uint64_t limit = ex_.limit;
  for (const Item& it : c.after)
    if (it.kind == Item::Limit) limit = it.count;

  i_ = start_line;
  while (end_ == End::Running) {
    // Checked before the line is read, since i_ may be one or more past the last line. Running off
    // the end counts as a normal stop unless the case demands HLT.
    if (i_ > p_.imax) {
      end_ = End::PastEnd;
      break;
    }
    const bool halted = (p_.lines[i_].mcod & 0xFF) == 0x76;
    // A request waits while interrupts are disabled; a HLT waits for it.
    if (next_int < ints.size() && m_.inta == 0 && (m_.steps >= ints[next_int].count || halted)) {
      // A waiting HLT takes the request early, so INT5 can arrive after three instructions if the
      // program halts there. Accepting it disables interrupts again, so the next request waits
      // until the program enables them. With interrupts disabled the HLT ends the case instead.
      interrupt(ints[next_int++].address);
    } else if (halted) {
      end_ = End::Halt;
      break;
    } else {
      step();
    }
    // A fault is reported in preference to the limit. Using exactly the allowed cycles is
    // accepted; only more than that fails.
    if (!fault_.empty()) end_ = End::Fault;
    else if (m_.cycles > limit) return "больше "_cp + std::to_string(limit) + " тактов: программа не остановилась"_cp;
  }
  if (end_ == End::Fault) return fault_;
  if (next_int < ints.size())
    return "прерывание после "_cp + std::to_string(ints[next_int].count) +
           "-й команды не принято: прерывания запрещены"_cp;
  for (const Item& it : c.after)
    if (it.kind == Item::Halt && end_ != End::Halt) return "программа не остановилась на HLT"_cp;
  return compare(c.after);
}

// Stops at the first demand that is not met, in the order of the file. An empty result means that
// all of them hold. HLT and the cycle limit are not looked at here because run has already dealt
// with them.
std::string CaseRun::compare(const std::vector<Item>& items) const {
  auto differs = [](const std::string& what, const std::string& got, const std::string& want) {
    return what + " = " + got + ", ожидалось "_cp + want;
  };
  for (const Item& it : items) {
    switch (it.kind) {
      case Item::Reg:
        if ((m_.ron[it.index] & 0xFF) != it.values[0])
          return differs(kRegNames[it.index], hex(m_.ron[it.index] & 0xFF, 2), hex(it.values[0], 2));
        break;
      case Item::Pair: {
        const int v = m_.pair(it.index) & 0xFFFF;
        if (v != it.values[0])
          return differs(std::string(kRegNames[it.index]) + kRegNames[it.index + 1], hex(v, 4), hex(it.values[0], 4));
        break;
      }
      case Item::Sp:
        if ((m_.SP & 0xFFFF) != it.values[0]) return differs("SP", hex(m_.SP & 0xFFFF, 4), hex(it.values[0], 4));
        break;
      case Item::Flag:
        if (m_.pris[it.index] != it.values[0])
          return differs(std::string("флаг "_cp) + kFlagNames[it.index], std::to_string(m_.pris[it.index]),
                         std::to_string(it.values[0]));
        break;
      case Item::Ram:
        for (std::size_t k = 0; k < it.values.size(); ++k) {
          const int a = (it.address + static_cast<int>(k)) & 0xFFFF;
          const int v = m_.ram(static_cast<uint16_t>(a));
          if (v != it.values[k]) return differs("[" + hex(a, 4) + "]", hex(v, 2), hex(it.values[k], 2));
        }
        break;
      case Item::Port: {
        const auto w = written_.find(it.index);
        const std::vector<int> none;
        // A port that was never written counts as an empty output. Ports that the case does not
        // mention are not compared, whatever was written to them.
        const std::vector<int>& got = w == written_.end() ? none : w->second;
        const std::string port = "порт "_cp + hex(it.index, 2);
        // Common bytes are compared before the counts, so a wrong value is named by its position.
        // With 05 06 expected, an output of 05 07 08 reports output 2 as 07, while 05 alone
        // reports one byte instead of two.
        for (std::size_t k = 0; k < std::min(got.size(), it.values.size()); ++k)
          if (got[k] != it.values[k])
            return differs(port + ", вывод "_cp + std::to_string(k + 1), hex(got[k], 2), hex(it.values[k], 2));
        if (got.size() != it.values.size())
          return port + ": выведено байтов "_cp + std::to_string(got.size()) + ", ожидалось "_cp +
                 std::to_string(it.values.size());
        break;
      }
      default: break;
    }
  }
  return {};
}

}  // namespace

int Report::passed() const {
  if (!program_fault.empty()) return 0;
  // There is one entry for each case, and an empty string stands for a pass.
  return static_cast<int>(std::count_if(failures.begin(), failures.end(), [](const std::string& f) { return f.empty(); }));
}

int Report::first_failure() const {
  for (std::size_t k = 0; k < failures.size(); ++k)
    if (!failures[k].empty()) return static_cast<int>(k);
  return -1;
}

std::string Report::summary() const {
  if (!program_fault.empty()) return program_fault;
  const int k = first_failure();
  if (k < 0) return "Верно"_cp;
  // The number counts all cases, hidden ones included, so it can differ from the example number on
  // the statement page.
  return "Случай "_cp + std::to_string(k + 1) + ": " + failures[k];
}

Report check(const Exercise& ex, const Program& program) {
  Report report;
  std::vector<int> line_at(0x10000, -1);
  // Going from the last line to the first lets the earliest line overwrite the others when several
  // share an address. Addresses without a line keep -1.
  for (int j = program.imax; j >= 0; --j) line_at[program.lines[j].number] = j;  // the first line of an address
  const int start = line_at[ex.start];
  // An empty program also has no start line, so it is tested first to get the more fitting
  // message.
  if (program.imax < 0) {
    report.program_fault = "Программа пуста"_cp;
  } else if (start < 0) {
    report.program_fault = "В программе нет строки с адресом "_cp + hex(ex.start, 4);
  }
  if (!report.program_fault.empty()) {
    // Each case gets the same text, so failures has one entry per case even when nothing was run.
    report.failures.assign(ex.cases.size(), report.program_fault);
    return report;
  }
  for (const Case& c : ex.cases) {
    CaseRun run(ex, program, line_at);
    report.failures.push_back(run.run(c, start));
  }
  return report;
}

// ---- the exercises on offer and the solved ones -------------------------------------
namespace {

std::vector<Entry> scan(const std::string& dir) {
  std::vector<Entry> found;
  DIR* d = opendir(dir.c_str());
  // A directory that cannot be opened simply offers no exercises.
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    const std::string file = e->d_name;
    if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) continue;
    const std::string path = dir + "/" + file;
    struct stat st {};
    // The extension alone is not enough: a directory may bear it too. stat follows symbolic links,
    // so a link to a regular file is accepted.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back({file.substr(0, file.size() - kExtension.size()), path});
  }
  closedir(d);
  return found;
}

}  // namespace

std::vector<Entry> list() {
  std::vector<Entry> entries = scan(".");
  const std::string& beside = helpfile::data_dir();
  if (!beside.empty()) {
    // Files in the current directory take precedence over those of the same name in the data
    // directory. Comparing with the first own entries is enough.
    const std::size_t own = entries.size();
    for (Entry& e : scan(beside)) {
      // The iterator is computed anew each time because push_back may move the entries and
      // invalidate it.
      const auto end = entries.begin() + static_cast<std::ptrdiff_t>(own);
      if (std::none_of(entries.begin(), end, [&](const Entry& here) { return here.name == e.name; }))
        entries.push_back(std::move(e));
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

std::vector<std::string> solved() {
  std::vector<std::string> names;
  // A file that is not there yet yields no lines and so an empty list: nothing has been solved.
  std::ifstream in(kSolvedFile, std::ios::binary);
  std::string l;
  while (std::getline(in, l)) {
    l = trim(l);  // blanks, and the CR of a CR LF line end
    if (!l.empty() && l.back() == '\r') l = trim(l.substr(0, l.size() - 1));
    if (!l.empty()) names.push_back(l);
  }
  return names;
}

bool mark_solved(const std::string& name) {
  const auto names = solved();
  // A name already on record is not added again, so solving an exercise repeatedly leaves the file
  // unchanged.
  if (std::find(names.begin(), names.end(), name) != names.end()) return true;
  // Append mode keeps the earlier names and creates the file when needed. If it cannot be opened
  // the stream is in a failed state and the result is false.
  std::ofstream out(kSolvedFile, std::ios::binary | std::ios::app);
  out << name << "\r\n";
  return static_cast<bool>(out);
}

}  // namespace exercise
