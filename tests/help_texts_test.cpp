// The help and menu texts: each converts to code page 866, fits its
// window with the marker columns free, is built beside the program as CR LF
// text, names opcodes as the instruction table has them, and shows in the
// menus; and the converter refuses a text it cannot show.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DATA.h"
#include "MENU_ME.h"
#include "WORK.h"
#include "cp866.h"
#include "scenario.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSources = fs::path(T8080_SOURCE_DIR) / "data" / "help";

fs::path executable_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& utf8) {
  std::vector<std::string> lines;
  std::stringstream s(utf8);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Where each text is written. Widths are one less than the window wherever
// the text would otherwise end in its last column: output wraps there at
// once and the CR LF would leave an empty row.
struct Layout {
  const char* file;
  std::size_t max_rows;
  std::size_t max_cols;
  int first_entry, last_entry;  // lines whose characters 5-7 the marker covers; 0 none
};
constexpr std::array<Layout, 13> kLayouts = {{
    {"MENU.TXT", 10, 28, 4, 10},     // cleared rows 6-15, window 47-75
    {"SHMENU.TXT", 10, 28, 4, 10},   // cleared rows 6-15, window 47-75
    {"SHMENUW.TXT", 11, 32, 4, 10},  // cleared rows 6-16, window 47-79
    {"MOV.TXT", 21, 76, 0, 0},       // page: cleared 3-78 x 3-23
    {"MAT.TXT", 21, 76, 0, 0},
    {"LOG.TXT", 21, 76, 0, 0},
    {"PER.TXT", 21, 76, 0, 0},
    {"DOP.TXT", 21, 76, 0, 0},
    {"PER2.TXT", 21, 76, 0, 0},      // second pages
    {"DOP2.TXT", 21, 76, 0, 0},
    {"CPRAV.TXT", 21, 76, 0, 0},
    {"CPRAVW.TXT", 21, 76, 0, 0},
    {"BLOK.TXT", 21, 76, 0, 0},
}};

fs::path source_of(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  return kSources / (stem + ".txt");
}

TEST(HelpTexts, EachFitsItsWindowAndConverts) {
  for (const auto& l : kLayouts) {
    SCOPED_TRACE(l.file);
    const std::string utf8 = read_file(source_of(l.file));
    ASSERT_FALSE(utf8.empty());
    const auto lines = lines_of(utf8);
    EXPECT_LE(lines.size(), l.max_rows);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      SCOPED_TRACE("line " + std::to_string(k + 1));
      bool ok = false;
      const std::string cp = console::utf8_to_cp866(lines[k], &ok);
      EXPECT_TRUE(ok) << lines[k];
      for (unsigned char c : cp) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
      EXPECT_LE(cp.size(), l.max_cols) << lines[k];
      const int line_no = static_cast<int>(k) + 1;
      if (line_no >= l.first_entry && line_no <= l.last_entry) {
        EXPECT_EQ(cp.substr(4, 3), "   ") << "marker columns: " << lines[k];
        EXPECT_GT(cp.size(), 8u) << "an entry needs a text";
      }
    }
    if (l.first_entry) {
      EXPECT_GE(static_cast<int>(lines.size()), l.last_entry);
    }
  }
}

TEST(HelpTexts, BuiltBesideTheProgramAsCodePage866WithCrLf) {
  for (const auto& l : kLayouts) {
    SCOPED_TRACE(l.file);
    const std::string built = read_file(executable_dir() / l.file);
    std::string expected;
    for (const auto& line : lines_of(read_file(source_of(l.file))))
      expected += console::utf8_to_cp866(line) + "\r\n";
    EXPECT_EQ(built, expected);
    EXPECT_LE(built.size(), helpfile::kMaxText);
  }
}

// "MNEMONIC 3E" or "MNEMONIC = 3E" anywhere in a page: the code must be the
// table's. Returns the number of such claims found in text.
int check_opcode_claims(const std::string& cp866_text, const std::string& file) {
  int claims = 0;
  for (int row = 1; row <= lmax2b; ++row) {
    std::string m = mcod[row];
    while (!m.empty() && m.back() == ' ') m.pop_back();
    for (std::size_t at = cp866_text.find(m); at != std::string::npos;
         at = cp866_text.find(m, at + 1)) {
      auto word = [](unsigned char c) { return std::isalnum(c) != 0; };
      if (at > 0 && word(cp866_text[at - 1])) continue;
      // "LDAX BC, LDAX DE  0A 1A": after a comma the codes are a list's.
      if (at >= 2 && cp866_text.compare(at - 2, 2, ", ") == 0) continue;
      std::size_t p = at + m.size();
      if (p < cp866_text.size() && word(cp866_text[p])) continue;
      std::size_t spaces = 0;
      while (p < cp866_text.size() && cp866_text[p] == ' ') ++p, ++spaces;
      if (p < cp866_text.size() && cp866_text[p] == '=') {
        ++p;
        while (p < cp866_text.size() && cp866_text[p] == ' ') ++p;
      } else if (spaces == 0) {
        continue;
      }
      if (p + 2 > cp866_text.size() || !std::isxdigit(cp866_text[p]) ||
          !std::isxdigit(cp866_text[p + 1]) || std::islower(cp866_text[p]) ||
          std::islower(cp866_text[p + 1]))
        continue;
      if (p + 2 < cp866_text.size() && word(cp866_text[p + 2])) continue;
      ++claims;
      const int code = std::stoi(cp866_text.substr(p, 2), nullptr, 16);
      EXPECT_EQ(code, cod[row]) << file << ": " << m << " " << cp866_text.substr(p, 2);
    }
  }
  return claims;
}

TEST(HelpTexts, OpcodesNamedBesideTheirMnemonicsAreTheTables) {
  for (const char* file : {"MOV.TXT", "MAT.TXT", "LOG.TXT", "PER.TXT", "DOP.TXT"}) {
    SCOPED_TRACE(file);
    const std::string text = console::utf8_to_cp866(read_file(source_of(file)));
    EXPECT_GT(check_opcode_claims(text, file), 0) << "the check found nothing to check";
  }
  // The check itself catches a wrong figure.
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    check_opcode_claims(" XCHG   EA\r\n MOV A,B = 78\r\n", "fixture");
  }
  EXPECT_EQ(failures.size(), 1);
}

// ---- bytes and cycles against the simulator -------------------------------------------

// Cycles the simulator counts for one instruction, stepped with F2 after a
// prefix that points SP into RAM, pushes the address of the line after the
// instruction and points HL, BC and DE there. Every address operand is that
// line too: the program lies in RAM, so memory accesses stay inside it, and
// every transfer, a return included, lands on the next line.
uint64_t measured_cycles(int opcode) {
  constexpr int kBase = 0x2000;
  constexpr uint64_t kPrefixCycles = 10 + 10 + 11 + 10 + 10;
  const int length = row_length(lookup_code(opcode));
  const int after = kBase + 13 + length;
  const int lo = after & 0xFF, hi = after >> 8;
  std::vector<int> code = {0x31, 0x80, 0x20,  // LXI SP,2080
                           0x21, lo,   hi,    // LXI HL,after
                           0xE5,              // PUSH HL
                           0x01, lo,   hi,    // LXI BC,after
                           0x11, lo,   hi,    // LXI DE,after
                           opcode};
  if (length == 2) code.push_back(0x10);
  if (length == 3) code.insert(code.end(), {lo, hi});
  code.push_back(0x00);  // NOP
  Scenario s;
  for (std::size_t k = 0; k < code.size(); ++k) {
    numb[k].number = static_cast<uint16_t>(kBase + k);
    numb[k].mcod = static_cast<uint16_t>(code[k]);
  }
  s.key(' ');  // the introductory page
  s.type("2000").type("2000").type("20ff");
  for (int step = 0; step < 6; ++step) s.f(2);
  if (opcode == 0xDB) s.enter();  // IN: the port's bits as they are
  s.f(7);
  int par[7] = {};
  const int imax = static_cast<int>(code.size()) - 1;
  EXPECT_TRUE(s.run([&] { work(numb, text, met, 0, 0, imax, 0, K_F8, 2, par, 0); }));
  EXPECT_GE(sim_state().cycles, kPrefixCycles) << "the prefix did not run";
  return sim_state().cycles - kPrefixCycles;
}

// The number written across columns [from, from + width) of line, or -1.
int number_under(const std::string& line, std::size_t from, std::size_t width) {
  for (std::size_t p = from; p < from + width && p < line.size(); ++p) {
    if (!std::isdigit(static_cast<unsigned char>(line[p]))) continue;
    std::size_t b = p, e = p;
    while (b > 0 && std::isdigit(static_cast<unsigned char>(line[b - 1]))) --b;
    while (e < line.size() && std::isdigit(static_cast<unsigned char>(line[e]))) ++e;
    return std::stoi(line.substr(b, e - b));
  }
  return -1;
}

// The rows of a group page's table (code page 866 text): the first opcode
// under "Код" and the figures under "Байт" and "Такты" must be the
// instruction table's length and the simulator's cycles. Lines without all
// three are prose. Returns the number of rows checked.
int check_table_rows(const std::string& page, const std::string& file) {
  const std::string code_head = console::utf8_to_cp866("Код");
  const std::string bytes_head = console::utf8_to_cp866("Байт");
  const std::string cycles_head = console::utf8_to_cp866("Такты");
  std::size_t code_at = std::string::npos, bytes_at = 0, cycles_at = 0;
  int rows = 0;
  std::stringstream in(page);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (code_at == std::string::npos) {
      if (line.find(bytes_head) != std::string::npos && line.find(cycles_head) != std::string::npos) {
        code_at = line.find(code_head);
        bytes_at = line.find(bytes_head);
        cycles_at = line.find(cycles_head);
      }
      continue;
    }
    auto hex = [&](std::size_t p) {
      return p < line.size() && std::isxdigit(static_cast<unsigned char>(line[p])) &&
             !std::islower(static_cast<unsigned char>(line[p]));
    };
    if (!hex(code_at) || !hex(code_at + 1) ||
        (code_at + 2 < line.size() && std::isalnum(static_cast<unsigned char>(line[code_at + 2]))))
      continue;
    const int bytes = number_under(line, bytes_at, bytes_head.size());
    const int cycles = number_under(line, cycles_at, cycles_head.size());
    if (bytes < 0 || cycles < 0) continue;
    const int opcode = std::stoi(line.substr(code_at, 2), nullptr, 16);
    ++rows;
    SCOPED_TRACE(file + ": " + console::cp866_to_utf8(line));
    const int row = lookup_code(opcode);
    if (row == -1) {
      ADD_FAILURE() << "no such opcode";
      continue;
    }
    EXPECT_EQ(row_length(row), bytes) << "bytes";
    EXPECT_EQ(measured_cycles(opcode), static_cast<uint64_t>(cycles)) << "cycles";
  }
  return rows;
}

TEST(HelpTexts, BytesAndCyclesOfTheGroupPagesAreTheSimulators) {
  for (const char* file : {"MOV.TXT", "MAT.TXT", "LOG.TXT", "PER.TXT", "DOP.TXT"}) {
    SCOPED_TRACE(file);
    const std::string text = console::utf8_to_cp866(read_file(source_of(file)));
    EXPECT_GE(check_table_rows(text, file), 4) << "the check found too little to check";
  }
  // The check itself catches a wrong length and a wrong time.
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    check_table_rows(console::utf8_to_cp866(" Команда  Код  Байт Такты\n"
                                            " NOP      00    1    4\n"
                                            " MVI B    06    1    7\n"
                                            " CALL     CD    3   11\n"),
                     "fixture");
  }
  EXPECT_EQ(failures.size(), 2);
}

// ---- the converter ------------------------------------------------------------------

struct Converted {
  int status;
  std::string messages;
  std::string output;
};

Converted convert(const std::string& utf8, const char* mode = "") {
  const fs::path dir = fs::temp_directory_path() / ("helpconv_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "bad.txt", out = dir / "OUT.TXT";
  std::ofstream(in, std::ios::binary) << utf8;
  fs::remove(out);
  const std::string cmd = (executable_dir() / "helpconv").string() + " " + mode + in.string() + " " +
                          out.string() + " 2>&1";
  Converted r{};
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 256> chunk{};
    while (fgets(chunk.data(), chunk.size(), p)) r.messages += chunk.data();
    r.status = pclose(p);
  }
  r.output = fs::exists(out) ? read_file(out) : "<none>";
  fs::remove_all(dir);
  return r;
}

TEST(HelpConverter, WritesCodePage866WithCrLf) {
  const Converted r = convert("Меню 8080\nстрока 2\r\n%d\n");
  EXPECT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.output, console::utf8_to_cp866("Меню 8080\r\nстрока 2\r\n%d\r\n"));
}

TEST(HelpConverter, RefusesWhatTheScreenCannotShowNamingFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* where;
  };
  const std::vector<Case> cases = {
      {"no such character in code page 866", "один\nдва\nцена 5 €\n", "bad.txt:3"},
      {"a glyph whose code is BEL", "ok\n• пункт\n", "bad.txt:2"},
      {"a tab", "\tотступ\n", "bad.txt:1"},
      {"broken UTF-8", "ok\nok\nok\n\xD0\n", "bad.txt:4"},
      {"too long for the text buffer", std::string(4094, 'x') + "\n", "bad.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted r = convert(c.text);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.messages.find(c.where), std::string::npos) << r.messages;
    EXPECT_EQ(r.output, "<none>") << "nothing is written";
  }
}

// The remarks at the head of a demonstration listing: its first ";" lines,
// without the ";" and one blank; the tool's ";;" records and the rows end them.
TEST(HelpConverter, TakesTheRemarksOfAListing) {
  const Converted r = convert("; Сумма\n;  отступ\n;\n;; счетчики 0 0 0\n; не эта\n", "--remarks ");
  EXPECT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.output, console::utf8_to_cp866("Сумма\r\n отступ\r\n\r\n"));
  EXPECT_EQ(convert(" START  0000    76   HLT\n", "--remarks ").output, "");

  std::string many;
  for (int k = 0; k <= helpfile::kRemarkLines; ++k) many += "; строка\n";
  const Converted tall = convert(many, "--remarks ");
  EXPECT_NE(tall.status, 0);
  EXPECT_NE(tall.messages.find("bad.txt:" + std::to_string(helpfile::kRemarkLines + 1)), std::string::npos)
      << tall.messages;
  const Converted wide = convert("; " + std::string(helpfile::kRemarkColumns + 1, 'x') + "\n", "--remarks ");
  EXPECT_NE(wide.status, 0);
  EXPECT_NE(wide.messages.find("bad.txt:1"), std::string::npos) << wide.messages;
}

// ---- the real texts in the menus ----------------------------------------------------

TEST(HelpTexts, RealMenuAndPagesShowFromBesideTheProgram) {
  const fs::path home = fs::current_path();
  const fs::path empty = fs::temp_directory_path() / ("help_real_" + std::to_string(getpid()));
  fs::create_directories(empty);
  fs::current_path(empty);  // nothing here: the files come from beside the program
  helpfile::set_data_dir(executable_dir().string());

  struct Case {
    int key;             // scan code opening the page
    const char* title;   // on the page's first row
  };
  const std::vector<Case> cases = {
      {console::scan::F1, "ПЕРЕСЫЛКА ДАННЫХ"}, {console::scan::F2, "АРИФМЕТИКА"},
      {console::scan::F3, "ЛОГИКА"},           {console::scan::F4, "ПЕРЕДАЧА УПРАВЛЕНИЯ"},
      {console::scan::F5, "СТЕК"},           {console::scan::F6, "КЛАВИШИ РЕДАКТОРА"},
      {console::scan::F7, "КЛАВИШИ СИМУЛЯТОРА"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Scenario sc;
    ASSERT_FALSE(sc.run([] { menu(310); }));
    EXPECT_NE(sc.text(9, 47, 75).find("Пересылка данных"), std::string::npos) << sc.text(9);
    EXPECT_NE(sc.text(13, 47, 75).find("Стек"), std::string::npos) << sc.text(13);
    sc.ext(c.key);
    ASSERT_FALSE(sc.run([] { menu(310); }));
    EXPECT_NE(sc.text(3).find(c.title), std::string::npos) << sc.text(3);
  }
  // Two pages: the first says how to go on, a key shows the second, Esc
  // then closes it with the screen as it was.
  struct Second {
    int key;
    const char* first;
    const char* second;
  };
  for (const Second& c : {Second{console::scan::F4, "ПЕРЕДАЧА УПРАВЛЕНИЯ", "ТАКТЫ И ВРЕМЯ"},
                          Second{console::scan::F5, "СТЕК, ВВОД-ВЫВОД", "СТЕК, ПОРТЫ И ПАМЯТЬ"}}) {
    SCOPED_TRACE(c.second);
    Scenario sc;
    sc.ext(c.key);
    ASSERT_FALSE(sc.run([] { menu(310); }));
    EXPECT_NE(sc.text(3).find(c.first), std::string::npos) << sc.text(3);
    EXPECT_NE(sc.text(24).find("Стp. 1 из 2: дальше - любая клавиша, выход - Esc"), std::string::npos) << sc.text(24);
    sc.ext(c.key).key(' ');
    ASSERT_FALSE(sc.run([] { menu(310); }));
    EXPECT_NE(sc.text(3).find(c.second), std::string::npos) << sc.text(3);
    EXPECT_EQ(sc.text(24, 3, 78).find_first_not_of(' '), std::string::npos) << "no hint under the last page";
    Scenario after;
    const int row24 = after.attr(3, 24);
    after.ext(c.key).key(' ').esc().esc();
    EXPECT_TRUE(after.run([] { menu(310); }));
    EXPECT_EQ(after.text(3).find(c.second), std::string::npos);
    EXPECT_EQ(after.attr(3, 24), row24) << "row 24 as it was";
  }
  fs::current_path(home);
  fs::remove_all(empty);
}

// A word written with ё in one text is written so everywhere: the help
// texts and the demonstration listings, in code page 866 (ё is F1, е A5).
TEST(HelpTexts, OneSpellingOfYo) {
  std::vector<std::pair<std::string, std::string>> texts;  // file, cp866 text
  for (const auto& l : kLayouts) texts.emplace_back(l.file, console::utf8_to_cp866(read_file(source_of(l.file))));
  for (const auto& e : fs::directory_iterator(fs::path(T8080_SOURCE_DIR) / "data" / "demos"))
    texts.emplace_back(e.path().filename().string(), console::utf8_to_cp866(read_file(e.path())));
  auto letter = [](unsigned char c) { return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1); };
  std::vector<std::string> words;
  for (const auto& [file, text] : texts)
    for (std::size_t p = 0; p < text.size();) {
      if (!letter(text[p])) { ++p; continue; }
      std::size_t end = p;
      while (end < text.size() && letter(text[end])) ++end;
      std::string w = text.substr(p, end - p);
      if (w.find('\xF1') != std::string::npos) words.push_back(w);
      p = end;
    }
  ASSERT_FALSE(words.empty());
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  for (std::string w : words) {
    std::replace(w.begin(), w.end(), '\xF1', '\xA5');
    for (const auto& [file, text] : texts)
      for (std::size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1)) {
        const bool whole = (at == 0 || !letter(text[at - 1])) &&
                           (at + w.size() == text.size() || !letter(text[at + w.size()]));
        EXPECT_FALSE(whole) << file << ": " << console::cp866_to_utf8(w);
      }
  }
}

}  // namespace
