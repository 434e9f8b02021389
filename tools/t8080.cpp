// t8080: the companion tool for program files.
//   t8080 dump FILE [OUT]          the program as a text listing (UTF-8)
//   t8080 build [-a] LISTING OUT   a text listing back into a program file;
//                                  -a fills label-named jump operands
//   t8080 hex FILE [OUT]           the program's bytes as Intel HEX
//   t8080 bin FILE OUT             the bytes as a raw binary; prints the start
//   t8080 from-hex HEX OUT         a program file from Intel HEX
//   t8080 from-bin BIN ADDR OUT    a program file from raw bytes at ADDR (hex)
//   t8080 check EXERCISE FILE...   runs program files on an exercise's cases
//   t8080 cpm [--limit N] [--stats] FILE.COM   runs a CP/M program (see CPM.h)
// The listing has the printed layout: label in columns 1-6, address 9-12,
// code 17-18, the table text from column 22 and the comment right after it.
// Lines starting with ";" are remarks; ";;" lines after the listing keep the
// label and comment numbering of a file whose numbering is not in line order,
// the table row of a line whose text alone would name another row (a code
// typed over an instruction's code), and the counts of an empty program.
// On any error nothing is written and the exit status is 1.
#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

#include "CPM.h"
#include "DATA.h"
#include "EXERCISE.h"
#include "FUNK1.h"
#include "cp866.h"

namespace {

using progfile::Image;

constexpr int kCommentText = 24;  // characters a comment holds
constexpr int kLabelText = 6;

int row_of(const number& line) { return line.mcod >> 8; }
int code_of(const number& line) { return line.mcod & 0xFF; }
std::string_view row_text(int row) { return mcod[row]; }
bool is_in_or_out(int row) { return row_text(row) == "IN " || row_text(row) == "OUT"; }

std::string utf8(std::string_view cp) { return console::cp866_to_utf8(cp); }

bool blanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Letter case folded as the editor's lookup folds it: Latin and the Cyrillic
// letters of code page 866.
unsigned char upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xA0 && c <= 0xAF) return static_cast<unsigned char>(c - 0x20);  // а..п
  if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x50);  // р..я
  return c;
}
bool starts_with_folded(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (upper(static_cast<unsigned char>(s[k])) != upper(static_cast<unsigned char>(prefix[k]))) return false;
  return true;
}

// A label the editor could have stored: 7-bit characters, no blank.
bool plain_label(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != ' '; });
}
std::string without_leading_blanks(std::string_view s) {
  const std::size_t k = s.find_first_not_of(' ');
  return k == std::string_view::npos ? std::string() : std::string(s.substr(k));
}

// Whether a listing text starts with a row's text. The editor reads a
// mnemonic from screen cells, blank past the end of the text, so "STA" at
// the end of a line (the table's "STA " with its blank trimmed, as text
// editors do) names that row as it does there.
bool names_row(std::string_view rest, std::string_view t) {
  if (t.ends_with(' ') && rest.size() == t.size() - 1) t.remove_suffix(1);
  return starts_with_folded(rest, t);
}

// The table row that a listing text names for a code: the longest row text
// that starts it among the rows of that code (the caption and data rows take
// any code); 0 for a blank text; -1 for none, with `mismatch` when a row's
// text matched but not its code.
int row_for_text(std::string_view rest, int code, bool& mismatch) {
  int best = -1;
  std::size_t best_len = 0;
  mismatch = false;
  for (int r = 1; r < progfile::kTableRows; ++r) {
    std::string_view t = row_text(r);
    if (!names_row(rest, t)) continue;
    if (r <= lmax2b && cod[r] != code) {
      mismatch = true;
      continue;
    }
    if (t.size() > best_len) {
      best = r;
      best_len = t.size();
    }
  }
  if (best < 0 && !mismatch && blanks(rest)) best = 0;
  return best;
}

std::string english(progfile::Fault fault) {
  switch (fault) {
    case progfile::Fault::none: break;
    case progfile::Fault::not_a_number: return "a header field is not a number";
    case progfile::Fault::too_large: return "the counts exceed the store";
    case progfile::Fault::short_file: return "shorter than its header says";
    case progfile::Fault::long_file: return "longer than its header says";
    case progfile::Fault::bad_record: return "a line names a table row, label or comment that is not there";
  }
  return {};
}

bool load_program(const std::string& path, Image& image) {
  std::vector<uint8_t> bytes;
  if (!progfile::read_bytes(path, bytes)) {
    std::cerr << path << ": cannot read\n";
    return false;
  }
  const progfile::Fault fault = progfile::parse(bytes, progfile::kProgramLimits, image);
  if (fault != progfile::Fault::none) {
    std::cerr << path << ": not a program file: " << english(fault) << "\n";
    return false;
  }
  return true;
}

bool save_program(const std::string& path, const Image& image) {
  auto bytes = progfile::serialize(image.lines.data(), image.comments.data(), image.labels.data(),
                                   image.imax, image.cn, image.mn);
  if (image.imax < 0) bytes.resize(progfile::kHeaderBytes);  // as the editor saves an empty program
  if (progfile::write_safely(path, bytes, image.imax, image.cn) != progfile::WriteFault::none) {
    std::cerr << path << ": cannot write\n";
    return false;
  }
  return true;
}

// Writes to OUT as a program file is written (nothing of it is left when a
// write fails), or to standard output when no OUT is given.
bool emit(const std::string& text, const char* out) {
  if (!out) {
    std::signal(SIGXFSZ, SIG_IGN);  // past a file-size limit the write fails and is reported
    std::cout << text << std::flush;
    if (!std::cout) std::cerr << "standard output: cannot write\n";
    return static_cast<bool>(std::cout);
  }
  if (!progfile::write_whole(out, std::vector<uint8_t>(text.begin(), text.end()))) {
    std::cerr << out << ": cannot write\n";
    return false;
  }
  return true;
}

// ---- rows of a listing ---------------------------------------------------------

struct Row {
  int source_line;
  std::string label;    // code page 866, blanks removed
  uint16_t address;
  int code;
  int table_row;         // -1 until resolved
  std::string rest;      // code page 866: the table text and the comment
  bool mismatch;         // a row's text matched, not its code
  std::string comment;   // code page 866, as it stands
};

// The checks of a listing's rows as a whole: addresses without gaps, operand
// lines after their instructions, labels unique and short.
template <class Report>
void check_sequence(const std::vector<Row>& rows, Report error) {
  if (rows.empty()) return;
  if (static_cast<int>(rows.size()) > kLines) error(rows.back().source_line, "more than 8191 lines");
  std::map<std::string, int> seen;
  int due = 0, due_row = 0;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const Row& r = rows[j];
    if (j > 0 && r.address != static_cast<uint16_t>(rows[j - 1].address + 1))
      error(r.source_line, "address does not follow the previous line");
    const bool operand = r.table_row >= kRowData;
    if (due > 0) {
      if (r.table_row != due_row) {
        error(r.source_line, std::string("operand line expected: ") + utf8(row_text(due_row)));
        due = 0;
      } else {
        --due;
        due_row = kRowHigh;
      }
    } else if (operand) {
      error(r.source_line, "operand line without its instruction");
    }
    if (!operand && r.table_row != kRowDan && r.table_row != 0) {
      const int length = row_length(r.table_row);
      if (length == 2) {
        due = 1;
        due_row = is_in_or_out(r.table_row) ? kRowPort : kRowData;
      } else if (length == 3) {
        due = 2;
        due_row = kRowLow;
      }
    }
    if (!r.label.empty()) {
      if (r.label.size() > kLabelText) error(r.source_line, "label longer than 6 characters");
      auto [it, fresh] = seen.emplace(r.label, r.source_line);
      if (!fresh) error(r.source_line, "label " + utf8(r.label) + " already on line " + std::to_string(it->second));
    }
  }
  if (due > 0) error(rows.back().source_line, "the last instruction lacks its operand lines");
}

// ---- dump ----------------------------------------------------------------------

std::string label_of(const Image& image, const number& line) {
  if (line.metka <= 0 || line.metka > image.mn) return {};
  return image.labels[line.metka].vmetka;
}
std::string comment_of(const Image& image, const number& line) {
  if (line.ncomment <= 0 || line.ncomment > image.cn) return {};
  return image.comments[line.ncomment].comm;
}

// True when labels and comments are numbered 1, 2, ... in line order, every
// entry is used once and shows on its line, and every label is one the editor
// could have typed: the listing alone then says it all.
bool numbered_in_line_order(const Image& image) {
  int labels = 0, comments = 0;
  for (const number& line : image.lines) {
    if (line.metka != 0) {
      const met1& m = image.labels[line.metka];
      if (line.metka != labels + 1 || m.vmetka[0] == 0 || m.nmet != line.number || !plain_label(m.vmetka))
        return false;
      ++labels;
    }
    if (line.ncomment != 0) {
      if (line.ncomment != comments + 1 || image.comments[line.ncomment].comm[0] == 0) return false;
      ++comments;
    }
  }
  return labels == image.mn && comments == image.cn;
}

std::string listing_text(const Image& image) {
  std::string out;
  char row[96];
  if (image.imax < 0) return ";; счетчики -1 0 0\n";
  for (const number& line : image.lines) {
    // Right-aligned by characters: a label's UTF-8 may take more bytes.
    const std::string label = label_of(image, line);
    const std::size_t width = kLabelText;
    out += std::string(label.size() < width ? width - label.size() : 0, ' ') + utf8(label);
    std::snprintf(row, sizeof row, "  %04x    %02x   ", line.number, code_of(line));
    out += row;
    out += utf8(row_text(row_of(line)));
    out += utf8(comment_of(image, line));
    out += '\n';
  }
  if (!numbered_in_line_order(image)) {
    out += ";; счетчики " + std::to_string(image.imax) + " " + std::to_string(image.cn) + " " +
           std::to_string(image.mn) + "\n";
    for (int j = 0; j <= image.imax; ++j) {
      const number& line = image.lines[j];
      if (line.metka != 0 || line.ncomment != 0)
        out += ";; стpока " + std::to_string(j) + " " + std::to_string(line.metka) + " " +
               std::to_string(line.ncomment) + "\n";
    }
    for (int j = 1; j <= image.mn; ++j) {
      std::snprintf(row, sizeof row, ";; метка %d %04x |", j, image.labels[j].nmet);
      out += row + utf8(image.labels[j].vmetka) + "|\n";
    }
    for (int j = 1; j <= image.cn; ++j)
      out += ";; комментаpий " + std::to_string(j) + " |" + utf8(image.comments[j].comm) + "|\n";
  }
  // A file whose rows a hand-written listing could not have (gaps in the
  // addresses, an operand line overwritten) is built back as it stands.
  std::vector<Row> rows;
  for (int j = 0; j <= image.imax; ++j) {
    const number& line = image.lines[j];
    rows.push_back(Row{j + 1, label_of(image, line), line.number, code_of(line), row_of(line), {}, false, {}});
  }
  bool regular = true;
  check_sequence(rows, [&](int, const std::string&) { regular = false; });
  if (!regular) out += ";; как есть\n";
  for (int j = 0; j <= image.imax; ++j) {
    const number& line = image.lines[j];
    bool mismatch;
    const std::string text = std::string(row_text(row_of(line))) + comment_of(image, line);
    if (row_for_text(text, code_of(line), mismatch) != row_of(line))
      out += ";; таблица " + std::to_string(j) + " " + std::to_string(row_of(line)) + "\n";
  }
  return out;
}

// ---- build ---------------------------------------------------------------------

struct Numbering {  // the ";;" records
  std::optional<std::array<int, 3>> counts;
  std::map<int, std::pair<int, int>> lines;  // line -> metka, ncomment
  std::map<int, std::pair<int, std::string>> labels;
  std::map<int, std::string> comments;
  std::map<int, int> table_rows;  // line -> table row
  bool as_is = false;             // a file the editor wrote: no sequence checks
};

class Builder {
 public:
  explicit Builder(std::string name) : name_(std::move(name)) {}

  void error(int line, const std::string& what) {
    ++errors_;
    if (!reported_.insert(std::to_string(line) + ":" + what).second) return;  // each error once
    std::cerr << name_ << ":" << line << ": " << what << "\n";
  }
  int errors() const { return errors_; }

  static bool hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

  // A listing row: blanks at 7-8 and 13-16, hex at 9-12 and 17-18.
  static bool looks_like_row(std::string_view l) {
    if (l.size() < 18 || !blanks(l.substr(6, 2)) || !blanks(l.substr(12, 4))) return false;
    for (int k : {8, 9, 10, 11, 16, 17})
      if (!hex_digit(l[k])) return false;
    return true;
  }

  void add_line(int n, std::string_view l) {
    Row row{n, {}, 0, 0, -1, {}, false, {}};
    // Checked once the numbering records are known: a label from an old file
    // is given exactly there, and the row shows it as it is.
    row.label = without_leading_blanks(l.substr(0, 6));
    row.address = static_cast<uint16_t>(std::stoi(std::string(l.substr(8, 4)), nullptr, 16));
    row.code = std::stoi(std::string(l.substr(16, 2)), nullptr, 16);
    if (l.size() > 18 && !blanks(l.substr(18, 3))) error(n, "columns 19-21 must be blank");
    row.rest = l.size() > 21 ? std::string(l.substr(21)) : std::string();
    rows_.push_back(std::move(row));
  }

  // Every row gets its table row, from its ";; таблица" record or from its
  // text and code, and its comment.
  void resolve_rows() {
    for (const auto& [j, r] : numbering_.table_rows)
      if (j < 0 || j >= static_cast<int>(rows_.size()) || r < 0 || r >= progfile::kTableRows)
        error(rows_.empty() ? 0 : rows_.back().source_line, "table row record out of range");
    for (std::size_t j = 0; j < rows_.size(); ++j) {
      Row& row = rows_[j];
      if (auto it = numbering_.table_rows.find(static_cast<int>(j)); it != numbering_.table_rows.end()) {
        if (it->second < 0 || it->second >= progfile::kTableRows) continue;
        if (!names_row(row.rest, row_text(it->second))) {
          error(row.source_line, "text is not that of table row " + std::to_string(it->second));
          continue;
        }
        row.table_row = it->second;
      } else {
        row.table_row = row_for_text(row.rest, row.code, row.mismatch);
      }
      if (row.table_row < 0) {
        char what[80];
        if (row.mismatch)
          std::snprintf(what, sizeof what, "code %02x is not the code of the mnemonic", row.code);
        else
          std::snprintf(what, sizeof what, "no mnemonic of the instruction table");
        error(row.source_line, what);
        continue;
      }
      row.comment = row.rest.substr(std::min(row.rest.size(), row_text(row.table_row).size()));
      if (row.comment.size() > kCommentText) error(row.source_line, "comment longer than 24 characters");
    }
  }

  static std::string between_bars(std::string_view s, bool& ok) {
    const std::size_t a = s.find('|'), b = s.rfind('|');
    ok = a != std::string_view::npos && b > a;
    return ok ? std::string(s.substr(a + 1, b - a - 1)) : std::string();
  }

  void add_record(int n, std::string_view l) {
    std::istringstream in{std::string(l.substr(2))};
    std::string kind;
    in >> kind;
    bool ok = true;
    if (kind == "счетчики"_cp) {
      std::array<int, 3> c{};
      ok = static_cast<bool>(in >> c[0] >> c[1] >> c[2]);
      numbering_.counts = c;
    } else if (kind == "стpока"_cp) {
      int j = 0, m = 0, c = 0;
      ok = static_cast<bool>(in >> j >> m >> c);
      numbering_.lines[j] = {m, c};
    } else if (kind == "метка"_cp) {
      int j = 0;
      std::string address;
      ok = static_cast<bool>(in >> j >> address);
      std::string text = between_bars(l, ok);
      if (ok) numbering_.labels[j] = {static_cast<int>(std::stoul(address, nullptr, 16)), text};
    } else if (kind == "как"_cp) {
      std::string rest;
      ok = static_cast<bool>(in >> rest) && rest == "есть"_cp;
      numbering_.as_is = ok;
    } else if (kind == "таблица"_cp) {
      int j = 0, r = 0;
      ok = static_cast<bool>(in >> j >> r);
      numbering_.table_rows[j] = r;
    } else if (kind == "комментаpий"_cp) {
      int j = 0;
      ok = static_cast<bool>(in >> j);
      std::string text = between_bars(l, ok);
      if (ok) numbering_.comments[j] = text;
    } else {
      ok = false;
    }
    if (!ok) error(n, "unreadable numbering record");
  }

  void read(std::istream& in) {
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
      ++n;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      bool mapped = true;
      const std::string l = console::utf8_to_cp866(raw, &mapped);
      if (!mapped) {
        error(n, "a character code page 866 does not have");
        continue;
      }
      if (looks_like_row(l)) {
        add_line(n, l);
      } else if (l.starts_with(";;")) {
        add_record(n, l);
      } else if (blanks(l) || l.starts_with(";") || rows_.empty()) {
        // remarks, and the title block of a printout before its first row
      } else {
        error(n, "not a listing row");
      }
    }
  }

  static void copy_field(char* dest, std::size_t size, const std::string& s) {
    std::memset(dest, 0, size);
    std::memcpy(dest, s.data(), std::min(s.size(), size - 1));
  }

  Image image_in_line_order() {
    Image image;
    image.imax = static_cast<int>(rows_.size()) - 1;
    image.comments.push_back(comment{});
    image.labels.push_back(met1{});
    for (const Row& r : rows_) {
      number line{0, r.address, static_cast<uint16_t>(r.table_row << 8 | r.code), 0};
      if (!r.label.empty()) {
        met1 m{};
        m.nmet = r.address;
        copy_field(m.vmetka, sizeof m.vmetka, r.label);
        image.labels.push_back(m);
        line.metka = static_cast<int16_t>(image.labels.size() - 1);
      }
      if (!r.comment.empty()) {
        comment c{};
        copy_field(c.comm, sizeof c.comm, r.comment);
        image.comments.push_back(c);
        line.ncomment = static_cast<int16_t>(image.comments.size() - 1);
      }
      image.lines.push_back(line);
    }
    image.cn = static_cast<int>(image.comments.size()) - 1;
    image.mn = static_cast<int>(image.labels.size()) - 1;
    return image;
  }

  Image image_as_numbered() {
    const auto [imax, cn, mn] = *numbering_.counts;
    Image image;
    const int last = rows_.back().source_line;
    if (imax != static_cast<int>(rows_.size()) - 1) error(last, "the counts do not match the rows");
    if (cn < 0 || cn >= kComments || mn < 0 || mn >= kLabels) {
      error(last, "counts out of range");
      return image;
    }
    image.imax = imax;
    image.cn = cn;
    image.mn = mn;
    image.comments.assign(cn + 1, comment{});
    image.labels.assign(mn + 1, met1{});
    for (const auto& [j, entry] : numbering_.labels) {
      if (j < 1 || j > mn) { error(last, "label entry out of range"); continue; }
      image.labels[j].nmet = static_cast<uint16_t>(entry.first);
      copy_field(image.labels[j].vmetka, sizeof image.labels[j].vmetka, entry.second);
    }
    for (const auto& [j, text] : numbering_.comments) {
      if (j < 1 || j > cn) { error(last, "comment record out of range"); continue; }
      copy_field(image.comments[j].comm, sizeof image.comments[j].comm, text);
    }
    for (std::size_t j = 0; j < rows_.size(); ++j) {
      const Row& r = rows_[j];
      number line{0, r.address, static_cast<uint16_t>(r.table_row << 8 | r.code), 0};
      if (auto it = numbering_.lines.find(static_cast<int>(j)); it != numbering_.lines.end()) {
        line.metka = static_cast<int16_t>(it->second.first);
        line.ncomment = static_cast<int16_t>(it->second.second);
      }
      if (line.metka < 0 || line.metka > mn || line.ncomment < 0 || line.ncomment > cn) {
        error(r.source_line, "label or comment index out of range");
        continue;
      }
      if (without_leading_blanks(label_of(image, line)) != r.label)
        error(r.source_line, "label differs from its numbering record");
      if (comment_of(image, line) != r.comment) error(r.source_line, "comment differs from its numbering record");
      image.lines.push_back(line);
    }
    return image;
  }

  // Label-named operands of jumps, calls and SHLD get the label's address.
  void assemble(Image& image) {
    for (int s = 1; s < image.imax; ++s) {
      number& low = image.lines[s];
      if (row_of(low) != kRowLow || row_of(image.lines[s - 1]) < lminp || low.ncomment == 0) continue;
      const std::string text = image.comments[low.ncomment].comm;
      const std::string name = text.substr(0, std::min(text.find(' '), std::size_t{8}));
      if (name.empty()) continue;
      int found = 0;
      for (int m = 1; m <= image.mn && !found; ++m)
        if (strcasecmp(image.labels[m].vmetka, name.c_str()) == 0) found = m;
      if (!found) {
        error(rows_[s].source_line, "no label " + utf8(name));
        continue;
      }
      const uint16_t address = image.labels[found].nmet;
      low.mcod = static_cast<uint16_t>((low.mcod & 0xFF00) | (address & 0xFF));
      number& high = image.lines[s + 1];
      high.mcod = static_cast<uint16_t>((high.mcod & 0xFF00) | (address >> 8));
    }
  }

  // Labels the editor could have typed; others only with their numbering.
  void check_labels() {
    if (numbering_.counts) return;
    for (const Row& row : rows_) {
      if (row.label.find(' ') != std::string::npos) error(row.source_line, "blank inside a label");
      for (char c : row.label)
        if (static_cast<unsigned char>(c) >= 0x80) error(row.source_line, "a label holds 7-bit characters only");
    }
  }

  std::optional<Image> build(bool assembling) {
    if (rows_.empty()) {
      // An empty program is its counts record alone.
      if (numbering_.counts && (*numbering_.counts)[0] == -1 && numbering_.lines.empty() &&
          numbering_.labels.empty() && numbering_.comments.empty() && numbering_.table_rows.empty() && !errors_)
        return Image{-1, 0, 0, {}, {comment{}}, {met1{}}};
      error(0, "no listing rows");
      return std::nullopt;
    }
    check_labels();
    resolve_rows();
    if (errors_) return std::nullopt;
    if (!numbering_.as_is) ::check_sequence(rows_, [this](int n, const std::string& w) { error(n, w); });
    if (errors_) return std::nullopt;
    Image image = numbering_.counts ? image_as_numbered() : image_in_line_order();
    if (image.cn >= kComments) error(rows_.back().source_line, "more than 2499 comments");
    if (image.mn >= kLabels) error(rows_.back().source_line, "more than 199 labels");
    if (errors_) return std::nullopt;
    if (assembling) assemble(image);
    if (errors_) return std::nullopt;
    return image;
  }

 private:
  std::string name_;
  int errors_ = 0;
  std::set<std::string> reported_;
  std::vector<Row> rows_;
  Numbering numbering_;
};

// ---- bytes in and out -------------------------------------------------------------

std::vector<uint8_t> bytes_of(const Image& image) {
  std::vector<uint8_t> out;
  for (const number& line : image.lines) out.push_back(static_cast<uint8_t>(code_of(line)));
  return out;
}

bool addresses_run_on(const Image& image) {
  for (int j = 1; j <= image.imax; ++j)
    if (image.lines[j].number != static_cast<uint16_t>(image.lines[j - 1].number + 1)) return false;
  return true;
}

// Each line's byte at its own address: a record holds at most 16 bytes of
// consecutive addresses and never runs past FFFF.
std::string intel_hex(const Image& image) {
  std::string out;
  std::vector<uint8_t> run;
  uint16_t first = 0;
  auto flush = [&] {
    if (run.empty()) return;
    char rec[80];
    int sum = static_cast<int>(run.size()) + (first >> 8) + (first & 0xFF);
    int k = std::snprintf(rec, sizeof rec, ":%02X%04X00", static_cast<unsigned>(run.size()), first);
    for (uint8_t b : run) {
      k += std::snprintf(rec + k, sizeof rec - k, "%02X", b);
      sum += b;
    }
    std::snprintf(rec + k, sizeof rec - k, "%02X\n", (-sum) & 0xFF);
    out += rec;
    run.clear();
  };
  for (const number& line : image.lines) {
    const unsigned next = first + static_cast<unsigned>(run.size());
    if (run.size() == 16 || next > 0xFFFF || line.number != next) flush();
    if (run.empty()) first = line.number;
    run.push_back(static_cast<uint8_t>(code_of(line)));
  }
  flush();
  return out + ":00000001FF\n";
}

// One line per byte: documented instructions with their operand lines,
// everything else (and an instruction cut off at the end) as data bytes.
Image decode(const std::vector<uint8_t>& bytes, uint16_t start) {
  Image image;
  image.comments.push_back(comment{});
  image.labels.push_back(met1{});
  auto add = [&](int row, int code) {
    image.lines.push_back(number{0, static_cast<uint16_t>(start + image.lines.size()),
                                 static_cast<uint16_t>(row << 8 | code), 0});
  };
  std::size_t j = 0;
  while (j < bytes.size()) {
    const int code = bytes[j];
    int row = code == 0 ? lookup_code(0) : lookup_code(code);
    if (code == 0)
      for (int r = 1; r <= lmax2b; ++r)
        if (cod[r] == 0) { row = r; break; }  // NOP, not the empty line
    const int length = row > 0 ? row_length(row) : 1;
    if (row <= 0 || j + length > bytes.size()) {
      add(kRowDan, code);
      ++j;
      continue;
    }
    add(row, code);
    if (length == 2) add(is_in_or_out(row) ? kRowPort : kRowData, bytes[j + 1]);
    if (length == 3) {
      add(kRowLow, bytes[j + 1]);
      add(kRowHigh, bytes[j + 2]);
    }
    j += length;
  }
  image.imax = static_cast<int>(image.lines.size()) - 1;
  return image;
}

int hex_value(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
    v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

bool read_intel_hex(const std::string& path, std::vector<uint8_t>& bytes, uint16_t& start) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot read\n";
    return false;
  }
  std::map<int, uint8_t> cells;
  std::string l;
  int n = 0;
  bool ended = false;
  while (!ended && std::getline(in, l)) {
    ++n;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty()) continue;
    auto fail = [&](const char* what) {
      std::cerr << path << ":" << n << ": " << what << "\n";
      return false;
    };
    if (l[0] != ':' || l.size() < 11 || l.size() % 2 == 0) return fail("not an Intel HEX record");
    std::vector<int> rec;
    for (std::size_t k = 1; k < l.size(); k += 2) {
      const int v = hex_value(std::string_view(l).substr(k, 2));
      if (v < 0) return fail("not a hexadecimal digit");
      rec.push_back(v);
    }
    const int count = rec[0];
    if (static_cast<int>(rec.size()) != count + 5) return fail("record length does not match its count");
    int sum = 0;
    for (int v : rec) sum += v;
    if (sum & 0xFF) return fail("checksum does not match");
    const int address = rec[1] << 8 | rec[2];
    switch (rec[3]) {
      case 0:
        for (int b = 0; b < count; ++b) {
          const int a = (address + b) & 0xFFFF;
          auto [it, fresh] = cells.emplace(a, static_cast<uint8_t>(rec[4 + b]));
          if (!fresh && it->second != rec[4 + b]) return fail("two different bytes for one address");
        }
        break;
      case 1: ended = true; break;
      case 2: case 4:
        if (rec[4] != 0 || rec[5] != 0) return fail("address above 64K");
        break;
      case 3: case 5: break;  // a start address: the listing starts at its first byte
      default: return fail("unknown record type");
    }
  }
  if (cells.empty()) {
    std::cerr << path << ": no data\n";
    return false;
  }
  // The program starts after the widest run of absent addresses, counted
  // round past FFFF, so a program that wraps from FFFF to 0000 stays whole.
  int first = cells.begin()->first;
  int widest = cells.begin()->first + 0x10000 - cells.rbegin()->first - 1;
  for (auto it = cells.begin(), next = std::next(it); next != cells.end(); ++it, ++next) {
    if (next->first - it->first - 1 > widest) {
      widest = next->first - it->first - 1;
      first = next->first;
    }
  }
  const int span = 0x10000 - widest;
  if (span > kLines) {
    std::cerr << path << ": more than 8191 bytes from the first address to the last\n";
    return false;
  }
  start = static_cast<uint16_t>(first);
  bytes.assign(static_cast<std::size_t>(span), 0);
  int gaps = 0;
  for (int k = 0; k < span; ++k) {
    auto it = cells.find((first + k) & 0xFFFF);
    if (it == cells.end()) ++gaps;
    else bytes[static_cast<std::size_t>(k)] = it->second;
  }
  if (gaps) std::cerr << path << ": " << gaps << " missing bytes filled with 00\n";
  return true;
}

// An output that is one of the inputs would be destroyed before it is read.
bool same_file(const char* in, const char* out) {
  std::error_code ec;
  if (!std::filesystem::equivalent(in, out, ec)) return false;
  std::cerr << out << ": is the input; give another output\n";
  return true;
}

// ---- check -------------------------------------------------------------------------

// One line a file: the cases passed of all, and the first difference.
// Status 1 when any file fails, or the exercise cannot be read.
int check(const char* exercise_path, char** files, int count) {
  exercise::Exercise ex;
  std::string error;
  if (!exercise::load(exercise_path, ex, error)) {
    std::cerr << exercise_path << ": " << utf8(error) << "\n";
    return 1;
  }
  bool all = true;
  for (int k = 0; k < count; ++k) {
    Image image;
    if (!load_program(files[k], image)) {
      all = false;
      continue;
    }
    const exercise::Report report = exercise::check(ex, {image.lines.data(), image.imax});
    std::cout << files[k] << ": " << report.passed() << " из " << ex.cases.size();
    if (!report.all_passed()) std::cout << "; " << utf8(report.summary());
    std::cout << "\n";
    all = all && report.all_passed();
  }
  return all ? 0 : 1;
}

int usage() {
  std::cerr << "usage: t8080 dump FILE [OUT]\n"
               "       t8080 build [-a] LISTING OUT\n"
               "       t8080 hex FILE [OUT]\n"
               "       t8080 bin FILE OUT\n"
               "       t8080 from-hex HEX OUT\n"
               "       t8080 from-bin BIN ADDR OUT\n"
               "       t8080 check EXERCISE FILE...\n"
               "       t8080 cpm [--limit N] [--stats] FILE.COM\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "cpm") == 0)
    return cpm::main(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  if (argc < 3) return usage();
  const std::string command = argv[1];
  if (command == "check") return argc >= 4 ? check(argv[2], argv + 3, argc - 3) : usage();
  if (argc >= 4 && same_file(argv[command == "from-bin" ? 2 : argc - 2], argv[argc - 1])) return 1;
  Image image;
  if (command == "dump" && argc <= 4) {
    if (!load_program(argv[2], image)) return 1;
    return emit(listing_text(image), argc == 4 ? argv[3] : nullptr) ? 0 : 1;
  }
  if (command == "build" && (argc == 4 || (argc == 5 && std::strcmp(argv[2], "-a") == 0))) {
    const bool assembling = argc == 5;
    const std::string listing = argv[argc - 2];
    std::ifstream in(listing, std::ios::binary);
    if (!in) {
      std::cerr << listing << ": cannot read\n";
      return 1;
    }
    Builder builder(listing);
    builder.read(in);
    std::optional<Image> built = builder.build(assembling);
    if (!built) return 1;
    return save_program(argv[argc - 1], *built) ? 0 : 1;
  }
  if ((command == "hex" && argc <= 4) || (command == "bin" && argc == 4)) {
    if (!load_program(argv[2], image)) return 1;
    if (image.imax < 0) {
      std::cerr << argv[2] << ": empty program\n";
      return 1;
    }
    if (command == "hex") return emit(intel_hex(image), argc == 4 ? argv[3] : nullptr) ? 0 : 1;
    if (!addresses_run_on(image)) {
      std::cerr << argv[2] << ": the addresses have gaps; hex keeps each byte at its address\n";
      return 1;
    }
    const auto bytes = bytes_of(image);
    const uint16_t start = image.lines[0].number;
    if (!emit(std::string(bytes.begin(), bytes.end()), argv[3])) return 1;
    std::printf("%04x\n", start);
    return 0;
  }
  if (command == "from-hex" && argc == 4) {
    std::vector<uint8_t> bytes;
    uint16_t start = 0;
    if (!read_intel_hex(argv[2], bytes, start)) return 1;
    return save_program(argv[3], decode(bytes, start)) ? 0 : 1;
  }
  if (command == "from-bin" && argc == 5) {
    const std::size_t digits = std::strlen(argv[3]);
    const int start = digits >= 1 && digits <= 4 ? hex_value(argv[3]) : -1;
    if (start < 0) {
      std::cerr << argv[3] << ": not a hexadecimal address\n";
      return 1;
    }
    std::vector<uint8_t> bytes;
    if (!progfile::read_bytes(argv[2], bytes)) {
      std::cerr << argv[2] << ": cannot read\n";
      return 1;
    }
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(kLines)) {
      std::cerr << argv[2] << ": a program holds 1 to 8191 bytes\n";
      return 1;
    }
    return save_program(argv[4], decode(bytes, static_cast<uint16_t>(start))) ? 0 : 1;
  }
  return usage();
}
