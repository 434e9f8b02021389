// The editor on the headless backend: the line cycle, the three fields of a
// line with in-line assembly, navigation and paging, and the commands the
// loop dispatches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DATA.h"
#include "scenario.h"

namespace {



namespace sc = console::scan;

const EditorState& ed() { return editor_state(); }

// F1 at the start screen and the start address: the cursor is then in the
// mnemonic field of line 0.
Scenario& start(Scenario& s, const char* address = "0800") {
  s.f(1).type(address).enter();
  return s;
}
// n lines of NOP: one typed, the rest repeated with Enter on the new line.
Scenario& nops(Scenario& s, int n) {
  s.type("nop").enter();
  for (int j = 1; j < n; ++j) s.enter();
  return s;
}
Scenario& keys(Scenario& s, int scan, int times = 1) {
  for (int j = 0; j < times; ++j) s.ext(scan);
  return s;
}

int row(int i) { return numb[i].mcod >> 8; }
int code(int i) { return numb[i].mcod & 0xFF; }
std::string comment_of(int i) { return numb[i].ncomment ? std::string(::text[numb[i].ncomment].comm) : ""; }
std::string rtrim(std::string v) {
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}
std::string field(const Scenario& s, int y) { return rtrim(s.text(y, 26, 56)); }
int beeps(const Scenario& s, int ms) {
  int n = 0;
  for (const auto& t : s.tones()) n += t == console::Tone{1000, ms};
  return n;
}

// ---- the line cycle ----

TEST(Editor, TypicalPath) {
  Scenario s;
  start(s);
  s.run();
  EXPECT_EQ(s.text(2, 10, 13), "0800");
  EXPECT_EQ(ed().i, 0);
  EXPECT_EQ(ed().imax, -1);
  EXPECT_EQ(s.cursor_x(), 26);
  EXPECT_EQ(s.cursor_y(), 2);
  EXPECT_EQ(s.attr(26, 2), 127);  // the highlighted mnemonic field
  EXPECT_EQ(s.attr(56, 2), 127);
  EXPECT_EQ(s.attr(57, 2), 30);

  Scenario t;
  start(t).type("mvi a").enter();
  t.run();
  EXPECT_EQ(field(t, 2), "MVI A");
  EXPECT_EQ(t.attr(26, 2), 30);
  EXPECT_EQ(t.text(2, 18, 19), "3e");
  EXPECT_EQ(t.text(3, 10, 13), "0801");
  EXPECT_EQ(field(t, 3), "  DATA");
  EXPECT_EQ(t.attr(18, 3), 126);  // the operand line's byte field is open
  EXPECT_EQ(t.cursor_x(), 18);
  EXPECT_EQ(ed().imax, 0);
  EXPECT_EQ(numb[0].mcod, (lookup_mnemonic("MVI A") << 8) | 0x3E);

  Scenario u;
  start(u).type("mvi a").enter().type("05");
  u.run();
  EXPECT_EQ(u.text(3, 18, 19), "05");
  EXPECT_EQ(u.attr(18, 3), 30);
  EXPECT_EQ(numb[1].mcod, 246 << 8 | 0x05);
  EXPECT_EQ(u.text(4, 10, 13), "0802");
  EXPECT_EQ(ed().i, 2);
  EXPECT_EQ(ed().y, 4);
  EXPECT_EQ(ed().imax, 1);
  EXPECT_EQ(u.attr(26, 4), 127);
}

TEST(Editor, StartAddressIsAskedUntilItIsHexadecimal) {
  Scenario s;
  s.f(1).type("zz").enter().enter().type("1a2B").enter();
  s.run();
  EXPECT_EQ(beeps(s, 50), 3);  // the start screen's key, then the two refusals
  EXPECT_EQ(numb[0].number, 0x1A2B);
  EXPECT_EQ(s.text(2, 10, 13), "1a2b");
  EXPECT_EQ(s.text(3), std::string(80, ' '));  // the prompt has gone
}

TEST(Editor, AddressesFollowOnAndWrapPastFFFF) {
  Scenario s;
  start(s, "fffe");
  nops(s, 3);
  s.run();
  EXPECT_EQ(numb[1].number, 0xFFFF);
  EXPECT_EQ(numb[2].number, 0x0000);
  EXPECT_EQ(s.text(4, 10, 13), "0000");
  EXPECT_EQ(s.text(5, 10, 13), "0001");
}

// The operand lines that follow each kind of instruction.
TEST(Editor, OperandCaptions) {
  struct Case {
    const char* typed;
    const char* code;
    const char* caption1;
    const char* caption2;  // nullptr: one operand line
  };
  const Case cases[] = {
      {"mvi a", "3e", "  DATA", nullptr},    {"adi", "c6", "  DATA", nullptr},
      {"in ", "db", "  PORT", nullptr},      {"OUT", "d3", "  PORT", nullptr},
      {"jmp", "c3", "  Мл.байт:", "  Ст.байт"}, {"lxi hl", "21", "  Мл.байт:", "  Ст.байт"},
      {"sta", "32", "  Мл.байт:", "  Ст.байт"},
  };
  for (const Case& c : cases) {
    Scenario s;
    start(s).type(c.typed).enter().type("11");
    if (c.caption2) s.type("22");
    s.run();
    EXPECT_EQ(s.text(2, 18, 19), c.code) << c.typed;
    EXPECT_EQ(field(s, 3), c.caption1) << c.typed;
    EXPECT_EQ(code(1), 0x11) << c.typed;
    if (c.caption2) {
      EXPECT_EQ(field(s, 4), c.caption2) << c.typed;
      EXPECT_EQ(code(2), 0x22) << c.typed;
      EXPECT_EQ(row(1), 248);
      EXPECT_EQ(row(2), 249);
      EXPECT_EQ(ed().i, 3);
    } else {
      EXPECT_EQ(ed().i, 2) << c.typed;
      EXPECT_EQ(field(s, 4), "") << c.typed;
    }
    EXPECT_EQ(ed().nb, 0);
    EXPECT_EQ(ed().nbn, 0);
  }
}

TEST(Editor, TextThatIsNoMnemonicBecomesADataByte) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* comment;
  };
  const Case cases[] = {
      {"dan", "DAN", ""},
      {"xyz hello", "DAN hello", " hello"},  // the comment is the text from the fourth cell on
  };
  for (const Case& c : cases) {
    Scenario s;
    start(s).type(c.typed).enter();
    s.run();
    EXPECT_EQ(s.attr(18, 2), 126) << c.typed;  // the byte field opens
    EXPECT_EQ(ed().l, 245);

    Scenario t;
    start(t).type(c.typed).enter().type("41");
    t.run();
    EXPECT_EQ(row(0), 245);
    EXPECT_EQ(code(0), 0x41);
    EXPECT_EQ(field(t, 2), c.shown);
    EXPECT_EQ(rtrim(comment_of(0)), c.comment);
    EXPECT_EQ(ed().i, 1);
  }
}

TEST(Editor, OneByteInstructionMovesOnAtTheEndAndStaysInside) {
  Scenario s;
  start(s);
  nops(s, 3);
  keys(s, sc::Up, 2).type("cma").enter();  // line 1 of 0..2
  s.run();
  EXPECT_EQ(field(s, 3), "CMA");
  EXPECT_EQ(ed().i, 1);
  EXPECT_EQ(ed().y, 3);
  EXPECT_EQ(ed().imax, 2);
}

TEST(Editor, RepeatingThePreviousLine) {
  Scenario s;
  start(s).type("mov a,b  first").enter().enter();
  s.run();
  EXPECT_EQ(field(s, 3), "MOV A,B  first");
  EXPECT_EQ(s.text(3, 18, 19), "78");
  EXPECT_EQ(numb[1].mcod, numb[0].mcod);
  EXPECT_EQ(numb[1].ncomment, numb[0].ncomment);  // one record for both
  EXPECT_EQ(ed().i, 2);
  EXPECT_EQ(ed().imax, 1);

  Scenario t;  // nothing to repeat on line 0
  start(t).enter();
  t.run();
  EXPECT_EQ(ed().i, 0);
  EXPECT_EQ(ed().imax, -1);
  EXPECT_EQ(t.attr(26, 2), 127);
}

// Mended: a repeated line gets a comment record of its own once either line's
// comment changes; the other line keeps its text, also after a save and an open.
TEST(Editor, ARepeatedLinesCommentChangesAlone) {
  TempDir dir;
  Scenario s;
  start(s, "0100").type("mov a,b first").enter().enter();
  s.ext(sc::Up).type("mov a,b second").enter();
  s.f(6).ext(sc::F1).type("p").enter().key(' ');
  s.f(6).ext(sc::F2).enter();
  s.run();
  EXPECT_EQ(ed().imax, 1);
  EXPECT_EQ(rtrim(comment_of(0)), " first");
  EXPECT_EQ(rtrim(comment_of(1)), " second");
  EXPECT_EQ(field(s, 2), "MOV A,B first");
  EXPECT_EQ(field(s, 3), "MOV A,B second");
}

// Mended: the two digits of an operand move on by themselves; Enter on the
// new line after them repeats nothing (a copy of the operand would run as an
// instruction), it only beeps.
TEST(Editor, EnterAfterAnOperandLineAddsNothing) {
  struct Case {
    const char* instruction;
    const char* operands;
    int imax;  // the operand line last
  };
  const Case cases[] = {{"lxi hl", "0080", 2}, {"mvi a", "05", 1}, {"out", "10", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instruction);
    Scenario s;
    start(s, "0000").type(c.instruction).enter().type(c.operands).enter();
    s.run();
    EXPECT_EQ(ed().imax, c.imax);
    EXPECT_EQ(ed().i, c.imax + 1);
    EXPECT_EQ(numb[c.imax + 1].mcod, 0);
    EXPECT_EQ(field(s, c.imax + 3), "");
    EXPECT_EQ(s.attr(26, c.imax + 3), 127);  // the new line's mnemonic field, still empty
    EXPECT_EQ(beeps(s, 50), 2);             // the start screen's key, then the refusal
  }
}

// ---- the byte field ----

// Mended: in the byte field of a due operand line only two digits or Enter
// store the byte; a key without an action leaves the field open, empty.
TEST(Editor, ADueOperandByteIsStoredOnlyWhenEntered) {
  struct Key {
    const char* name;
    std::function<void(Scenario&)> press;
  };
  const Key keys_[] = {
      {"Esc", [](Scenario& s) { s.esc(); }},
      {"Ins", [](Scenario& s) { s.ext(sc::Ins); }},
      {"Del", [](Scenario& s) { s.ext(sc::Del); }},
      {"Home", [](Scenario& s) { s.ext(sc::Home); }},
      {"Alt+C", [](Scenario& s) { s.ext(sc::AltC); }},
      {"a digit, then Esc", [](Scenario& s) { s.type("7").esc(); }},
  };
  struct Line {
    const char* typed;  // the instruction and the operand bytes before the due line
    int line;           // the due operand line
    const char* caption;
  };
  const Line lines[] = {{"mvi a\r", 1, "  DATA"}, {"jmp\r00", 2, "  Ст.байт"}};
  for (const Line& l : lines) {
    for (const Key& k : keys_) {
      SCOPED_TRACE(std::string(l.caption) + ", " + k.name);
      Scenario s;
      start(s, "0100").type(l.typed);
      k.press(s);
      s.run();
      EXPECT_EQ(ed().imax, l.line - 1);
      EXPECT_EQ(ed().i, l.line);
      EXPECT_EQ(code(l.line), 0);
      EXPECT_EQ(field(s, 2 + l.line), l.caption);
      EXPECT_EQ(s.text(2 + l.line, 18, 19), "  ");
      EXPECT_EQ(s.attr(18, 2 + l.line), 126);  // the byte field is open

      Scenario t;  // then the digits store the byte and move on
      start(t, "0100").type(l.typed);
      k.press(t);
      t.type("42");
      t.run();
      EXPECT_EQ(ed().imax, l.line);
      EXPECT_EQ(code(l.line), 0x42);
      EXPECT_EQ(ed().i, l.line + 1);
    }
  }
}

TEST(Editor, ByteFieldLookups) {
  struct Case {
    const char* typed;  // after Left from the new line's mnemonic field
    const char* shown;
    int next_i;         // cursor line afterwards
    const char* next_caption;
  };
  const Case cases[] = {
      {"cd", "CALL", 1, "  Мл.байт:"},
      {"06", "MVI B", 1, "  DATA"},
      {"00", "", 1, ""},
  };
  for (const Case& c : cases) {
    Scenario s;
    start(s).ext(sc::Left).type(c.typed);
    s.run();
    EXPECT_EQ(field(s, 2), c.shown) << c.typed;
    EXPECT_EQ(s.text(2, 18, 19), c.typed);
    EXPECT_EQ(code(0), std::stoi(c.typed, nullptr, 16));
    EXPECT_EQ(ed().i, c.next_i);
    EXPECT_EQ(field(s, 3), c.next_caption) << c.typed;
  }
}

TEST(Editor, ACodeNoInstructionHasIsRefused) {
  Scenario s;
  start(s).ext(sc::Left).type("cb");
  s.run();
  EXPECT_EQ(s.text(2, 62, 78), "Такого кода нет..");
  EXPECT_EQ(s.text(2, 26, 61), std::string(36, ' '));
  EXPECT_EQ(s.attr(18, 2), 126);  // the byte field is open again
  EXPECT_EQ(ed().i, 0);
  EXPECT_EQ(ed().imax, -1);
  EXPECT_EQ(numb[0].mcod, 0);

  Scenario t;  // a valid code then clears the message
  start(t).ext(sc::Left).type("cb").type("2f");
  t.run();
  EXPECT_EQ(field(t, 2), "CMA");
  EXPECT_EQ(rtrim(t.text(2, 57, 80)), "");
  EXPECT_EQ(ed().i, 1);

  // Up or Down then leaves the field showing what is stored, not the
  // refused code: 00 on the NOP line, nothing on the new line.
  for (int key : {sc::Up, sc::Down}) {
    Scenario u;
    start(u).type("nop").enter().ext(sc::Up).ext(sc::Left).type("cb").ext(key);
    u.run();
    EXPECT_EQ(u.text(2, 18, 21), "00  ");
    EXPECT_EQ(numb[0].mcod, 192 << 8);
    Scenario v;
    start(v).ext(sc::Left).type("cb").ext(key);
    v.run();
    EXPECT_EQ(v.text(2, 18, 21), "    ");
  }
}

TEST(Editor, EnterInTheByteFieldGivesFF) {
  Scenario s;  // an instruction line: RST7
  start(s).ext(sc::Left).enter();
  s.run();
  EXPECT_EQ(field(s, 2), "RST7");
  EXPECT_EQ(code(0), 0xFF);

  Scenario t;  // a low-byte operand line: the label name after the caption
  start(t).type("jmp").enter().enter();
  t.run();
  EXPECT_EQ(ed().i, 1);
  EXPECT_EQ(t.attr(26, 3), 126);
  EXPECT_EQ(t.cursor_x(), 36);
  EXPECT_EQ(field(t, 3), "  Мл.байт:");

  Scenario u;
  start(u).type("jmp").enter().enter().type("loop").enter();
  u.run();
  EXPECT_EQ(code(1), 0xFF);
  EXPECT_EQ(row(1), 248);
  EXPECT_EQ(rtrim(comment_of(1)), "loop");
  EXPECT_EQ(field(u, 3), "  Мл.байт:loop");
  EXPECT_EQ(field(u, 4), "  Ст.байт");  // the high byte is still due
  EXPECT_EQ(ed().i, 2);
}

TEST(Editor, UpAndDownInTheByteField) {
  Scenario s;  // after a mnemonic: back to the mnemonic field of the same line
  start(s);
  nops(s, 2);
  s.ext(sc::Left).type("3").ext(sc::Up);
  s.run();
  EXPECT_EQ(ed().i, 2);
  EXPECT_EQ(s.attr(26, 4), 127);
  EXPECT_EQ(s.attr(18, 4), 30);

  Scenario t;  // after text that matched no mnemonic: the cursor moves
  start(t);
  nops(t, 2);
  t.type("qq").enter().ext(sc::Up);
  t.run();
  EXPECT_EQ(ed().i, 1);
  EXPECT_EQ(t.attr(26, 3), 127);
}

TEST(Editor, RightLeavesTheByteFieldWithoutStoring) {
  Scenario s;
  start(s);
  nops(s, 1);
  s.ext(sc::Up).ext(sc::Left).type("3").ext(sc::Right).ext(sc::Right);
  s.run();
  EXPECT_EQ(code(0), 0x00);
  EXPECT_EQ(s.text(2, 18, 19), "00");
  EXPECT_EQ(s.attr(26, 2), 127);  // the mnemonic field of the same line
  EXPECT_EQ(ed().i, 0);
}

// An operand line being entered stays so until its byte is confirmed:
// leaving its byte field (Right past the end, Up, the label field) brings
// the cursor back to that byte field, and a low-byte line keeps its
// high-byte line due.
TEST(Editor, BackOnAnOperandLineBeingEntered) {
  struct Case {
    const char* name;
    const char* mnemonic;
    std::function<void(Scenario&)> keys;  // in the operand line's byte field
    int row;                              // of the operand line afterwards
    const char* next;                     // the caption of the line after it
    const char* label = "";
  } cases[] = {
      {"Right past the end, low byte", "jmp", [](Scenario& s) { s.ext(sc::Right).ext(sc::Right); }, 248, "  Ст.байт"},
      {"Up, low byte", "jmp", [](Scenario& s) { s.ext(sc::Up); }, 248, "  Ст.байт"},
      {"a label, low byte", "jmp", [](Scenario& s) { s.ext(sc::Left).type("lab").enter(); }, 248, "  Ст.байт", "lab"},
      {"Right past the end, data", "mvi a", [](Scenario& s) { s.ext(sc::Right).ext(sc::Right); }, 246, ""},
      {"a label and Esc, data", "mvi a", [](Scenario& s) { s.ext(sc::Left).type("v").esc(); }, 246, "", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    start(s).type(c.mnemonic).enter();
    c.keys(s);
    s.type("34");
    s.run();
    EXPECT_EQ(row(1), c.row);
    EXPECT_EQ(code(1), 0x34);
    EXPECT_EQ(s.text(3, 1, 8), std::string(c.label) + std::string(8 - std::strlen(c.label), ' '));
    EXPECT_EQ(ed().i, 2);
    EXPECT_EQ(field(s, 4), c.next);
  }
}

// ---- comments ----

TEST(Editor, CommentRemovedOrKept) {
  Scenario s;  // confirming the mnemonic with nothing after it removes the comment
  start(s).type("nop  hello").enter().ext(sc::Up).type("nop" + std::string(28, ' ')).enter();
  s.run();
  EXPECT_EQ(numb[0].ncomment, 0);
  EXPECT_EQ(field(s, 2), "NOP");
  EXPECT_EQ(ed().cn, 1);

  Scenario t;  // a byte field confirmed with blank cells after the mnemonic keeps it
  start(t).type("mov a,b  hello").enter().ext(sc::Up).ext(sc::Left).type("cb").type("00");
  t.run();
  EXPECT_EQ(row(0), 0);
  EXPECT_EQ(rtrim(comment_of(0)), "  hello");
  EXPECT_EQ(field(t, 2), "");  // an empty line's field shows no text

  Scenario u;  // a changed comment reuses the line's record
  start(u).type("nop  one").enter().ext(sc::Up).type("nop  two").enter();
  u.run();
  EXPECT_EQ(numb[0].ncomment, 1);
  EXPECT_EQ(ed().cn, 1);
  EXPECT_EQ(rtrim(comment_of(0)), "  two");
  EXPECT_EQ(std::strlen(::text[1].comm), 24u);
}

// Enter in the field of an existing operand line keeps its row; the text
// after the caption is its comment.
TEST(Editor, OperandLineKeepsItsRow) {
  Scenario s;
  start(s).type("mvi a").enter().type("05");
  nops(s, 1);
  keys(s, sc::Up, 2).type("note").enter();
  s.run();
  EXPECT_EQ(ed().i, 1);
  EXPECT_EQ(row(1), 246);
  EXPECT_EQ(code(1), 0x05);
  EXPECT_EQ(rtrim(comment_of(1)), " note");
  EXPECT_EQ(field(s, 3), "  DATA note");
}

// An instruction typed over a line makes the lines after it its operand
// lines: each shows its caption and its own comment, nothing of the longer
// mnemonic it had, and confirming its byte stores no such remnant.
TEST(Editor, ACaptionWrittenOverALongerMnemonicLeavesNoRemnant) {
  struct Case {
    const char* instruction;
    const char* bytes;
    std::vector<std::string> fields;  // rows 3, 4, ... afterwards
  };
  const Case cases[] = {
      {"mvi a", "05", {"  DATA save", "MOV E,A copy"}},
      {"jmp", "0501", {"  Мл.байт: save", "  Ст.байт copy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instruction);
    Scenario s;
    start(s).type("nop").enter().type("mov d,a save").enter().type("mov e,a copy").enter().type("hlt").enter();
    keys(s, sc::Up, 4).type(c.instruction).enter().type(c.bytes);
    s.run();
    for (size_t j = 0; j < c.fields.size(); ++j) EXPECT_EQ(field(s, 3 + static_cast<int>(j)), c.fields[j]);
    EXPECT_EQ(rtrim(comment_of(1)), " save");
    EXPECT_EQ(rtrim(comment_of(2)), " copy");
  }
}

// A code typed in the byte field gives the line its mnemonic and keeps its
// comment: nothing of the old mnemonic joins it, nothing of it is lost.
TEST(Editor, ACodeTypedOverAMnemonicKeepsTheComment) {
  struct Case {
    const char* line;
    const char* code;
    const char* field;
    const char* comment;
  };
  const Case cases[] = {
      {"mov d,a  keep", "3c", "INR A  keep", "  keep"},  // shorter mnemonic
      {"nop xyz", "3e", "MVI A xyz", " xyz"},             // longer one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Scenario s;
    start(s).type(c.line).enter().type("hlt").enter();
    keys(s, sc::Up, 2).ext(sc::Left).type(c.code);
    s.run();
    EXPECT_EQ(field(s, 2), c.field);
    EXPECT_EQ(rtrim(comment_of(0)), c.comment);
  }
}

TEST(Editor, OperandLineFieldStartsAfterItsCaption) {
  struct Case {
    const char* program;  // typed on line 0, then its operands
    const char* operands;
    int ups;              // from the new line after them
    int line;
    int cursor_x;
  };
  const Case cases[] = {{"mvi a", "11", 1, 1, 33}, {"jmp", "1122", 2, 1, 36}, {"jmp", "1122", 1, 2, 35}};
  for (const Case& c : cases) {
    Scenario s;
    start(s).type(c.program).enter().type(c.operands);
    keys(s, sc::Up, c.ups);
    s.run();
    EXPECT_EQ(ed().i, c.line) << c.program;
    EXPECT_EQ(s.cursor_x(), c.cursor_x) << c.program << c.line;
  }
}

// ---- the label field ----

TEST(Editor, Labels) {
  Scenario s;
  start(s);
  nops(s, 3);
  s.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("loop").enter();
  s.run();
  EXPECT_EQ(numb[2].metka, 1);
  EXPECT_STREQ(met[1].vmetka, "loop");
  EXPECT_EQ(met[1].nmet, 0x802);
  EXPECT_EQ(s.text(4, 1, 4), "loop");
  EXPECT_EQ(s.attr(1, 4), 30);
  EXPECT_EQ(ed().mn, 1);
  EXPECT_EQ(ed().i, 3);  // the last line confirmed: on to the new line

  Scenario t;  // a duplicate: the message box, then the field stays open
  start(t);
  nops(t, 3);
  t.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("loop").enter();
  keys(t, sc::Up, 3).ext(sc::Left).ext(sc::Left).type("loop").enter();
  t.run();
  EXPECT_EQ(t.text(6, 40, 72), "   Метка loop есть по адpесу 0802");
  EXPECT_EQ(t.attr(40, 6), 110);
  EXPECT_EQ(t.attr(78, 6), 110);
  EXPECT_EQ(numb[0].metka, 0);
  EXPECT_EQ(ed().mn, 1);

  Scenario u;  // after a key the box goes and the field is open again
  start(u);
  nops(u, 3);
  u.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("loop").enter();
  keys(u, sc::Up, 3).ext(sc::Left).ext(sc::Left).type("loop").enter().key(' ');
  u.run();
  EXPECT_EQ(u.text(6, 40, 78), std::string(39, ' '));
  EXPECT_EQ(u.attr(40, 6), 30);
  EXPECT_EQ(u.attr(1, 2), 126);
  EXPECT_EQ(u.text(2, 1, 4), "loop");  // the typed text stays

  Scenario v;  // its own label again, and then a blank field, on the same line
  start(v);
  nops(v, 3);
  v.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("loop").enter();
  v.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("loop").enter();
  v.run();
  EXPECT_EQ(v.text(6, 40, 50), std::string(11, ' '));
  EXPECT_EQ(numb[2].metka, 1);
  EXPECT_EQ(ed().mn, 1);

  Scenario w;
  start(w);
  nops(w, 3);
  w.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("loop").enter();
  w.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("      ").enter();
  w.run();
  EXPECT_EQ(numb[2].metka, 1);  // the line keeps its entry, now empty
  EXPECT_STREQ(met[1].vmetka, "");
  EXPECT_EQ(w.text(4, 1, 8), std::string(8, ' '));
}

TEST(Editor, LabelRightGoesToTheMnemonicField) {
  Scenario s;
  start(s);
  nops(s, 2);
  s.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("ab").ext(sc::Right).ext(sc::Right).ext(sc::Right).ext(
      sc::Right).ext(sc::Right);
  s.run();
  EXPECT_STREQ(met[1].vmetka, "ab");
  EXPECT_EQ(ed().i, 1);
  EXPECT_EQ(s.attr(26, 3), 127);
}

// ---- navigation and paging ----

TEST(Editor, UpAndDownAtTheEnds) {
  Scenario s;  // Up on line 0 beeps
  start(s);
  nops(s, 2);
  keys(s, sc::Up, 3);
  s.run();
  EXPECT_EQ(ed().i, 0);
  EXPECT_EQ(beeps(s, 50), 2);  // the start screen's key and the refusal

  Scenario t;  // Down on the last line appends a new line; again it beeps
  start(t);
  nops(t, 9);
  t.ext(sc::Up).ext(sc::Down);
  t.run();
  EXPECT_EQ(ed().i, 9);
  EXPECT_EQ(ed().y, 11);
  EXPECT_EQ(ed().imax, 8);
  EXPECT_EQ(t.text(11, 10, 13), "0809");
  EXPECT_FALSE(t.beeped(70));

  Scenario u;
  start(u);
  nops(u, 9);
  u.ext(sc::Up).ext(sc::Down).ext(sc::Down);
  u.run();
  EXPECT_EQ(ed().i, 9);
  EXPECT_TRUE(u.beeped(70));
}

TEST(Editor, ScrollingAtTheWindowEdges) {
  Scenario s;
  start(s);
  nops(s, 41);              // imax 40, the new line 41 on row 24
  s.ext(sc::PgUp);          // lines 0..22, cursor line 22 on row 24
  s.ext(sc::Down);          // line 23 scrolls in on row 24
  s.run();
  EXPECT_EQ(ed().i, 23);
  EXPECT_EQ(ed().y, 24);
  EXPECT_EQ(s.text(24, 10, 13), "0817");
  EXPECT_EQ(s.text(2, 10, 13), "0801");

  Scenario t;
  start(t);
  nops(t, 41);
  t.ext(sc::PgUp);
  keys(t, sc::Up, 22);       // line 0 on row 2
  t.ext(sc::Up);
  t.run();
  EXPECT_EQ(ed().i, 0);
  EXPECT_TRUE(t.beeped(50));
  Scenario u;
  start(u);
  nops(u, 41);
  keys(u, sc::Up, 30);       // from line 41 on row 24: line 11 on row 2 after scrolling down
  u.run();
  EXPECT_EQ(ed().i, 11);
  EXPECT_EQ(ed().y, 2);
  EXPECT_EQ(u.text(2, 10, 13), "080b");
  EXPECT_EQ(u.text(3, 10, 13), "080c");
}

TEST(Editor, Paging) {
  struct Case {
    const char* name;
    int lines;      // imax + 1
    int pgups;      // from the new line at the end
    int ups;        // then Up this often
    int key;        // then this key
    int i, y;       // cursor afterwards
    int top_line;   // line shown on row 2
    bool beep;
  };
  const Case cases[] = {
      {"PgDn keeps the row", 101, 4, 12, sc::PgDn, 32, 12, 22, false},
      {"PgDn with the last line on screen", 21, 0, 1, sc::PgDn, 20, 22, 0, true},
      {"PgUp at the top", 21, 0, 1, sc::PgUp, 20, 22, 0, true},
      {"PgDn towards the end", 101, 1, 0, sc::PgDn, 100, 24, 78, false},
      {"PgUp keeps the row", 101, 1, 5, sc::PgUp, 52, 19, 35, false},
  };
  for (const Case& c : cases) {
    Scenario before;
    start(before);
    nops(before, c.lines);
    keys(before, sc::PgUp, c.pgups);
    keys(before, sc::Up, c.ups);
    before.run();
    const int beeps_before = beeps(before, 70);
    Scenario s;
    start(s);
    nops(s, c.lines);
    keys(s, sc::PgUp, c.pgups);
    keys(s, sc::Up, c.ups);
    s.ext(c.key);
    s.run();
    EXPECT_EQ(ed().i, c.i) << c.name;
    EXPECT_EQ(ed().y, c.y) << c.name;
    char top[5];
    std::snprintf(top, sizeof top, "%04x", 0x800 + c.top_line);
    EXPECT_EQ(s.text(2, 10, 13), top) << c.name;
    EXPECT_EQ(beeps(s, 70), beeps_before + (c.beep ? 1 : 0)) << c.name;
  }
}

// ---- commands ----

TEST(Editor, F7EndsTheProgramFromTheMnemonicFieldOnly) {
  Scenario s;
  start(s).f(7);  // nothing entered: nothing to lose
  EXPECT_TRUE(s.run());

  Scenario t;
  start(t).ext(sc::Left).f(7);
  EXPECT_FALSE(t.run());
  EXPECT_EQ(ed().i, 0);  // no action: the new line stays the new line
  EXPECT_EQ(ed().imax, -1);
}

// Mended: F7 with lines not saved asks first; "Нет" (also Esc, Enter alone)
// goes back to the line with the program as it was.
TEST(Editor, F7AsksBeforeAnUnsavedProgramIsLost) {
  enum Outcome { ended, asking, back };
  struct Case {
    const char* name;
    std::function<void(Scenario&)> keys;  // after "nop" on 0800, the cursor on 0801
    Outcome outcome;
  };
  const Case cases[] = {
      {"other keys leave the question up", [](Scenario& s) { s.f(7).type("x"); }, asking},
      {"F7 twice from the simulator",
       [](Scenario& s) { s.f(8).key(' ').type("0800").type("8000").type("9000").f(5).f(7).f(7); }, asking},
      {"y", [](Scenario& s) { s.f(7).type("y"); }, ended},
      {"Y", [](Scenario& s) { s.f(7).type("Y"); }, ended},
      {"д", [](Scenario& s) { s.f(7).type("д"); }, ended},
      {"Left chooses Да", [](Scenario& s) { s.f(7).ext(sc::Left).enter(); }, ended},
      {"n", [](Scenario& s) { s.f(7).type("n"); }, back},
      {"Н", [](Scenario& s) { s.f(7).type("Н"); }, back},
      {"Esc", [](Scenario& s) { s.f(7).esc(); }, back},
      {"Enter alone", [](Scenario& s) { s.f(7).enter(); }, back},
      {"Left, Right, Enter", [](Scenario& s) { s.f(7).ext(sc::Left).ext(sc::Right).enter(); }, back},
      {"saved, then F7", [](Scenario& s) { s.f(6).ext(sc::F1).type("one").enter().key(' ').f(7); }, ended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    start(s).type("nop").enter();
    c.keys(s);
    EXPECT_EQ(s.run(), c.outcome == ended);
    if (c.outcome == ended) continue;
    EXPECT_EQ(ed().imax, 0);
    EXPECT_EQ(field(s, 2), "NOP");
    EXPECT_TRUE(program_unsaved());
    EXPECT_EQ(s.text(10, 20, 61) == " Пpогpамма не записана. Выйти без записи? ", c.outcome == asking);
    if (c.outcome == back) {
      EXPECT_EQ(s.text(10), std::string(80, ' '));  // the box has gone
      EXPECT_EQ(s.cursor_x(), 26);
      EXPECT_EQ(s.cursor_y(), 3);
    }
  }
}

// Mended: an open from the menu asks first too; "Нет" keeps the program.
TEST(Editor, AnOpenFromTheMenuAsksBeforeAnUnsavedProgramIsLost) {
  TempDir dir;
  {
    Scenario saved;  // ZJone: a single HLT
    start(saved).type("hlt").enter().f(6).ext(sc::F1).type("one").enter().key(' ');
    saved.run();
  }
  Scenario s;
  start(s).type("nop").enter().f(6).ext(sc::F2);
  s.run();
  EXPECT_EQ(s.text(10, 20, 63), " Пpогpамма не записана. Откpыть без записи? ");

  Scenario t;
  start(t).type("nop").enter().f(6).ext(sc::F2).type("n");
  t.run();
  EXPECT_EQ(ed().imax, 0);
  EXPECT_EQ(field(t, 2), "NOP");
  EXPECT_EQ(t.text(10), std::string(80, ' '));
  EXPECT_EQ(t.attr(26, 3), 127);  // back in the new line's mnemonic field

  Scenario u;
  start(u).type("nop").enter().f(6).ext(sc::F2).type("y").enter();
  u.run();
  EXPECT_EQ(field(u, 2), "HLT");
  EXPECT_FALSE(program_unsaved());
}

// What changes the program and what does not, for the question of F7.
TEST(Editor, TheUnsavedMark) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> keys;  // on the opened program ZJone, cursor on its last line 0801
    bool unsaved;
  };
  const Case cases[] = {
      {"opened", [](Scenario&) {}, false},
      {"a line typed", [](Scenario& s) { s.type("inr a").enter(); }, true},
      {"the same instruction typed again", [](Scenario& s) { s.type("nop").enter(); }, false},
      {"a comment", [](Scenario& s) { s.type("nop x").enter(); }, true},
      {"a label", [](Scenario& s) { s.ext(sc::Left).ext(sc::Left).type("L").enter(); }, true},
      {"an insert", [](Scenario& s) { s.f(2).type("1").enter().type("n"); }, true},
      {"a delete", [](Scenario& s) { s.f(3).type("1").enter().type("n"); }, true},
      {"a paste", [](Scenario& s) { s.ext(sc::AltN).ext(sc::AltK).ext(sc::AltC); }, true},
      {"a run", [](Scenario& s) { s.f(8).key(' ').type("0800").type("8000").type("9000").f(5).f(7); }, false},
      {"a menu without an action", [](Scenario& s) { s.f(6).esc(); }, false},
      {"an open of the same file", [](Scenario& s) { s.type("inr a").enter().f(6).ext(sc::F2).type("y").enter(); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      Scenario saved;  // ZJone: NOP, NOP
      start(saved).type("nop").enter().enter().f(6).ext(sc::F1).type("one").enter().key(' ');
      saved.run();
      EXPECT_FALSE(program_unsaved());
    }
    Scenario s;
    s.f(2).enter();
    c.keys(s);
    s.run();
    EXPECT_EQ(program_unsaved(), c.unsaved);
  }
}

TEST(Editor, MenuEntriesWithoutAnActionKeepTheLine) {
  for (int entry : {sc::F4, sc::F5}) {
    Scenario s;
    start(s);
    nops(s, 5);
    keys(s, sc::Up, 3).f(6).ext(entry);
    s.run();
    EXPECT_EQ(ed().i, 2);
    EXPECT_EQ(ed().y, 4);
    EXPECT_EQ(ed().imax, 4);
    EXPECT_EQ(ed().k, 11);
  }
}

TEST(Editor, SearchFromTheMenuMovesToTheLine) {
  Scenario s;
  start(s);
  nops(s, 40);
  s.f(6).ext(sc::F3).type("0805").esc();
  s.run();
  EXPECT_EQ(ed().i, 5);
  EXPECT_EQ(ed().y, 2);
  EXPECT_EQ(s.text(2, 10, 13), "0805");
  EXPECT_EQ(s.attr(26, 2), 127);
}

TEST(Editor, HelpComesBackToTheFieldWithTheListingIntact) {
  Scenario s;
  start(s);
  nops(s, 2);
  s.f(1).esc();
  s.run();
  EXPECT_EQ(ed().i, 2);
  EXPECT_EQ(ed().imax, 1);
  EXPECT_EQ(field(s, 2), "NOP");
  EXPECT_EQ(field(s, 3), "NOP");
  EXPECT_EQ(s.text(4, 10, 13), "0802");
  EXPECT_EQ(s.cursor_x(), 26);
  EXPECT_EQ(s.cursor_y(), 4);
}

TEST(Editor, KeysWithoutACommandDoNothingHarmful) {
  Scenario s;
  start(s);
  nops(s, 3);
  keys(s, sc::Up, 2);
  for (int k : {sc::AltQ, sc::AltX, sc::AltZ}) s.ext(k);
  s.run();
  EXPECT_EQ(ed().i, 1);
  EXPECT_EQ(ed().imax, 2);
  EXPECT_EQ(s.attr(26, 3), 127);

  Scenario t;
  start(t);
  nops(t, 3);
  keys(t, sc::Up, 2).f(9).f(10).ext(sc::Home).esc();
  t.run();
  EXPECT_EQ(ed().i, 1);
  EXPECT_EQ(ed().imax, 2);
}

// Every line slot taken: confirming the last line, Down on it, or an
// instruction whose operands would need more lines, keeps the cursor on it
// with a message; the program goes on.
TEST(Editor, NoLinePastTheLastLineSlot) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> then;  // on line 8190, the last slot
    int code;                             // its code byte afterwards
  };
  const Case cases[] = {
      {"confirm", [](Scenario& s) { s.enter(); }, 0x00},
      {"Down", [](Scenario& s) { s.ext(sc::Down); }, 0x00},
      {"repeat", [](Scenario& s) {}, 0x00},
      {"operands due", [](Scenario& s) { s.type("jmp").enter(); }, 0xC3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    start(s);
    nops(s, kLines);  // the last Enter repeats onto line 8190 and meets the end
    c.then(s);
    EXPECT_FALSE(s.run());
    EXPECT_EQ(ed().imax, maxi);
    EXPECT_EQ(ed().i, maxi);
    EXPECT_EQ(ed().nbn, 0);
    EXPECT_EQ(code(maxi), c.code);
    EXPECT_EQ(numb[maxi].number, static_cast<uint16_t>(0x800 + maxi));
    EXPECT_EQ(rtrim(s.text(ed().y, 59, 80)), " Нет места для стpоки");
    EXPECT_EQ(s.attr(26, ed().y), 127);  // its mnemonic field open again
    EXPECT_GE(beeps(s, 50), 2);  // the start screen's key, then the refusal
  }
}

// ---- open and save ----

// No program file in the current directory: the open loads nothing and the
// program being edited stays, on the line it was on.
TEST(Editor, AnOpenThatLoadsNothingKeepsTheProgram) {
  TempDir dir;
  Scenario s;
  start(s).type("mvi a  keep").enter().type("05");
  nops(s, 3);
  keys(s, sc::Up, 2).f(6).ext(sc::F2).type("y");
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.text(6, 40, 55), "Нет файлов ZJ...");  // until a key

  Scenario t;
  start(t).type("mvi a  keep").enter().type("05");
  nops(t, 3);
  keys(t, sc::Up, 2).f(6).ext(sc::F2).type("y").key(' ');
  t.run();
  EXPECT_EQ(t.text(6, 40, 55), std::string(16, ' '));
  EXPECT_EQ(ed().imax, 4);
  EXPECT_EQ(ed().i, 3);
  EXPECT_EQ(ed().y, 5);
  EXPECT_EQ(numb[0].mcod & 0xFF, 0x3E);
  EXPECT_EQ(field(s, 2), "MVI A  keep");
  EXPECT_EQ(field(s, 3), "  DATA");
  EXPECT_EQ(s.text(6, 10, 13), "0804");
  EXPECT_EQ(s.attr(26, 5), 127);
  EXPECT_EQ(s.text(25, 1, 10), "F1 команды");
}

// With the cursor on the still-empty new line, a command that redraws the
// listing shows that line as entering it did: its address and no code.
TEST(Editor, RedrawKeepsTheNewLineEmpty) {
  struct Case {
    const char* name;
    bool file;                               // a program file to list
    std::function<void(Scenario&)> command;  // typed on the new line
  };
  const Case cases[] = {
      {"open, no file", false, [](Scenario& s) { s.f(6).ext(sc::F2).type("y").key(' '); }},
      {"open, Esc in the list", true, [](Scenario& s) { s.f(6).ext(sc::F2).type("y").esc(); }},
      {"save", false, [](Scenario& s) { s.f(6).ext(sc::F1).type("two").enter().key(' '); }},
      {"a label typed, then F4", false,
       [](Scenario& s) { s.ext(sc::Left).ext(sc::Left).type("xx").enter().f(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    start(s);
    if (c.file) s.f(6).ext(sc::F1).type("one").enter().key(' ');
    s.type("nop").enter();
    c.command(s);
    s.run();
    EXPECT_EQ(ed().imax, 0);
    EXPECT_EQ(ed().i, 1);
    EXPECT_EQ(s.text(3, 10, 13), "0801");
    EXPECT_EQ(s.text(3, 18, 19), "  ");
    EXPECT_EQ(field(s, 3), "");
  }
}

// From the start screen there is no program yet: a new one begins.
TEST(Editor, AnOpenFromTheStartScreenThatLoadsNothingStartsANewProgram) {
  TempDir dir;
  Scenario s;
  s.f(2).key(' ').type("0900").enter();  // the key after "Нет файлов ZJ..."
  s.run();
  EXPECT_EQ(ed().imax, -1);
  EXPECT_EQ(ed().i, 0);
  EXPECT_EQ(numb[0].number, 0x900);
  EXPECT_EQ(s.attr(26, 2), 127);
}

TEST(Editor, SavedProgramOpensAgain) {
  TempDir dir;
  Scenario s;
  start(s).type("jmp").enter().type("00").type("08").type("hlt  the end").enter();
  s.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("go").enter();  // a label on line 3
  s.f(6).ext(sc::F1).type("prog").enter().key(' ');  // save as ZJprog
  s.type("nop").enter().type("nop").enter();       // more lines after the save
  s.f(6).ext(sc::F2).type("y").enter();  // open: the only file
  s.run();
  EXPECT_EQ(ed().imax, 3);
  EXPECT_EQ(ed().i, 3);
  EXPECT_EQ(ed().y, 5);
  EXPECT_EQ(ed().mn, 1);
  EXPECT_EQ(ed().cn, 1);
  EXPECT_EQ(s.text(5, 1, 2), "go");
  EXPECT_EQ(met[numb[3].metka].nmet, 0x803);
  EXPECT_EQ(field(s, 2), "JMP");
  EXPECT_EQ(field(s, 4), "  Ст.байт");
  EXPECT_EQ(field(s, 5), "HLT  the end");
  EXPECT_EQ(s.text(6), std::string(80, ' '));  // the lines typed after the save are gone
  EXPECT_EQ(s.attr(26, 5), 127);
}

// A label typed on the new line, not yet a line of the program, is no
// label of the saved program: opened again, its name is free.
TEST(Editor, ALabelOnTheNewLineIsNotSaved) {
  for (int ups : {0, 1}) {  // saved from the new line, or from the line above it
    SCOPED_TRACE(ups);
    TempDir dir;
    Scenario s;
    start(s).type("inr a").enter().type("inr b").enter();
    s.ext(sc::Left).ext(sc::Left).type("xx").enter();
    keys(s, sc::Up, ups);
    s.f(6).ext(sc::F1).type("prog").enter().key(' ');
    s.f(6).ext(sc::F2).enter();
    s.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("xx").enter();  // on line 0
    s.run();
    ASSERT_NE(numb[0].metka, 0);
    EXPECT_STREQ(met[numb[0].metka].vmetka, "xx");
    EXPECT_EQ(met[numb[0].metka].nmet, 0x800);
  }
}

TEST(Editor, DemonstrationProgramStartsTheSimulator) {
  TempDir dir;  // the demonstration programs lie beside the program
  Scenario s;
  s.f(3).enter().key(' ');  // the remarks page
  s.run();
  EXPECT_EQ(ed().k, 22);
  EXPECT_GE(ed().imax, 0);
  EXPECT_NE(numb[0].mcod, 0);
}

// ---- capacity ----

TEST(Editor, LabelEntriesRunOutWithAMessage) {
  Scenario s;
  start(s);
  for (int j = 0; j < kLabels; ++j) {
    s.type("nop").enter().ext(sc::Up).ext(sc::Left).ext(sc::Left);
    s.type("L" + std::to_string(j)).enter();
  }
  s.run();
  EXPECT_EQ(ed().mn, kLabels - 1);
  EXPECT_EQ(numb[kLabels - 1].metka, 0);
  EXPECT_STREQ(met[kLabels - 1].vmetka, ("L" + std::to_string(kLabels - 2)).c_str());
  EXPECT_EQ(rtrim(s.text(6, 40, 78)), " Нет места для метки");  // until a key
  EXPECT_EQ(s.attr(40, 6), 110);
}

TEST(Editor, CommentRecordsRunOutWithAMessage) {
  Scenario s;
  start(s);
  for (int j = 0; j < kComments; ++j) s.type("nop x").enter();
  s.key(' ');  // the message's key
  s.run();
  EXPECT_EQ(ed().cn, kComments - 1);
  EXPECT_EQ(numb[kComments - 1].ncomment, 0);
  EXPECT_EQ(row(kComments - 1), row(0));  // the line itself is kept
  EXPECT_EQ(ed().imax, kComments - 1);
}

}  // namespace

namespace {

// ---- a due operand line and the commands given in its byte field ----

// JMP at 0805, its "  Мл.байт:" line 0806 waiting in its byte field.
Scenario& jmp_waiting(Scenario& s) {
  start(s);
  nops(s, 5);
  s.type("jmp").enter();
  return s;
}

// A command that comes back to the line offers its byte field again, and
// the high byte is still due after it.
TEST(Editor, CommandsComingBackKeepBothOperandLines) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> command;
  };
  const Case cases[] = {
      {"save", [](Scenario& s) { s.f(6).ext(sc::F1).type("p").enter().key(' '); }},
      {"menu page", [](Scenario& s) { s.f(6).ext(sc::F6).key(' '); }},
      {"menu Esc", [](Scenario& s) { s.f(6).esc(); }},
      {"exercise statement, none chosen", [](Scenario& s) { s.f(6).ext(sc::F4).key(' '); }},
      {"exercise check, none chosen", [](Scenario& s) { s.f(6).ext(sc::F5).key(' '); }},
      {"help", [](Scenario& s) { s.f(1).esc(); }},
      {"F9", [](Scenario& s) { s.f(9); }},
      {"a search that finds nothing", [](Scenario& s) { s.f(6).ext(sc::F3).esc(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Scenario s;
    jmp_waiting(s);
    c.command(s);
    s.type("34").type("12");
    s.run();
    EXPECT_EQ(ed().imax, 7);
    EXPECT_EQ(numb[6].mcod, 248 << 8 | 0x34);
    EXPECT_EQ(numb[7].mcod, 249 << 8 | 0x12);
    EXPECT_EQ(field(s, 8), "  Мл.байт:");
    EXPECT_EQ(field(s, 9), "  Ст.байт");
    EXPECT_EQ(ed().i, 8);
  }
}

// A command that takes the cursor to another line, or replaces the program,
// ends the due operand lines: the line reached keeps what it is.
TEST(Editor, CommandsGoingElsewhereDropTheDueOperandLine) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> command;
    int line;  // the cursor line afterwards, a NOP
  };
  const Case cases[] = {
      {"search", [](Scenario& s) { s.f(6).ext(sc::F3).type("0802").enter(); }, 2},
      {"simulator", [](Scenario& s) { s.f(8).key(' ').type("0800").type("2000").type("20ff").f(7); }, 0},
      {"open", [](Scenario& s) { s.f(6).ext(sc::F2).type("y").enter(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      Scenario saved;  // ZJone: a single NOP
      start(saved).type("nop").enter().f(6).ext(sc::F1).type("one").enter().key(' ');
      saved.run();
    }
    Scenario s;
    jmp_waiting(s);
    c.command(s);
    s.run();
    EXPECT_EQ(ed().nbn, 0);
    EXPECT_EQ(ed().i, c.line);
    EXPECT_EQ(row(c.line), lookup_mnemonic("NOP"));
    EXPECT_EQ(field(s, ed().y), "NOP");
    EXPECT_EQ(s.attr(26, ed().y), 127);  // its mnemonic field is open
  }
}

// ---- the new line: only a confirmed entry adds it ----

TEST(Editor, KeysWithoutAnActionAddNoLine) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> keys;  // given on the new line 0801
  };
  const Case cases[] = {
      {"Esc", [](Scenario& s) { s.type("mov").esc(); }},
      {"F9", [](Scenario& s) { s.f(9); }},
      {"F10", [](Scenario& s) { s.type("mov").f(10); }},
      {"Insert", [](Scenario& s) { s.ext(sc::Ins); }},
      {"Delete", [](Scenario& s) { s.ext(sc::Del); }},
      {"Home", [](Scenario& s) { s.ext(sc::Home); }},
      {"End", [](Scenario& s) { s.ext(sc::End); }},
      {"Alt key", [](Scenario& s) { s.ext(sc::AltQ); }},
      {"menu Esc", [](Scenario& s) { s.f(6).esc(); }},
      {"menu page", [](Scenario& s) { s.f(6).ext(sc::F7).key(' '); }},
      {"byte field, F10", [](Scenario& s) { s.ext(sc::Left).f(10); }},
      {"byte field, F7", [](Scenario& s) { s.ext(sc::Left).f(7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    start(s).type("mov a,b").enter();
    c.keys(s);
    s.run();
    EXPECT_EQ(ed().imax, 0);
    EXPECT_EQ(ed().i, 1);
    EXPECT_EQ(numb[1].mcod, 0);
    EXPECT_EQ(s.text(3, 18, 19), "  ");
    EXPECT_EQ(s.attr(26, 3), 127);  // its mnemonic field open again, empty
    EXPECT_EQ(field(s, 3), "");
  }

  Scenario s;  // the simulator on an empty program adds nothing either
  start(s).f(8).key(' ').type("0800").type("2000").type("20ff");
  s.hb.ext(sc::F7, console::HeadlessBackend::kNeverVisible);
  s.run();
  EXPECT_EQ(ed().imax, -1);
  EXPECT_EQ(ed().i, 0);
}

// A new operand line stays due through a command without an action.
TEST(Editor, AnOperandLineOnTheNewLineStaysDue) {
  Scenario s;
  start(s).type("mvi a").enter().f(9).type("05");
  s.run();
  EXPECT_EQ(numb[1].mcod, 246 << 8 | 0x05);
  EXPECT_EQ(ed().imax, 1);
}

// ---- captions, the byte field and labels ----

TEST(Editor, CaptionTextOnAnOrdinaryLineIsText) {
  for (const char* typed : {"  DAD BC", "  POP BC", "  DAA", "  PORT"}) {
    SCOPED_TRACE(typed);
    Scenario s;
    start(s).type(typed).enter().type("41");
    s.run();
    EXPECT_EQ(numb[0].mcod, 245 << 8 | 0x41);  // a data byte
    EXPECT_EQ(ed().imax, 0);
  }
}

TEST(Editor, EnterInTheByteFieldStoresWhatTheFieldShows) {
  struct Case {
    const char* name;
    const char* line;   // typed on line 0, then Up to it ("" keeps the new line)
    const char* typed;  // in its byte field before Enter
    int code;
    const char* field;
  };
  const Case cases[] = {
      {"one digit", "", "7", 0x07, "RLC"},
      {"the code shown", "mov a,b", "", 0x78, "MOV A,B"},
      {"one digit over a code", "hlt", "7", 0x07, "RLC"},
      {"an empty field", "", "", 0xFF, "RST7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    start(s);
    if (*c.line) s.type(c.line).enter().ext(sc::Up);
    s.ext(sc::Left).type(c.typed).enter();
    s.run();
    EXPECT_EQ(code(0), c.code);
    EXPECT_EQ(field(s, 2), c.field);
    char shown[3];
    std::snprintf(shown, sizeof shown, "%02x", c.code);
    EXPECT_EQ(s.text(2, 18, 19), shown);
  }
}

// A label confirms the line's byte field; the line keeps its instruction,
// NOP included (its code 00 is also the empty line's), and its row shows it.
TEST(Editor, ALabelKeepsTheLinesMnemonic) {
  for (const char* typed : {"nop", "mov a,b  note", "xyz"}) {
    SCOPED_TRACE(typed);
    Scenario s;
    start(s).type(typed).enter();
    if (std::string(typed) == "xyz") s.type("41");
    s.type("nop").enter().ext(sc::Up).ext(sc::Up).ext(sc::Left).ext(sc::Left).type("ab").enter();
    s.run();
    const int expected = std::string(typed) == "xyz" ? 245 : lookup_mnemonic(typed);
    EXPECT_EQ(row(0), expected);
    EXPECT_STREQ(met[numb[0].metka].vmetka, "ab");
    EXPECT_EQ(field(s, 2).substr(0, 3), std::string(mcod[expected]).substr(0, 3));
    EXPECT_EQ(s.text(2, 1, 2), "ab");
  }
}

// A label typed first on the new line, then Enter: the cursor goes on to the
// line's mnemonic field, and the instruction typed there gets the label.
TEST(Editor, ALabelFirstOnTheNewLineThenItsInstruction) {
  Scenario s;
  start(s).type("nop").enter().ext(sc::Left).ext(sc::Left).type("loop").enter();
  s.type("dcr b").enter();
  s.run();
  EXPECT_EQ(ed().imax, 1);
  EXPECT_EQ(row(1), lookup_mnemonic("dcr b"));
  EXPECT_EQ(numb[1].mcod & 0xFF, 0x05);
  EXPECT_STREQ(met[numb[1].metka].vmetka, "loop");
  EXPECT_EQ(s.text(3, 1, 4), "loop");
  EXPECT_EQ(s.text(3, 60, 80).find("Такого"), std::string::npos);
}

TEST(Editor, EscLeavesADuplicateLabel) {
  Scenario s;
  start(s);
  nops(s, 3);
  keys(s, sc::Up, 2).ext(sc::Left).ext(sc::Left).type("loop").enter();  // line 1
  s.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("one").enter();        // line 0
  s.ext(sc::Left).ext(sc::Left).type("loop").enter().key(' ').esc();
  s.run();
  EXPECT_EQ(ed().i, 0);
  EXPECT_STREQ(met[numb[0].metka].vmetka, "one");
  EXPECT_STREQ(met[numb[1].metka].vmetka, "loop");
  EXPECT_EQ(s.text(2, 1, 8), "one     ");
  EXPECT_EQ(s.attr(1, 2), 30);
  EXPECT_EQ(s.attr(26, 2), 127);  // the line's mnemonic field
  EXPECT_EQ(s.text(6, 40, 78), std::string(39, ' '));
}

// A label typed on the new line, which is then left without an entry,
// goes with it: it claims no address past the program.
TEST(Editor, ALabelLeftOnTheNewLineGoesWithIt) {
  Scenario s;
  start(s).type("nop").enter();
  s.ext(sc::Left).ext(sc::Left).type("qq").enter();  // the new line 0801, then its mnemonic field
  s.ext(sc::Up).ext(sc::Down).ext(sc::Up);          // away, back (still the new line), away
  s.ext(sc::Left).ext(sc::Left).type("qq").enter();  // on line 0
  s.run();
  EXPECT_EQ(s.text(6, 40, 78), std::string(39, ' '));  // no duplicate box
  ASSERT_GT(numb[0].metka, 0);
  EXPECT_STREQ(met[numb[0].metka].vmetka, "qq");
  for (int e = 1; e <= ed().mn; ++e) EXPECT_TRUE(e == numb[0].metka || met[e].vmetka[0] == '\0') << e;
  EXPECT_EQ(numb[1].metka, 0);
  EXPECT_EQ(s.text(3, 1, 8), std::string(8, ' '));
}

TEST(Editor, LabelsTakeLatinLettersAndDigitsOnly) {
  Scenario s;
  start(s).type("nop").enter().ext(sc::Up).ext(sc::Left).ext(sc::Left).type("Кон1ец").enter();
  s.run();
  EXPECT_STREQ(met[numb[0].metka].vmetka, "1");
  EXPECT_EQ(beeps(s, 50), 1 + 5);  // the start screen's key, then each refused letter
}

// ---- messages belong to their line ----

TEST(Editor, AMessageGoesWhenTheCursorLeavesItsLine) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> leave;
  };
  const Case cases[] = {
      {"Up", [](Scenario& s) { s.ext(sc::Up).ext(sc::Up); }},  // the first one to the mnemonic field
      {"Down", [](Scenario& s) { s.ext(sc::Up).ext(sc::Down); }},
      {"search", [](Scenario& s) { s.f(6).ext(sc::F3).type("0800").enter(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    start(s);
    nops(s, 30);
    keys(s, sc::Up, 10).ext(sc::Left).type("cb");  // line 20
    EXPECT_FALSE(s.run());
    ASSERT_EQ(rtrim(s.text(ed().y, 59, 80)), "   Такого кода нет..");
    Scenario t;
    start(t);
    nops(t, 30);
    keys(t, sc::Up, 10).ext(sc::Left).type("cb");
    c.leave(t);
    t.run();
    for (int y = 2; y <= 24; ++y) EXPECT_EQ(rtrim(t.text(y, 58, 80)), "") << y;
  }
}

}  // namespace
