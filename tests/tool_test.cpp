// The companion tool t8080: listing dump and build (with its checks and the
// assembly pass), the round trip of files the system writes, and the
// exchange with Intel HEX and raw binaries.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "DATA.h"
#include "FUNK1.h"
#include "files_support.h"

using namespace filetest;

namespace {

// What a test can see of one run of the tool: its exit status, or -1 when the shell did not exit
// normally, and all it wrote to stderr.
struct ToolRun {
  int status;
  std::string err;
};

// The arguments reach the shell unquoted, so a test may add a redirection such as "dump p > out"
// but must quote a path itself. The error file is made in the current directory and removed again,
// which keeps it out of later directory checks.
ToolRun tool(const std::string& args) {
  const std::string cmd = "'" + beside_tests("t8080") + "' " + args + " 2>tool.err";
  const int raw = std::system(cmd.c_str());
  std::ifstream in("tool.err");
  std::stringstream ss;
  ss << in.rdbuf();
  std::filesystem::remove("tool.err");
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ss.str()};
}

// One listing line: the label right-aligned in six columns, the address as four hex digits, the
// code as two, then the mnemonic or caption with any comment. For START, 0800, 3e and "MVI A" it
// gives " START  0800    3e   MVI A".
std::string row(const char* label, int address, int code, const char* rest) {
  char s[128];
  std::snprintf(s, sizeof s, "%6s  %04x    %02x   %s\n", label, address, code, rest);
  return s;
}

// The temporary stream is closed at the end of the statement, so the contents are on disk before
// the tool is started.
void write_text(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, so a missing output shows up as a
// mismatch in the comparison.
std::string read_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A failed parse is recorded but does not stop the test, since gtest's ASSERT macros cannot be
// used in a function returning a value. Callers therefore assert imax before they index the lines.
progfile::Image parsed(const std::string& name) {
  progfile::Image image;
  EXPECT_EQ(progfile::parse(read_file(name), progfile::kProgramLimits, image), progfile::Fault::none) << name;
  return image;
}

// START: MVI A,05 / JMP START / HLT, the jump named by its label.
std::string good_listing() {
  // Both address bytes are FF, which is not START's address 0800, so a test can tell whether the
  // assembly pass has filled them in. The remark and the blanks before END are input that a dump
  // does not give back.
  return "; a remark\n" + row("START", 0x0800, 0x3e, "MVI A  load five") + row("", 0x0801, 0x05, "  DATA") +
         row("", 0x0802, 0xc3, "JMP") + row("", 0x0803, 0xff, "  Мл.байт:START") + row("", 0x0804, 0xff, "  Ст.байт") +
         row("  END", 0x0805, 0x76, "HLT");
}

}  // namespace

TEST(Tool, BuildMakesTheFileAndTheAssemblyPassFillsJumps) {
  TempDir tmp;
  write_text("p.lst", good_listing());
  ASSERT_EQ(tool("build p.lst plain").status, 0);
  ASSERT_EQ(tool("build -a p.lst assembled").status, 0);
  const progfile::Image plain = parsed("plain"), assembled = parsed("assembled");
  // imax is the index of the last line, not the count: six rows give 5.
  ASSERT_EQ(plain.imax, 5);
  // The two comments are "  load five" and the START that follows the low-byte caption; the empty
  // entry 0 is not counted.
  EXPECT_EQ(plain.cn, 2);
  EXPECT_EQ(plain.mn, 2);
  // A line's mcod keeps the table row in the high byte and the machine code in the low one, here
  // row 201 (MVI A) and 3E.
  EXPECT_EQ(plain.lines[0].mcod, 201 << 8 | 0x3E);
  EXPECT_EQ(plain.lines[1].mcod, 246 << 8 | 0x05);
  EXPECT_EQ(plain.lines[3].mcod, 248 << 8 | 0xFF);  // as typed
  // The comment begins right after the matched mnemonic, so its two leading blanks are part of it.
  EXPECT_STREQ(plain.comments[plain.lines[0].ncomment].comm, "  load five");
  EXPECT_STREQ(plain.labels[plain.lines[5].metka].vmetka, "END");
  EXPECT_EQ(plain.labels[plain.lines[5].metka].nmet, 0x0805);
  // START stands at 0800; the low byte 00 goes into the first address line and the high byte 08
  // into the second. Their table rows stay as they were.
  EXPECT_EQ(assembled.lines[3].mcod, 248 << 8 | 0x00);
  EXPECT_EQ(assembled.lines[4].mcod, 249 << 8 | 0x08);
}

TEST(Tool, DumpWritesThePrintedLayout) {
  TempDir tmp;
  write_text("p.lst", good_listing());
  ASSERT_EQ(tool("build p.lst prog").status, 0);
  ASSERT_EQ(tool("dump prog out.lst").status, 0);
  // The same rows as the input, less the remark. The address bytes are still FF because the build
  // ran without -a.
  const std::string expected = row("START", 0x0800, 0x3e, "MVI A  load five") + row("", 0x0801, 0x05, "  DATA") +
                               row("", 0x0802, 0xc3, "JMP") + row("", 0x0803, 0xff, "  Мл.байт:START") +
                               row("", 0x0804, 0xff, "  Ст.байт") + row("END", 0x0805, 0x76, "HLT");
  EXPECT_EQ(read_text("out.lst"), expected);
}

struct BadListing {
  const char* name;
  std::string text;
  const char* error;  // "LINE: what"
  bool assemble;
};

class ToolRefuses : public ::testing::TestWithParam<BadListing> {};

// The output exists beforehand, so the test also shows that a refused build leaves an earlier file
// untouched instead of truncating it.
TEST_P(ToolRefuses, ReportsTheLineAndWritesNothing) {
  const BadListing& c = GetParam();
  TempDir tmp;
  write_text("bad.lst", c.text);
  write_text("out", "old contents");
  // The assembly pass is switched on only for the case that needs it: a name with no matching
  // label is an error when -a has to resolve it.
  const ToolRun r = tool(std::string("build ") + (c.assemble ? "-a " : "") + "bad.lst out");
  EXPECT_EQ(r.status, 1);
  // Only the start of the message is compared, from the file name and line number on; the full
  // text is shown on failure.
  EXPECT_NE(r.err.find(std::string("bad.lst:") + c.error), std::string::npos) << r.err;
  EXPECT_EQ(read_text("out"), "old contents");
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ToolRefuses,
    ::testing::Values(
        BadListing{"AddressGap", row("", 0x0800, 0x00, "NOP") + row("", 0x0802, 0x00, "NOP"),
                   "2: address does not follow", false},
        BadListing{"CodeNotOfTheMnemonic", row("", 0x0800, 0x3f, "MVI A") + row("", 0x0801, 0x05, "  DATA"),
                   "1: code 3f is not the code", false},
        BadListing{"OperandLineMissing", row("", 0x0800, 0x3e, "MVI A") + row("", 0x0801, 0x76, "HLT"),
                   "2: operand line expected", false},
        BadListing{"PortCaptionForIn", row("", 0x0800, 0xdb, "IN ") + row("", 0x0801, 0x01, "  DATA"),
                   "2: operand line expected:   PORT", false},
        BadListing{"OperandWithoutInstruction", row("", 0x0800, 0x05, "  DATA"), "1: operand line without", false},
        BadListing{"LastInstructionCut", row("", 0x0800, 0xc3, "JMP") + row("", 0x0801, 0x00, "  Мл.байт:"),
                   "2: the last instruction lacks", false},
        BadListing{"DuplicateLabel", row("LOOP", 0x0800, 0x00, "NOP") + row("LOOP", 0x0801, 0x00, "NOP"),
                   "2: label LOOP already on line 1", false},
        BadListing{"NotARow", row("", 0x0800, 0x00, "NOP") + "garbage\n", "2: not a listing row", false},
        BadListing{"NotAMnemonic", row("", 0x0800, 0x00, "NOP") + row("", 0x0801, 0x00, "FOO"),
                   "2: no mnemonic of the instruction table", false},
        BadListing{"LongComment", row("", 0x0800, 0x00, "NOP 1234567890123456789012345"),
                   "1: comment longer", false},
        BadListing{"UnknownLabel", row("", 0x0800, 0xc3, "JMP") + row("", 0x0801, 0xff, "  Мл.байт:NOWHERE") +
                                       row("", 0x0802, 0xff, "  Ст.байт"),
                   "2: no label NOWHERE", true}),
    [](const auto& pi) { return std::string(pi.param.name); });

// Files as the editor leaves them, which a hand-written listing would not
// give: each must come back byte for byte through dump and build.
struct SavedFile {
  // The bytes come from a function, so they are put together when the test runs and not during
  // static initialisation, when the parameter list is built.
  const char* name;
  std::function<Bytes()> bytes;
};

class ToolRoundTrip : public ::testing::TestWithParam<SavedFile> {};

// Comparing whole files also covers what the listing's columns do not show, such as the numbering
// of comments and labels and the entries no line refers to.
TEST_P(ToolRoundTrip, DumpThenBuildGivesBackTheFileByteForByte) {
  TempDir tmp;
  const Bytes b = GetParam().bytes();
  write_file("ZJSAVED", b);
  ASSERT_EQ(tool("dump ZJSAVED saved.lst").status, 0);
  const ToolRun built = tool("build saved.lst again");
  // The listing is printed along with the error, because the reported line number refers to that
  // generated text.
  ASSERT_EQ(built.status, 0) << built.err << read_text("saved.lst");
  EXPECT_EQ(read_file("again"), b) << read_text("saved.lst");
}

INSTANTIATE_TEST_SUITE_P(
    EditorFiles, ToolRoundTrip,
    ::testing::Values(
        // Comments and labels numbered in the order they were typed, an
        // emptied label, an unused comment record.
        SavedFile{"NumberingNotInLineOrder", [] {
          // The header takes the last line index and the highest comment and label numbers. Entry
          // 0 of each list is stored as well, so 3 and 3 are followed by four comments and four
          // labels.
          Bytes b = header(5, 3, 3);
          // The first line uses label 2 and comment 3 while the last uses label 1. Numbering
          // afresh from top to bottom would swap the labels and change the bytes.
          add_line(b, 2, 0x0100, 201, 0x3E, 3);
          add_line(b, 0, 0x0101, 246, 0x10, 0);
          add_line(b, 3, 0x0102, 226, 0x22, 0);  // SHLD: emptied label 3
          add_line(b, 0, 0x0103, 248, 0x00, 1);
          add_line(b, 0, 0x0104, 249, 0x90, 0);
          add_line(b, 1, 0x0105, 191, 0x76, 0);
          add_comment(b, "");
          add_comment(b, "  store here");
          // None of the lines refers to comment 2, so it would be lost if the listing carried only
          // the comments found on its rows.
          add_comment(b, "  dropped later");
          add_comment(b, "  typed last");
          add_label(b, 0, "");
          add_label(b, 0x0105, "FIN");
          add_label(b, 0x0100, "BEG");
          add_label(b, 0, "");
          return b;
        }},
        // A code typed over an instruction keeps its table row: MVI A with
        // 3F, and JMP with the code of JM, whose text starts JMP's.
        SavedFile{"CodeTypedOverTheInstruction", [] {
          // The row is looked up by name and then stored with FA, the code of JM, so row and code
          // disagree. Deriving the row from the code would give 234 instead of 243.
          const int jmp = lookup_mnemonic("JMP");
          Bytes b = header(5, 0, 0);
          add_line(b, 0, 0x0800, 201, 0x3F, 0);
          add_line(b, 0, 0x0801, 246, 0x05, 0);
          add_line(b, 0, 0x0802, jmp, 0xFA, 0);
          add_line(b, 0, 0x0803, 248, 0x00, 0);
          add_line(b, 0, 0x0804, 249, 0x08, 0);
          // Row 0 with code 00 is the empty row, distinct from NOP in row 192 with the same code;
          // the round trip must not turn one into the other.
          add_line(b, 0, 0x0805, 0, 0x00, 0);
          add_comment(b, "");
          add_label(b, 0, "");
          return b;
        }},
        // Addresses with a gap, and an operand line typed over with HLT.
        SavedFile{"GapAndOverwrittenOperand", [] {
          Bytes b = header(3, 0, 0);
          add_line(b, 0, 0x0800, 201, 0x3E, 0);
          // HLT stands where MVI A's operand line belongs, and the DATA line at 0901 follows an
          // HLT that takes no operand. In a hand-written listing both are refused.
          add_line(b, 0, 0x0801, 191, 0x76, 0);
          add_line(b, 0, 0x0900, 191, 0x76, 0);
          add_line(b, 0, 0x0901, 246, 0x00, 0);
          add_comment(b, "");
          add_label(b, 0, "");
          return b;
        }},
        SavedFile{"EmptyProgram", [] { return header(-1, 0, 0); }},
        // Labels of an old file that the editor would not store now: a
        // control byte, Cyrillic letters, a blank inside; a comment with a
        // control byte and Cyrillic.
        SavedFile{"AnyByteInLabelsAndComments", [] {
          Bytes b = header(2, 1, 3);
          add_line(b, 1, 0x0800, 192, 0x00, 1);
          add_line(b, 2, 0x0801, 192, 0x00, 0);
          add_line(b, 3, 0x0802, 191, 0x76, 0);
          add_comment(b, "");
          // The comment contains a line feed and a carriage return, which would split its row in
          // two if they were written to the listing as they are.
          add_comment(b, "\x8a\x0a\x0d A");
          add_label(b, 0, "");
          // Besides the line feed, this label has "%f" in it, which must come through as plain
          // characters.
          add_label(b, 0x0800, "\x0a.-%f");
          // The inner blank would end the label early for a reader that splits the row at blanks.
          add_label(b, 0x0801, "\x8a\x8e \x85\xe6");
          add_label(b, 0x0802, "\x7f\x01");
          return b;
        }}),
    [](const auto& pi) { return std::string(pi.param.name); });

// Mnemonics and captions in any letter case, as the editor takes them.
TEST(Tool, BuildTakesLowerCase) {
  TempDir tmp;
  write_text("p.lst", row("", 0x0800, 0x3e, "mvi a  five") + row("", 0x0801, 0x05, "  data") +
                          row("", 0x0802, 0xc3, "jmp") + row("", 0x0803, 0x00, "  мл.байт:") +
                          row("", 0x0804, 0x08, "  ст.байт") + row("", 0x0805, 0xdb, "in ") +
                          row("", 0x0806, 0x01, "  port") + row("", 0x0807, 0x41, "dan"));
  const ToolRun r = tool("build p.lst p");
  ASSERT_EQ(r.status, 0) << r.err;
  const progfile::Image image = parsed("p");
  // One row for each line in turn; the last, 245, is DAN, which holds a byte as plain data, here
  // 41.
  const int rows[] = {201, 246, 243, 248, 249, 209, 247, 245};
  ASSERT_EQ(image.imax, 7);
  for (int j = 0; j <= 7; ++j) EXPECT_EQ(image.lines[j].mcod >> 8, rows[j]) << j;
  EXPECT_STREQ(image.comments[image.lines[0].ncomment].comm, "  five");
}

// The mnemonics whose table text ends in a blank, written without it as a
// text editor leaves them at the end of a line: each is the editor's row.
TEST(Tool, BuildTakesMnemonicsWithoutTheirTrailingBlank) {
  struct Case {
    const char* text;
    int code;
  };
  // The eleven mnemonics are those of the table rows that end in a blank. The plain lookup answers
  // 245 for "jm", so build has to match these in some further way.
  const Case cases[] = {{"STA", 0x32}, {"LDA", 0x3A}, {"IN", 0xDB},  {"JP", 0xF2},   {"JM", 0xFA},  {"CP", 0xF4},
                        {"CM", 0xFC},  {"RP", 0xF0},  {"RM", 0xF8},  {"RST5", 0xEF}, {"RST6", 0xF7}};
  TempDir tmp;
  std::string listing;
  int address = 0x0800;
  for (const Case& c : cases) {
    listing += row("", address++, c.code, c.text);
    // The length decides how many operand lines must follow. IN is the only two-byte case here,
    // which is why PORT is the right caption whenever the length is 2.
    const int length = row_length(lookup_code(c.code));
    if (length == 2) listing += row("", address++, 0x01, "  PORT");
    if (length == 3) {
      listing += row("", address++, 0x00, "  Мл.байт:");
      listing += row("", address++, 0x80, "  Ст.байт");
    }
  }
  write_text("p.lst", listing);
  const ToolRun r = tool("build p.lst p");
  ASSERT_EQ(r.status, 0) << r.err;
  const progfile::Image image = parsed("p");
  int line = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Guards the index: had a mnemonic been stored with a row of the wrong length, the steps below
    // would drift off the instructions and could run past the last line.
    ASSERT_LE(line, image.imax);
    const int table_row = image.lines[line].mcod >> 8;
    EXPECT_EQ(table_row, lookup_code(c.code));
    // The missing blank must not lead to an empty comment record being made for the line.
    EXPECT_EQ(image.lines[line].ncomment, 0) << "no comment";
    // Moves from one instruction to the next, over its operand lines: STA takes three lines, IN
    // two, RP one.
    line += row_length(table_row);
  }
}

// An output that names an input is refused before anything is written.
TEST(Tool, AnOutputThatIsTheInputIsRefused) {
  TempDir tmp;
  write_text("p.lst", good_listing());
  // "./p.lst" is another spelling of the same file, so comparing the two names as strings would
  // not be enough to notice it.
  for (const char* args : {"build p.lst p.lst", "build -a p.lst ./p.lst"}) {
    const ToolRun r = tool(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
    EXPECT_EQ(read_text("p.lst"), good_listing()) << args;
  }
  ASSERT_EQ(tool("build p.lst p").status, 0);
  const Bytes program = read_file("p");
  // The same rule for dump, where the file at stake is the saved program; its bytes are compared
  // afterwards.
  EXPECT_EQ(tool("dump p p").status, 1);
  EXPECT_EQ(read_file("p"), program);
}

// The same fault in several records is reported once.
TEST(Tool, EachErrorIsReportedOnce) {
  TempDir tmp;
  // The counters are all zero, so the label records 5 and 6 are both out of range: one kind of
  // fault, present twice.
  write_text("bad.lst", row("", 0x0800, 0x00, "NOP") + ";; счетчики 0 0 0\n;; метка 5 0800 |A|\n;; метка 6 0800 |B|\n");
  const ToolRun r = tool("build bad.lst out");
  EXPECT_EQ(r.status, 1);
  const std::string what = "label entry out of range";
  ASSERT_NE(r.err.find(what), std::string::npos) << r.err;
  // The first and the last occurrence are at the same place only if the message appears exactly
  // once.
  EXPECT_EQ(r.err.find(what), r.err.rfind(what)) << r.err;
}

TEST(Tool, DemonstrationListingsRoundTrip) {
  TempDir tmp;
  for (const char* name : {"SORT", "VVOD"}) {
    const std::string built = beside_tests(std::string("JD") + name);
    // The path of the built program is quoted here because tool() hands its arguments to the shell
    // as they are.
    ASSERT_EQ(tool("dump '" + built + "' d.lst").status, 0);
    // Lines starting with ";;" carry numbering that the rows cannot express. A program numbered in
    // line order needs none, so its listing is rows alone.
    EXPECT_EQ(read_text("d.lst").find(";;"), std::string::npos) << "numbered in line order";
    ASSERT_EQ(tool("build d.lst again").status, 0);
    EXPECT_EQ(read_file("again"), read_file(built)) << name;
  }
}

TEST(Tool, HexRecordsWithChecksumsAndTheWrapAtFFFF) {
  TempDir tmp;
  write_text("p.lst", row("", 0x0800, 0x3e, "MVI A") + row("", 0x0801, 0x05, "  DATA") + row("", 0x0802, 0x76, "HLT"));
  ASSERT_EQ(tool("build p.lst p").status, 0);
  ASSERT_EQ(tool("hex p p.hex").status, 0);
  // The checksum makes all bytes of a record add up to 0 modulo 256: 03+08+00+00+3E+05+76 = C4,
  // and 100 - C4 = 3C.
  EXPECT_EQ(read_text("p.hex"), ":030800003E05763C\n:00000001FF\n");

  write_text("w.lst", row("", 0xfffe, 0x3e, "MVI A") + row("", 0xffff, 0x05, "  DATA") + row("", 0x0000, 0x76, "HLT"));
  ASSERT_EQ(tool("build w.lst w").status, 0);
  ASSERT_EQ(tool("hex w w.hex").status, 0);
  // A record may not run past FFFF, so the data is split there: two bytes at FFFE, then HLT in a
  // record of its own at 0000.
  EXPECT_EQ(read_text("w.hex"), ":02FFFE003E05BE\n:010000007689\n:00000001FF\n");
  const ToolRun back = tool("from-hex w.hex w2");  // and back, past FFFF as it was
  ASSERT_EQ(back.status, 0) << back.err;
  const progfile::Image wrapped = parsed("w2");
  ASSERT_EQ(wrapped.imax, 2);
  EXPECT_EQ(wrapped.lines[0].number, 0xFFFE);
  EXPECT_EQ(wrapped.lines[2].number, 0x0000);
  EXPECT_EQ(wrapped.lines[2].mcod, 191 << 8 | 0x76);

  // A saved program whose addresses jump: each byte at its own address; a
  // raw binary cannot say that and is refused.
  Bytes gap = header(2, 0, 0);
  add_line(gap, 0, 0x0800, 201, 0x3E, 0);
  add_line(gap, 0, 0x0801, 246, 0x05, 0);
  add_line(gap, 0, 0x0900, 191, 0x76, 0);
  add_comment(gap, "");
  add_label(gap, 0, "");
  write_file("gap", gap);
  ASSERT_EQ(tool("hex gap gap.hex").status, 0);
  // The jump from 0801 to 0900 starts a new record, and nothing is written for the addresses
  // between.
  EXPECT_EQ(read_text("gap.hex"), ":020800003E05B3\n:010900007680\n:00000001FF\n");
  const ToolRun bin = tool("bin gap gap.bin");
  EXPECT_EQ(bin.status, 1);
  EXPECT_NE(bin.err.find("gaps"), std::string::npos) << bin.err;
}

TEST(Tool, FromHexDecodesInstructionsAndKeepsTheRestAsData) {
  TempDir tmp;
  // IN 10, an undocumented 08, JMP 0800, and a CALL cut off by the end
  // (its one following byte is undocumented too).
  write_text("in.hex", ":08080000DB1008C30008CD085D\n:00000001FF\n");
  const ToolRun r = tool("from-hex in.hex p");
  ASSERT_EQ(r.status, 0) << r.err;
  const progfile::Image image = parsed("p");
  // IN takes a PORT line, JMP its two address lines. The lone 08, the CD without its full address
  // and the byte after it each become a DAN line, row 245.
  const int rows[] = {209, 247, 245, 243, 248, 249, 245, 245};
  ASSERT_EQ(image.imax, 7);
  for (int j = 0; j <= 7; ++j) {
    EXPECT_EQ(image.lines[j].mcod >> 8, rows[j]) << j;
    EXPECT_EQ(image.lines[j].number, 0x0800 + j);
  }
  EXPECT_EQ(image.lines[5].mcod & 0xFF, 0x08);

  // The bytes before the checksum add up to 09, so F7 would be right; F6 is off by one.
  write_text("sum.hex", ":0108000000F6\n");
  const ToolRun sum = tool("from-hex sum.hex p2");
  EXPECT_EQ(sum.status, 1);
  EXPECT_NE(sum.err.find("sum.hex:1: checksum"), std::string::npos) << sum.err;
}

TEST(Tool, RawBinaryRoundTripAndItsStartAddress) {
  TempDir tmp;
  // LXI SP 9000, CALL 0107, HLT, RET: loaded at 0100, the eight bytes end at 0107, so the call
  // leads to the RET.
  write_file("code.bin", Bytes{0x31, 0x00, 0x90, 0xCD, 0x07, 0x01, 0x76, 0xC9});
  ASSERT_EQ(tool("from-bin code.bin 0100 p").status, 0);
  const progfile::Image image = parsed("p");
  EXPECT_EQ(image.lines[0].number, 0x0100);
  EXPECT_EQ(image.lines[7].mcod, 188 << 8 | 0xC9);  // RET
  // Run without tool(), which keeps only stderr: bin prints the start address on stdout, and a raw
  // binary has no place for it.
  ASSERT_EQ(std::system(("'" + beside_tests("t8080") + "' bin p back.bin > start.txt").c_str()), 0);
  EXPECT_EQ(read_file("back.bin"), (Bytes{0x31, 0x00, 0x90, 0xCD, 0x07, 0x01, 0x76, 0xC9}));
  EXPECT_EQ(read_text("start.txt"), "0100\n");
  // The address must be hex digits throughout; the g makes it an error instead of ending the
  // number at 1.
  EXPECT_EQ(tool("from-bin code.bin 1g00 p").status, 1);
}

// Mended: past a file-size limit each output is refused as a failed write,
// with nothing of it left, instead of the tool being ended by the signal.
TEST(Tool, AFileSizeLimitFailsTheOutputsCleanly) {
  TempDir tmp;
  write_file("code.bin", Bytes(3000, 0x00));
  // The program is built before the limit is set, because its own file would be larger than 1024
  // bytes.
  ASSERT_EQ(tool("from-bin code.bin 0100 p").status, 0);
  const FileSizeLimit limit(1024);
  // The first three commands name the output, the last two write it to stdout. 3000 code bytes
  // exceed the limit in each format, the raw binary being the smallest.
  for (const char* command : {"dump p out", "hex p out", "bin p out", "dump p > out", "hex p > out"}) {
    SCOPED_TRACE(command);
    const ToolRun r = tool(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    // With a redirection the shell itself creates "out", so its presence says nothing about the
    // tool; only a named output must be gone.
    if (!std::strchr(command, '>')) {
      EXPECT_FALSE(std::filesystem::exists("out"));
    }
    std::filesystem::remove("out");
  }
  // Looking through the whole directory also catches leftovers under another name, such as a
  // half-written temporary file.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_TRUE(entry.path().filename() == "code.bin" || entry.path().filename() == "p") << entry.path();
}
