// helpconv: turns a help or menu text kept in UTF-8 into the form the
// program shows: code page 866 with CR LF line ends.
//   helpconv INPUT OUTPUT
//   helpconv --remarks LISTING OUTPUT
// The second form takes the remarks at the head of a demonstration listing
// (its first lines that start with ";", without the ";" and one blank after
// it), the page shown when the demonstration is opened.
// A character that code page 866 lacks, one that would act as a control
// code on the screen, or a result longer than the program reads (for the
// remarks: longer or wider than their page) fails with the file and line
// named, and OUTPUT is left alone.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "MENU_ME.h"
#include "cp866.h"

namespace {

// Bytes below 0x20 and 0x7F would be taken as CR, LF, BS or BEL by the
// screen output, or show as odd glyphs: a text keeps to printable codes.
bool printable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

int fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return 1;
}

// The remarks of a listing as lines of text: the leading lines that start
// with one ";" (";;" lines are the tool's records).
std::string remarks_of(const std::string& listing) {
  std::string out;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string_view line(listing.data() + start, end - start);
    if (!line.starts_with(";") || line.starts_with(";;")) break;
    line.remove_prefix(1);
    if (line.starts_with(" ")) line.remove_prefix(1);
    out += line;
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool remarks = argc == 4 && std::string_view(argv[1]) == "--remarks";
  if (argc != 3 && !remarks) {
    std::cerr << "usage: helpconv INPUT OUTPUT\n       helpconv --remarks LISTING OUTPUT\n";
    return 2;
  }
  const std::string input = argv[remarks ? 2 : 1];
  const std::string output = argv[remarks ? 3 : 2];
  std::ifstream in(input, std::ios::binary);
  if (!in) return fail(input, "cannot be read");
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string utf8 = remarks ? remarks_of(whole.str()) : whole.str();

  std::string out;
  int line_no = 0;
  std::size_t start = 0;
  while (start < utf8.size()) {
    ++line_no;
    std::size_t end = utf8.find('\n', start);
    bool has_newline = end != std::string::npos;
    if (!has_newline) end = utf8.size();
    std::string_view line(utf8.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = has_newline ? end + 1 : end;

    const std::string where = input + ":" + std::to_string(line_no);
    bool ok = false;
    std::string converted = console::utf8_to_cp866(line, &ok);
    if (!ok) return fail(where, "character missing from code page 866 (or not UTF-8)");
    for (std::size_t k = 0; k < converted.size(); ++k)
      if (!printable(static_cast<unsigned char>(converted[k])))
        return fail(where, "character " + std::to_string(k + 1) + " is a control code on screen");
    if (remarks && converted.size() > helpfile::kRemarkColumns)
      return fail(where, "a remark wider than " + std::to_string(helpfile::kRemarkColumns) + " characters");
    if (remarks && line_no > helpfile::kRemarkLines)
      return fail(where, "more than " + std::to_string(helpfile::kRemarkLines) + " lines of remarks");
    out += converted;
    if (has_newline) out += "\r\n";
  }
  if (out.size() > helpfile::kMaxText)
    return fail(input, std::to_string(out.size()) + " bytes, more than the " +
                           std::to_string(helpfile::kMaxText) + " a help file may have");

  const std::string temp = output + ".tmp";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    if (!o || !o.write(out.data(), static_cast<std::streamsize>(out.size())))
      return fail(temp, "cannot be written");
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) return fail(output, "cannot be written");
  return 0;
}
