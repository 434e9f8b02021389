// Intel-style operands on the mnemonic line: "mvi a,05", "lxi h,8000",
// "jmp start" and the like become the table's instruction with its operand
// lines filled; any other text keeps the lookup's meaning.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DATA.h"
#include "cp866.h"
#include "scenario.h"

namespace {

namespace sc = console::scan;

const EditorState& ed() { return editor_state(); }

Scenario& start(Scenario& s) {
  s.f(1).type("0800").enter();
  return s;
}

struct Byte {
  int row;   // table row
  int code;  // code byte
};

// Trailing blanks dropped: a comment keeps the cells it was read from.
std::string comment_of(int line) {
  const int c = numb[line].ncomment;
  std::string s = c > 0 ? text[c].comm : "";
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct Case {
  const char* typed;
  std::vector<Byte> lines;  // what the lines from 0 hold afterwards
  const char* comment;      // the instruction line's comment
};

class OperandForms : public ::testing::TestWithParam<Case> {};

}  // namespace

// Each form is typed on the new line of an empty program: the lines it
// gives are part of the program and the cursor is on the new line after them.
TEST_P(OperandForms, BecomeTheInstructionWithItsOperandLines) {
  const Case& c = GetParam();
  Scenario s;
  start(s).type(c.typed).enter();
  s.run();
  const int n = static_cast<int>(c.lines.size());
  ASSERT_EQ(ed().imax, n - 1);
  for (int j = 0; j < n; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(numb[j].mcod >> 8, c.lines[j].row);
    EXPECT_EQ(numb[j].mcod & 0xFF, c.lines[j].code);
    EXPECT_EQ(numb[j].number, 0x0800 + j);
  }
  EXPECT_EQ(comment_of(0), console::utf8_to_cp866(c.comment));
  EXPECT_EQ(ed().i, n) << "on the new line";
  EXPECT_EQ(ed().nbn, 0) << "no operand line due";
  char address[8];
  std::snprintf(address, sizeof address, "%04x", 0x0800 + n);
  EXPECT_EQ(s.text(2 + n, 10, 13), address);
  // Shown as the table's texts with their captions.
  EXPECT_EQ(s.text(2, 26, 26 + static_cast<int>(std::strlen(mcod[c.lines[0].row])) - 1), std::string(mcod[c.lines[0].row]));
}

INSTANTIATE_TEST_SUITE_P(
    Typed, OperandForms,
    ::testing::Values(
        Case{"mvi a,05", {{201, 0x3E}, {246, 0x05}}, ""},
        Case{"MVI M, 0FFh", {{208, 0x36}, {246, 0xFF}}, ""},
        Case{"lxi h,8000", {{221, 0x21}, {248, 0x00}, {249, 0x80}}, ""},
        Case{"lxi sp,9000H ; стек", {{222, 0x31}, {248, 0x00}, {249, 0x90}}, " стек"},
        Case{"in 01", {{209, 0xDB}, {247, 0x01}}, ""},
        Case{"out 3", {{210, 0xD3}, {247, 0x03}}, ""},
        Case{"adi 0a", {{211, 0xC6}, {246, 0x0A}}, ""},
        Case{"sta 8f10", {{224, 0x32}, {248, 0x10}, {249, 0x8F}}, ""},
        Case{"call 0ah", {{244, 0xCD}, {248, 0x0A}, {249, 0x00}}, ""},
        Case{"mov a, b", {{2, 0x78}}, ""},
        Case{"push b ; save", {{68, 0xC5}}, " save"},
        Case{"pop psw", {{75, 0xF1}}, ""},
        Case{"inx h", {{128, 0x23}}, ""},
        Case{"dad d", {{141, 0x19}}, ""},
        Case{"ldax d", {{65, 0x1A}}, ""},
        Case{"rst 1", {{145, 0xCF}}, ""},
        Case{"rst 5", {{149, 0xEF}}, ""}),
    [](const auto& pi) { return "Case" + std::to_string(pi.index); });

// A jump to a label: filled at once when the label is there, otherwise the
// low-byte line names it for the assembly pass, as Enter and the name do.
TEST(OperandLabels, AJumpToAKnownLabelIsFilledAtOnceAnUnknownOneByF4) {
  Scenario s;
  start(s).type("nop").enter();
  s.ext(sc::Up).ext(sc::Left).ext(sc::Left).type("loop").enter();  // label LOOP on line 0
  s.type("jnz loop").enter().type("jmp fin ; end").enter();
  s.run();
  ASSERT_EQ(ed().imax, 6);
  EXPECT_EQ(numb[1].mcod >> 8, 227);  // JNZ
  EXPECT_EQ(numb[2].mcod, 248 << 8 | 0x00);
  EXPECT_EQ(numb[3].mcod, 249 << 8 | 0x08);
  EXPECT_EQ(comment_of(2), "loop") << "kept, as typed, for the assembly pass after an insert";
  EXPECT_EQ(numb[4].mcod >> 8, 243);  // JMP
  EXPECT_EQ(comment_of(4), " end");
  EXPECT_EQ(numb[5].mcod, 248 << 8 | 0xFF);
  EXPECT_EQ(numb[6].mcod, 249 << 8 | 0xFF);
  EXPECT_EQ(comment_of(5), "fin");

  // A label FIN on the new line, then F4: the jump gets its address.
  Scenario t;
  start(t).type("jmp fin").enter().ext(sc::Left).ext(sc::Left).type("fin").enter().type("hlt").enter().f(4);
  t.run();
  EXPECT_EQ(numb[1].mcod, 248 << 8 | 0x03);
  EXPECT_EQ(numb[2].mcod, 249 << 8 | 0x08);
}

// A 16-bit operand that is no jump names an unknown label: the pass would
// not fill it, so a message says so and the bytes are typed as after LXI HL.
TEST(OperandLabels, AnUnknownLabelOfA16BitOperandAsksForTheBytes) {
  {
    Scenario s;
    start(s).type("lxi h,tabl").enter();
    s.run();
    EXPECT_NE(s.text(6, 40, 78).find("Метки tabl нет"), std::string::npos) << s.text(6);
  }
  Scenario s;
  start(s).type("lxi h,tabl").enter().key(' ').type("34").type("12");
  s.run();
  EXPECT_EQ(numb[0].mcod, 221 << 8 | 0x21);
  EXPECT_EQ(numb[1].mcod, 248 << 8 | 0x34);
  EXPECT_EQ(numb[2].mcod, 249 << 8 | 0x12);
}

// Typed over a line inside the program, the form fills the lines after it
// as operand lines (they keep their comments) and the cursor stays.
TEST(OperandForms, InsideTheProgramTheCursorStays) {
  Scenario s;
  start(s).type("nop").enter().enter().enter().type("hlt").enter();
  s.ext(sc::Up).ext(sc::Up).ext(sc::Up).ext(sc::Up).type("mvi b,7").enter();
  s.run();
  EXPECT_EQ(ed().imax, 3);
  EXPECT_EQ(numb[0].mcod, 202 << 8 | 0x06);
  EXPECT_EQ(numb[1].mcod, 246 << 8 | 0x07);
  EXPECT_EQ(numb[2].mcod >> 8, 192);  // NOP, untouched
  EXPECT_EQ(ed().i, 0);
  EXPECT_EQ(s.text(3, 26, 31), "  DATA");
}

// Texts that are no such form mean what the lookup makes of them, as before:
// a mnemonic with a comment, a data byte.
TEST(OperandForms, OtherTextsKeepTheirMeaning) {
  struct Other {
    const char* typed;
    int row;   // the line's table row
    int next;  // the row of the line after it: the operand line due, or 0
  };
  const Other others[] = {
      {"MVI A 05", 201, 246},          // no comma: a comment, DATA due
      {"IN  прочитать порт", 209, 247},
      {"CALL B = больший", 244, 248},
      {"JMP к циклу", 243, 248},
      {"jnz toolong1", 227, 248},      // no label name: a comment
      {"mvi a,start", 201, 246},       // a byte takes no label: ",start" is a comment
      {"MOV A,B ; copy", 2, 0},
      {"lxi hl", 221, 248},
      {"hlt 5", 191, 0},
      {"JMP  back", 243, 248},         // two blanks: a remark, not a label
      {" push b", 0, 0},               // not from the first cell: no mnemonic
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.typed);
    Scenario s;
    start(s).type(o.typed).enter();
    s.run();
    EXPECT_EQ(numb[0].mcod >> 8, o.row);
    EXPECT_EQ(numb[1].mcod >> 8, o.next);
  }
}

// Typed over a line inside the program, the field holds only what was
// typed: the line's old comment, covered by the typing, does not come back.
TEST(OperandForms, OverALineTheOldCommentGoes) {
  struct Over {
    const char* typed;
    int row;              // the instruction's table row
    const char* comment;  // its comment afterwards, trailing blanks dropped
    const char* shown;    // the field on screen, trailing blanks dropped
  };
  const Over overs[] = {
      {"mvi a,05", 201, "", "MVI A"},
      {"jmp 0800 ; с", 243, " с", "JMP с"},
  };
  for (const Over& o : overs) {
    SCOPED_TRACE(o.typed);
    Scenario s;
    start(s).type("hlt ; к").enter().type("nop").enter().enter().ext(sc::Up).ext(sc::Up).ext(sc::Up);
    s.type(o.typed).enter();
    s.run();
    EXPECT_EQ(numb[0].mcod >> 8, o.row);
    EXPECT_EQ(comment_of(0), console::utf8_to_cp866(o.comment));
    const std::string field = s.text(2, 26, 56);
    EXPECT_EQ(field.substr(0, field.find_last_not_of(' ') + 1), o.shown);
  }
}

// A label operand is stored as a name typed after the caption is: the
// comment record holds the name padded with blanks, so the program file is
// the same byte for byte whichever way the jump was typed.
TEST(OperandLabels, ALabelOperandIsStoredAsTheNameTypedAfterTheCaption) {
  comment by_hand{};
  {
    Scenario s;
    start(s).type("jmp").enter().enter().type("fin").enter();
    s.run();
    ASSERT_EQ(numb[1].mcod, 248 << 8 | 0xFF);
    ASSERT_GT(numb[1].ncomment, 0);
    by_hand = text[numb[1].ncomment];
  }
  Scenario s;
  start(s).type("jmp fin").enter();
  s.run();
  ASSERT_EQ(numb[1].mcod, 248 << 8 | 0xFF);
  ASSERT_GT(numb[1].ncomment, 0);
  EXPECT_EQ(std::memcmp(text[numb[1].ncomment].comm, by_hand.comm, sizeof by_hand.comm), 0)
      << "[" << text[numb[1].ncomment].comm << "] vs [" << by_hand.comm << "]";
}

// A repeated line shares its comment record: the label written on it as an
// operand line leaves the other lines' comments alone.
TEST(OperandLabels, ALabelOverARepeatedLineLeavesTheOthersComments) {
  Scenario s;
  start(s).type("nop ; x").enter().enter().enter().enter();  // four NOP lines, one comment record
  s.ext(sc::Up).ext(sc::Up).ext(sc::Up).ext(sc::Up).type("jmp fin").enter();
  s.run();
  ASSERT_EQ(ed().imax, 3);
  EXPECT_EQ(numb[1].mcod, 248 << 8 | 0xFF);
  EXPECT_EQ(comment_of(1), "fin");
  EXPECT_EQ(numb[2].mcod >> 8, 249);
  EXPECT_EQ(comment_of(2), " ; x") << "the high-byte line keeps its own comment";
  EXPECT_EQ(comment_of(3), " ; x");
}
