// The instruction table against the 8080 opcode map, and both lookups on the
// prefixes that the row order and the trailing blanks have to settle.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DATA.h"
#include "cp866.h"

namespace {

// The opcode map decoded from the bit fields, in the table's naming: pairs
// BC/DE/HL/SP (PSW for the stack), RSTn without a blank, MVI with its
// register only. Empty for the twelve undocumented codes.
std::string decode(int op) {
  static const char* const reg[8] = {"B", "C", "D", "E", "H", "L", "M", "A"};
  static const char* const pair[4] = {"BC", "DE", "HL", "SP"};
  static const char* const alu[8] = {"ADD", "ADC", "SUB", "SBB", "ANA", "XRA", "ORA", "CMP"};
  static const char* const imm[8] = {"ADI", "ACI", "SUI", "SBI", "ANI", "XRI", "ORI", "CPI"};
  static const char* const cc[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
  // Bits 3-5 give d, bits 0-2 give s, and bits 4-5 give the pair number p. For 3E that makes d =
  // 7, s = 6, p = 3, so the code reads as MVI A.
  const int d = (op >> 3) & 7, s = op & 7, p = (op >> 4) & 3;
  const std::string rp = pair[p];
  // HLT has to be caught before the MOV block: 76 lies inside 40-7F with d = s = 6 and would
  // otherwise come out as "MOV M,M".
  if (op == 0x76) return "HLT";
  if (op >= 0x40 && op < 0x80) return std::string("MOV ") + reg[d] + "," + reg[s];
  if (op >= 0x80 && op < 0xC0) return std::string(alu[d]) + " " + reg[s];
  if (op < 0x40) {
    switch (s) {
      // The seven codes 08, 10 ... 38 share this column with NOP and yield the empty string.
      case 0: return op == 0 ? "NOP" : "";
      // Bit 3 picks between the two instructions on a pair: 21 has it clear and p = 2, giving "LXI
      // HL"; 29 has it set, giving "DAD HL".
      case 1: return (op & 8) ? "DAD " + rp : "LXI " + rp;
      case 2: {
        static const char* const k[8] = {"STAX BC", "LDAX BC", "STAX DE", "LDAX DE", "SHLD", "LHLD", "STA", "LDA"};
        return k[d];
      }
      case 3: return ((op & 8) ? "DCX " : "INX ") + rp;
      case 4: return std::string("INR ") + reg[d];
      case 5: return std::string("DCR ") + reg[d];
      case 6: return std::string("MVI ") + reg[d];
      default: {
        static const char* const k[8] = {"RLC", "RRC", "RAL", "RAR", "DAA", "CMA", "STC", "CMC"};
        return k[d];
      }
    }
  }
  switch (s) {
    case 0: return std::string("R") + cc[d];
    case 1: {
      if (!(op & 8)) return "POP " + (p == 3 ? std::string("PSW") : rp);
      // With bit 3 set the pair number selects the instruction: C9 is RET, E9 PCHL, F9 SPHL, and
      // the empty slot is the undocumented D9.
      static const char* const k[4] = {"RET", "", "PCHL", "SPHL"};
      return k[p];
    }
    case 2: return std::string("J") + cc[d];
    case 3: {
      static const char* const k[8] = {"JMP", "", "OUT", "IN", "XTHL", "XCHG", "DI", "EI"};
      return k[d];
    }
    case 4: return std::string("C") + cc[d];
    // Of the four codes here with bit 3 set only CD is an instruction; DD, ED and FD yield the
    // empty string.
    case 5: return (op & 8) ? (op == 0xCD ? "CALL" : "") : "PUSH " + (p == 3 ? std::string("PSW") : rp);
    case 6: return imm[d];
    default: return "RST" + std::to_string(d);
  }
}

// Instruction length worked out from the opcode bits alone, so that row_length is checked against
// something other than the table's row order.
int bytes_of(int op) {
  if ((op & 0xC7) == 0x06 || (op & 0xC7) == 0xC6 || op == 0xD3 || op == 0xDB) return 2;
  // The masks cover, in order, LXI, the direct loads and stores 22, 2A, 32, 3A, the conditional
  // jumps and the conditional calls; C3 and CD fit none of them and are named singly.
  if ((op & 0xCF) == 0x01 || (op & 0xE7) == 0x22 || (op & 0xC7) == 0xC2 || (op & 0xC7) == 0xC4 ||
      op == 0xC3 || op == 0xCD)
    return 3;
  return 1;
}

const std::set<int> kUndocumented = {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0xCB, 0xD9, 0xDD, 0xED, 0xFD};
// Rows whose text must end in a blank. The lookup compares by prefix, so the blank keeps "JM "
// from claiming "JMP" and "IN " from claiming "INR".
const std::set<int> kTrailingBlank = {149, 150, 199, 200, 209, 223, 224, 233, 234, 241, 242};

TEST(InstructionTable, RowsMatchTheOpcodeMap) {
  std::set<int> seen;
  for (int r = 1; r <= lmax2b; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    std::string t = mcod[r];
    const bool blank = !t.empty() && t.back() == ' ';
    // A blank lost from a listed row fails here just as one added to another row does. It is then
    // cut off, because decode returns the text without it.
    EXPECT_EQ(blank, kTrailingBlank.count(r) == 1);
    if (blank) t.pop_back();
    const int op = cod[r];
    ASSERT_TRUE(op >= 0 && op <= 0xFF);
    EXPECT_EQ(t, decode(op));
    EXPECT_TRUE(seen.insert(op).second) << "opcode repeated";
    EXPECT_EQ(row_length(r), bytes_of(op));
    // The rows are sorted by length: one byte below lmin1b, two up to lmax1b, three above. A row
    // added in the wrong group breaks this.
    EXPECT_EQ(row_length(r), r < lmin1b ? 1 : r <= lmax1b ? 2 : 3);
  }
  // The reverse direction: a code is absent from the table exactly when it is undocumented. With
  // no repeats allowed above, that leaves 256 - 12 = 244 rows.
  for (int op = 0; op < 256; ++op) EXPECT_EQ(seen.count(op) == 0, kUndocumented.count(op) == 1) << op;
}

TEST(InstructionTable, EmptyRowAndCaptions) {
  EXPECT_STREQ(mcod[0], "");
  EXPECT_EQ(cod[0], 0);
  EXPECT_STREQ(mcod[245], "DAN");
  EXPECT_STREQ(mcod[246], "  DATA");
  EXPECT_STREQ(mcod[247], "  PORT");
  EXPECT_EQ(console::cp866_to_utf8(mcod[248]), "  Мл.байт:");
  EXPECT_EQ(console::cp866_to_utf8(mcod[249]), "  Ст.байт");
  // The captions are held in cp866, one byte a character, so the sizes count characters; the same
  // text in UTF-8 would be longer.
  EXPECT_EQ(std::string(mcod[248]).size(), 10u);
  EXPECT_EQ(std::string(mcod[249]).size(), 9u);
  for (int r = 245; r <= 249; ++r) EXPECT_EQ(row_length(r), 1);
}

struct MnemonicCase {
  const char* text;
  int row;
};
void PrintTo(const MnemonicCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.row; }

class LookupMnemonic : public testing::TestWithParam<MnemonicCase> {};

// Row 245, DAN, is the answer expected when no mnemonic fits, which includes the empty string and
// text with leading blanks.
TEST_P(LookupMnemonic, FirstMatchingRow) {
  EXPECT_EQ(lookup_mnemonic(GetParam().text), GetParam().row) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupMnemonic,
    testing::Values(
        MnemonicCase{"mvi a                          ", 201}, MnemonicCase{"Mvi A", 201},
        MnemonicCase{"JMP 0800", 243}, MnemonicCase{"JM                             ", 234},
        MnemonicCase{"jm", 245},  // the row's blank is needed
        MnemonicCase{"CPI 05", 218}, MnemonicCase{"CP   ", 241}, MnemonicCase{"CP", 245},
        MnemonicCase{"MOV A,B   count the loop", 2}, MnemonicCase{"MOV A, B", 245},
        MnemonicCase{"LDAX B ", 245}, MnemonicCase{"LXI H ", 245}, MnemonicCase{"PUSH D ", 245},
        MnemonicCase{"DAD H ", 245}, MnemonicCase{"LDAX BC", 64}, MnemonicCase{"LDA 0900", 223},
        MnemonicCase{"RST5", 245}, MnemonicCase{"rst5 ", 149}, MnemonicCase{"RST7", 151},
        MnemonicCase{"INR A", 110}, MnemonicCase{"INX BC", 126}, MnemonicCase{"in 05", 209},
        MnemonicCase{"RPO", 197}, MnemonicCase{"RP ", 199}, MnemonicCase{"NOP", 192},
        MnemonicCase{"push psw", 71}, MnemonicCase{"", 245}, MnemonicCase{"   MOV A,B", 245}));

TEST(LookupCode, RowsAndGaps) {
  EXPECT_EQ(lookup_code(0x00), 0);  // the empty row, not NOP
  EXPECT_EQ(lookup_code(0x3E), 201);
  EXPECT_EQ(lookup_code(0xC3), 243);
  EXPECT_EQ(lookup_code(0xFF), 151);
  for (int op : kUndocumented) EXPECT_EQ(lookup_code(op), -1) << op;
  EXPECT_EQ(lookup_code(-1), -1);
  EXPECT_EQ(lookup_code(0x100), -1);
  // Every documented code finds the row that holds it.
  for (int op = 1; op < 256; ++op) {
    // Undocumented codes give -1, which must not be used as an index into cod.
    if (kUndocumented.count(op)) continue;
    EXPECT_EQ(cod[lookup_code(op)], op);
  }
}

TEST(LookupCode, JumpAddressRange) {
  auto in_range = [](int op) {
    int r = lookup_code(op);
    // A code without a row gives -1 and so falls outside the range. LHLD in row 225 is out while
    // SHLD in row 226 is in, which pins lminp to 226.
    return r >= lminp && r <= lmaxp;
  };
  EXPECT_EQ(lookup_code(0x22), 226);
  EXPECT_TRUE(in_range(0x22));   // SHLD
  EXPECT_EQ(lookup_code(0x2A), 225);
  EXPECT_FALSE(in_range(0x2A));  // LHLD
  EXPECT_FALSE(in_range(0x21));  // LXI HL
  EXPECT_TRUE(in_range(0xC3));
  EXPECT_TRUE(in_range(0xCD));
  EXPECT_TRUE(in_range(0xFC));
}

}  // namespace
