// The instruction table and its lookups, and the editing commands that work
// on the whole listing. The table's row numbers are stored in every line and
// every program file: rows are only ever appended to, never reordered.
#include "FUNK.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DATA.h"
#include "FUNK1.h"
#include "conio.h"
#include "printer.h"
#include "cp866.h"

// ---- the instruction table ---------------------------------------------------

// Texts are exactly as shown in the mnemonic column; a trailing blank keeps a
// short mnemonic from matching the start of a longer one ("JM " vs "JMP").
constexpr const char* const mcod[250] = {
    "",
    // 1..63: MOV
    "MOV A,A", "MOV A,B", "MOV A,C", "MOV A,D", "MOV A,E", "MOV A,H", "MOV A,L",
    "MOV B,A", "MOV B,B", "MOV B,C", "MOV B,D", "MOV B,E", "MOV B,H", "MOV B,L",
    "MOV C,A", "MOV C,B", "MOV C,C", "MOV C,D", "MOV C,E", "MOV C,H", "MOV C,L",
    "MOV D,A", "MOV D,B", "MOV D,C", "MOV D,D", "MOV D,E", "MOV D,H", "MOV D,L",
    "MOV E,A", "MOV E,B", "MOV E,C", "MOV E,D", "MOV E,E", "MOV E,H", "MOV E,L",
    "MOV H,A", "MOV H,B", "MOV H,C", "MOV H,D", "MOV H,E", "MOV H,H", "MOV H,L",
    "MOV L,A", "MOV L,B", "MOV L,C", "MOV L,D", "MOV L,E", "MOV L,H", "MOV L,L",
    "MOV A,M", "MOV B,M", "MOV C,M", "MOV D,M", "MOV E,M", "MOV H,M", "MOV L,M",
    "MOV M,A", "MOV M,B", "MOV M,C", "MOV M,D", "MOV M,E", "MOV M,H", "MOV M,L",
    // 64..77: indirect loads, stack, exchanges
    "LDAX BC", "LDAX DE", "STAX BC", "STAX DE",
    "PUSH BC", "PUSH DE", "PUSH HL", "PUSH PSW", "POP BC", "POP DE", "POP HL", "POP PSW",
    "XCHG", "SPHL",
    // 78..133: arithmetic on registers
    "ADD A", "ADD B", "ADD C", "ADD D", "ADD E", "ADD H", "ADD L", "ADD M",
    "ADC A", "ADC B", "ADC C", "ADC D", "ADC E", "ADC H", "ADC L", "ADC M",
    "SUB A", "SUB B", "SUB C", "SUB D", "SUB E", "SUB H", "SUB L", "SUB M",
    "SBB A", "SBB B", "SBB C", "SBB D", "SBB E", "SBB H", "SBB L", "SBB M",
    "INR A", "INR B", "INR C", "INR D", "INR E", "INR H", "INR L", "INR M",
    "DCR A", "DCR B", "DCR C", "DCR D", "DCR E", "DCR H", "DCR L", "DCR M",
    "INX BC", "INX DE", "INX HL", "INX SP",
    "DCX BC", "DCX DE", "DCX HL", "DCX SP",
    // 134..151
    "XTHL", "DAA",
    "RLC", "RRC", "RAL", "RAR",
    "DAD BC", "DAD DE", "DAD HL", "DAD SP",
    "RST0", "RST1", "RST2", "RST3", "RST4", "RST5 ", "RST6 ", "RST7",
    // 152..183: logic and compare
    "ANA A", "ANA B", "ANA C", "ANA D", "ANA E", "ANA H", "ANA L", "ANA M",
    "XRA A", "XRA B", "XRA C", "XRA D", "XRA E", "XRA H", "XRA L", "XRA M",
    "ORA A", "ORA B", "ORA C", "ORA D", "ORA E", "ORA H", "ORA L", "ORA M",
    "CMP A", "CMP B", "CMP C", "CMP D", "CMP E", "CMP H", "CMP L", "CMP M",
    // 184..200: control, returns
    "CMA", "CMC", "STC", "PCHL", "RET", "EI", "DI", "HLT", "NOP",
    "RNZ", "RZ", "RNC", "RC", "RPO", "RPE", "RP ", "RM ",
    // 201..218: two bytes
    "MVI A", "MVI B", "MVI C", "MVI D", "MVI E", "MVI H", "MVI L", "MVI M",
    "IN ", "OUT",
    "ADI", "ACI", "SUI", "SBI", "ANI", "XRI", "ORI", "CPI",
    // 219..244: three bytes; from SHLD (226) on the operand is a jump address
    "LXI BC", "LXI DE", "LXI HL", "LXI SP",
    "LDA ", "STA ", "LHLD", "SHLD",
    "JNZ", "JZ", "JNC", "JC", "JPO", "JPE", "JP ", "JM ",
    "CNZ", "CZ", "CNC", "CC", "CPO", "CPE", "CP ", "CM ",
    "JMP", "CALL",
    // 245..249: captions of data and operand lines
    "DAN", "  DATA", "  PORT", "  Мл.байт:"_cp, "  Ст.байт"_cp,
};

constexpr const int16_t cod[245] = {
    0x00,
    0x7F, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D,  // MOV A,r
    0x47, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45,  // MOV B,r
    0x4F, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,  // MOV C,r
    0x57, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55,  // MOV D,r
    0x5F, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D,  // MOV E,r
    0x67, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65,  // MOV H,r
    0x6F, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,  // MOV L,r
    0x7E, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E,  // MOV r,M
    0x77, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,  // MOV M,r
    0x0A, 0x1A, 0x02, 0x12,                    // LDAX, STAX
    0xC5, 0xD5, 0xE5, 0xF5, 0xC1, 0xD1, 0xE1, 0xF1,  // PUSH, POP
    0xEB, 0xF9,                                // XCHG SPHL
    0x87, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86,  // ADD
    0x8F, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,  // ADC
    0x97, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,  // SUB
    0x9F, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E,  // SBB
    0x3C, 0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x34,  // INR
    0x3D, 0x05, 0x0D, 0x15, 0x1D, 0x25, 0x2D, 0x35,  // DCR
    0x03, 0x13, 0x23, 0x33,                    // INX
    0x0B, 0x1B, 0x2B, 0x3B,                    // DCX
    0xE3, 0x27,                                // XTHL DAA
    0x07, 0x0F, 0x17, 0x1F,                    // RLC RRC RAL RAR
    0x09, 0x19, 0x29, 0x39,                    // DAD
    0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF,  // RST
    0xA7, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,  // ANA
    0xAF, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,  // XRA
    0xB7, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,  // ORA
    0xBF, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE,  // CMP
    0x2F, 0x3F, 0x37, 0xE9, 0xC9, 0xFB, 0xF3, 0x76, 0x00,  // CMA .. NOP
    0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8,  // Rcc
    0x3E, 0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36,  // MVI
    0xDB, 0xD3,                                // IN OUT
    0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE,  // immediates
    0x01, 0x11, 0x21, 0x31,                    // LXI
    0x3A, 0x32, 0x2A, 0x22,                    // LDA STA LHLD SHLD
    0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA,  // Jcc
    0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC,  // Ccc
    0xC3, 0xCD,                                // JMP CALL
};

namespace {


constexpr std::string_view row_text(int row) { return mcod[row]; }

constexpr char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first row for each of the 256 byte values, -1 where none.
constexpr std::array<int16_t, 256> kRowOfCode = [] {
  std::array<int16_t, 256> rows{};
  rows.fill(-1);
  for (int r = 244; r >= 0; --r) rows[cod[r]] = static_cast<int16_t>(r);
  return rows;
}();

// Spot checks against the published opcode map and the stored row numbers.
static_assert(row_text(0).empty() && cod[0] == 0x00);
static_assert(row_text(2) == "MOV A,B" && cod[2] == 0x78);
static_assert(row_text(64) == "LDAX BC" && cod[64] == 0x0A);
static_assert(row_text(71) == "PUSH PSW" && cod[71] == 0xF5);
static_assert(row_text(149) == "RST5 " && cod[149] == 0xEF);
static_assert(row_text(192) == "NOP" && cod[192] == 0x00);
static_assert(row_text(201) == "MVI A" && cod[201] == 0x3E);
static_assert(row_text(209) == "IN " && cod[209] == 0xDB);
static_assert(row_text(218) == "CPI" && cod[218] == 0xFE);
static_assert(row_text(226) == "SHLD" && cod[226] == 0x22);
static_assert(row_text(234) == "JM " && cod[234] == 0xFA);
static_assert(row_text(241) == "CP " && cod[241] == 0xF4);
static_assert(row_text(243) == "JMP" && cod[243] == 0xC3);
static_assert(row_text(244) == "CALL" && cod[244] == 0xCD);
static_assert(row_text(245) == "DAN" && row_text(246) == "  DATA" && row_text(247) == "  PORT");
static_assert(row_text(248).size() == 10 && row_text(249).size() == 9);
static_assert([] {
  constexpr int trailing[] = {149, 150, 199, 200, 209, 223, 224, 233, 234, 241, 242};
  int n = 0;
  for (int r = 1; r < 250; ++r)
    if (row_text(r).ends_with(' ')) ++n;
  for (int r : trailing)
    if (!row_text(r).ends_with(' ')) return false;
  return n == 11;
}());
static_assert(kRowOfCode[0x00] == 0 && kRowOfCode[0xC3] == 243 && kRowOfCode[0xCB] == -1);

}  // namespace

int lookup_mnemonic(const char* text) {
  for (int r = 1; r <= lmax2b; ++r) {
    std::string_view t = row_text(r);
    std::size_t k = 0;
    while (k < t.size() && text[k] != '\0' && upper_ascii(text[k]) == t[k]) ++k;
    if (k == t.size()) return r;
  }
  return kRowDan;
}

int lookup_code(int code) {
  if (code < 0 || code > 0xFF) return -1;
  return kRowOfCode[code];
}

// Data and operand lines (rows above lmax2b) stand for one byte each.
int row_length(int row) { return row >= lmin1b && row <= lmax1b ? 2 : row >= lmin2b && row <= lmax2b ? 3 : 1; }

// ---- editing commands: shared pieces ---------------------------------------------

namespace {

constexpr int kBrownBox = 110;   // the assembly pass's messages: yellow on brown

int row_of(const number& line) { return line.mcod >> 8; }
int code_of(const number& line) { return line.mcod & 0xFF; }
void set_code(number& line, int code) {
  line.mcod = static_cast<uint16_t>((line.mcod & 0xFF00) | (code & 0xFF));
}
void empty_line(number& line) { line.metka = line.mcod = line.ncomment = 0; }
// Emptied entries keep their place in the table, recognised by their text:
// an address of 0000 is a real one.
bool label_in_use(const met1& e) { return e.vmetka[0] != '\0'; }

void paint(int left, int top, int right, int bottom, int attr) {
  window(left, top, right, bottom);
  textattr(attr);
  clrscr();
}

using console::SavedRect;

// ---- insert and delete ------------------------------------------------------------

constexpr int kAskLeft = 40, kAskTop = 12, kAskRight = 78, kAskBottom = 14;
constexpr int kYes1 = 'y', kYes2 = 164, kNo1 = 'n', kNo2 = 173;  // y, д, n, н

const char* const kAskInsert = "Сколько команд вставить? n=  "_cp;
const char* const kAskDelete = "Сколько команд удалить? n=  "_cp;
const char* const kAskRelocate = "Изменять адpеса пеpеходов?"_cp;
const char* const kYesNo = "  Да/Y      Нет/N"_cp;
const char* const kFirstInsert = "Пеpвый пpоход-вставка"_cp;
const char* const kFirstDelete = "Пеpвый пpоход-удаление"_cp;
const char* const kSecondPass = " Втоpой пpоход        "_cp;
const char* const kBadCount = " Невеpное число команд"_cp;
const char* const kNoRoom = " Столько стpок не поместится"_cp;

// The progress track, columns 30-70 of row 12: a light grey bar grows
// from column 30 as the records of a pass are walked.
class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown) {}
  void start(int work) {
    if (!shown_) return;
    g_ = 40, coll_ = work, dcoll_ = coll_ / g_, count_ = 0, end_ = kLeft;
    paint(kLeft, kRow, kRight, kRow, 0);
    bar();
  }
  void step() {
    if (!shown_ || ++count_ < dcoll_) return;
    if (g_ > 1) --g_;
    coll_ -= count_;
    count_ = 0;
    dcoll_ = coll_ / g_;
    if (end_ < kRight) ++end_;
    bar();
  }

 private:
  static constexpr int kLeft = 30, kRight = 70, kRow = 12;
  void bar() const { paint(kLeft, kRow, end_, kRow, undir); }
  bool shown_;
  int g_ = 40;      // cells still to fill
  int coll_ = 0;    // records still to walk
  int dcoll_ = 0;   // records per cell
  int count_ = 0;   // records since the bar last grew
  int end_ = kLeft; // the bar's last column
};

void pass_title(int right, const char* title) {
  paint(33, 11, right, 11, undir);
  cputs(title);
}

// Rows whose operand names a place in memory: LDA, STA, LHLD, SHLD, the jumps
// and the calls. LXI (the rows before) loads a number.
constexpr int kFirstAddressRow = 223;
static_assert(row_text(kFirstAddressRow) == "LDA " && row_text(lminp) == "SHLD");

// A line's place in program order from its address: the program runs on
// from line 0's address and may wrap past FFFF into 0000.
int index_of(const number* numb, unsigned address) { return static_cast<int>((address - numb[0].number) & 0xFFFF); }
uint16_t address_of(const number* numb, int j) { return static_cast<uint16_t>(numb[0].number + j); }

// Where a change took each line of the program: its index before the change
// to its index after.
struct LineMap {
  enum Kind { insert, paste, remove } kind;
  int at;          // the first line inserted or deleted
  int count;       // how many
  int last;        // the program's last line before the change
  int from = -1;   // a move: the block's first line before the paste
  int operator()(int j) const {
    if (from >= 0 && j >= from && j < from + count) return at + (j - from);
    switch (kind) {
      case insert: return j > at ? j + count : j;  // a target on the cursor line now names the first new line
      case paste: return j >= at ? j + count : j;  // the line pasted on moves on with its instruction
      case remove: return j < at ? j : j < at + count ? at : j - count;  // into the gap: the first line after it
    }
    return j;
  }
};

// Jump, call and data-address targets follow the lines they name. Targets
// with an FF byte wait for the assembly pass and are left alone, and so are
// targets past the program's last line: RAM or fixed addresses, which no line
// moved. Lines `skip` to `skip_end` - 1 are not visited.
void relocate(number* numb, int imax, const LineMap& map, bool shown, int skip = 0, int skip_end = 0) {
  Progress progress(shown);
  if (shown) {
    pass_title(58, kSecondPass);
    paint(30, 12, 80, 12, dir);
    progress.start(imax + 1);
  }
  for (int j = 0; j <= imax; ++j) {
    progress.step();
    if (j >= skip && j < skip_end) continue;
    const int row = row_of(numb[j]);
    if (row < kFirstAddressRow || row > lmaxp || j + 2 > imax) continue;
    // A jump whose operand lines were never typed or were deleted: the lines after it are others.
    if (row_of(numb[j + 1]) != kRowLow || row_of(numb[j + 2]) != kRowHigh) continue;
    const int low = code_of(numb[j + 1]), high = code_of(numb[j + 2]);
    if (low == 0xFF || high == 0xFF) continue;
    const int target = index_of(numb, static_cast<unsigned>(high << 8 | low));
    if (target > map.last) continue;
    const uint16_t moved = address_of(numb, map(target));
    set_code(numb[j + 1], moved & 0xFF);
    set_code(numb[j + 2], moved >> 8);
  }
}

// The count and relocation questions of F2 and F3 in the box at columns
// 40-78, rows 12-14. False when the user gave up or the count was refused;
// the box is then put back.
bool ask_count(bool insert, int imax, int i, int y, const SavedRect& box, int& z, bool& relocate_on) {
  if (insert) {
    paint(kAskLeft, kAskTop, kAskRight, kAskBottom, undir);
  } else {
    window(kAskLeft, kAskTop, kAskRight, kAskBottom);
    textbackground(1);
  }
  cputs(insert ? kAskInsert : kAskDelete);
  z = 0;
  const bool number_typed = scan_dec(4, z);
  const char* refusal = nullptr;
  if (!number_typed || z < 1) refusal = kBadCount;
  else if (insert && z > maxi - imax) refusal = kNoRoom;
  if (refusal) {
    paint(kAskLeft, kAskTop, kAskRight, kAskBottom, undir);
    cputs(refusal);
    soun_d(50);
    console::wait_key();
    box.restore();
    return false;
  }
  paint(kAskLeft, kAskTop, kAskRight, kAskBottom, insert ? undir : dir);
  cputs(kAskRelocate);
  gotoxy(50 - kAskLeft + 1, 13 - kAskTop + 1);
  cputs(kYesNo);
  _setcursortype(_NOCURSOR);
  for (;;) {
    const int c = getch();
    if (c == 0) {
      getch();
      continue;
    }
    if (c == K_ESC) {
      _setcursortype(_SOLIDCURSOR);
      box.restore();
      return false;
    }
    if (c == kYes1 || c == kYes2 || c == kNo1 || c == kNo2) {
      relocate_on = c == kYes1 || c == kYes2;
      break;
    }
  }
  paint(52, kAskTop, kAskRight, kAskBottom, dir);
  if (insert) {
    paint(1, y, 50, y, dir);
  } else {
    paint(1, y, 80, y, dir);
  }
  pass_title(63, insert ? kFirstInsert : kFirstDelete);
  return true;
}

}  // namespace

int insert_lines(number* numb, met1* met, int imax, int i, int z, int mn, bool relocate_on, bool shown) {
  if (z < 1 || imax + z > maxi || i < 0) return imax;
  if (i > imax) {
    // Appended after the last line; an empty program starts at its start address.
    unsigned address = imax >= 0 ? numb[imax].number + 1u : numb[0].number;
    for (int a = imax + 1; a <= imax + z; ++a, ++address) {
      empty_line(numb[a]);
      numb[a].number = static_cast<uint16_t>(address);
    }
    return imax + z;
  }
  const unsigned change = numb[i].number;
  const int last = imax;
  Progress progress(shown);
  progress.start(imax - i);
  for (int a = imax; a >= i; --a) {
    numb[a + z] = numb[a];
    numb[a + z].number = static_cast<uint16_t>(numb[a].number + z);
    progress.step();
  }
  imax += z;
  for (int a = 0; a < z; ++a) {
    empty_line(numb[i + a]);
    numb[i + a].number = static_cast<uint16_t>(change + a);
  }
  for (int e = 1; e <= mn && e < kLabels; ++e) {
    if (!label_in_use(met[e])) continue;
    const int j = index_of(numb, met[e].nmet);
    if (j >= i && j <= last) met[e].nmet = address_of(numb, j + z);
  }
  if (relocate_on) relocate(numb, imax, {LineMap::insert, i, z, last}, shown);
  return imax;
}

int delete_lines(number* numb, met1* met, int imax, int i, int z, int mn, bool relocate_on, bool shown) {
  if (z < 1 || i < 0 || i > imax) return imax;
  const int last = imax;
  Progress progress(shown);
  progress.start(imax);
  if (i + z - 1 < imax) {
    for (int a = i; a <= imax - z; ++a) {
      const uint16_t address = numb[a].number;
      numb[a] = numb[a + z];
      numb[a].number = address;
      progress.step();
    }
    for (int a = imax - z + 1; a <= imax; ++a) empty_line(numb[a]);
    imax -= z;
  } else {
    for (int a = i; a <= imax; ++a) empty_line(numb[a]);
    imax = i;
  }
  for (int e = 1; e <= mn && e < kLabels; ++e) {
    if (!label_in_use(met[e])) continue;
    const int j = index_of(numb, met[e].nmet);
    if (j > last) continue;
    if (j >= i && j < i + z) {
      std::memset(met[e].vmetka, 0, 6);
      met[e].nmet = 0;
    } else if (j >= i + z) {
      met[e].nmet = address_of(numb, j - z);
    }
  }
  if (shown) paint(1, 2, 80, 24, dir);
  if (relocate_on) relocate(numb, imax, {LineMap::remove, i, z, last}, shown);
  return imax;
}

void relocate_paste(number* numb, int imax, int i, int z, int from) {
  const int last = imax - z;
  if (from >= 0) relocate(numb, imax, {LineMap::paste, i, z, last, from}, false);
  else relocate(numb, imax, {LineMap::paste, i, z, last}, false, i, i + z);
}

namespace {

int insert_or_delete(number* numb, met1* met, int imax, int i, int y, int mn, int f, bool insert) {
  if (f > 0)
    return insert ? insert_lines(numb, met, imax, i, f + 1, mn, true, false)
                  : delete_lines(numb, met, imax, i, f + 1, mn, true, false);
  if (i > imax) {
    soun_d(20);
    return imax;
  }
  const SavedRect box(kAskLeft, kAskTop, kAskRight, kAskBottom);
  int z = 0;
  bool relocate_on = false;
  if (!ask_count(insert, imax, i, y, box, z, relocate_on)) {
    window(1, 1, 80, 25);
    return imax;
  }
  imax = insert ? insert_lines(numb, met, imax, i, z, mn, relocate_on, true)
                : delete_lines(numb, met, imax, i, z, mn, relocate_on, true);
  _setcursortype(_SOLIDCURSOR);
  box.restore();
  window(1, 1, 80, 25);
  return imax;
}

}  // namespace

// ---- assembly pass -------------------------------------------------------------------

namespace {

const char* const kDuplicate = " Метка %s есть по адpесу %04x"_cp;
const char* const kChangeIt = " Измените метку и повтоpите "_cp;
const char* const kNoLabel = "Метки   %s"_cp;
const char* const kNoLabelAt = "нет. Адpес %04x"_cp;

std::string label_text(const met1& e) { return std::string(e.vmetka, strnlen(e.vmetka, sizeof e.vmetka)); }

// The first pair of entries sharing a name, letter case counting, is
// reported with the earlier entry's address.
bool report_duplicate(const met1* met, int mn) {
  const int last = std::min(mn, kLabels - 1);
  for (int k = 0; k < last; ++k) {
    if (!label_in_use(met[k])) continue;
    for (int l = k + 1; l <= last; ++l) {
      if (label_text(met[k]) != label_text(met[l])) continue;
      const SavedRect box(40, 6, 78, 7);
      paint(40, 6, 78, 7, kBrownBox);
      cprintf(kDuplicate, label_text(met[k]).c_str(), met[k].nmet);
      gotoxy(1, 2);
      cputs(kChangeIt);
      console::wait_key();
      box.restore();
      window(1, 1, 80, 25);
      return true;
    }
  }
  return false;
}

// Labels hold their characters with bit 7 cleared, so a name typed in a
// comment is compared the same way; Latin letters without regard to case.
int fold(char c) { return upper_ascii(static_cast<char>(c & 0x7F)); }

int find_label(const met1* met, int mn, const std::string& name) {
  if (name.empty() || name.size() > 6) return -1;
  for (int e = 1; e <= mn && e < kLabels; ++e) {
    const std::string t = label_text(met[e]);
    if (t.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < t.size() && same; ++k) same = fold(t[k]) == fold(name[k]);
    if (same) return e;
  }
  return -1;
}

// Fills the operand of every jump and call whose low-byte line names a
// label in its comment; stops at the first name no label carries.
void fill_operands(number* numb, const comment* text, const met1* met, int imax, int mn) {
  for (int s = 1; s <= imax; ++s) {
    const int owner = row_of(numb[s - 1]);
    if (row_of(numb[s]) != kRowLow || owner < lminp || owner > lmaxp) continue;
    const int c = numb[s].ncomment;
    if (c <= 0 || c >= kComments) continue;
    const std::string comm(text[c].comm, strnlen(text[c].comm, sizeof text[c].comm));
    const std::string name = comm.substr(0, std::min(comm.find(' '), std::size_t{8}));
    const int e = find_label(met, mn, name);
    if (e < 0 || s + 1 > imax || row_of(numb[s + 1]) != kRowHigh) {  // no label, or no high-byte line after it
      paint(50, 6, 80, 7, kBrownBox);
      cprintf(kNoLabel, comm.c_str());
      gotoxy(16, 1);
      cprintf(kNoLabelAt, numb[s].number);
      console::wait_key();
      window(1, 1, 80, 25);
      return;
    }
    set_code(numb[s], met[e].nmet & 0xFF);
    set_code(numb[s + 1], met[e].nmet >> 8);
  }
}

}  // namespace

// ---- printed listing --------------------------------------------------------------

namespace {

constexpr int kPrnLeft = 40, kPrnTop = 10, kPrnRight = 78, kPrnBottom = 14;
constexpr int kBlackBg = 14;  // yellow on black

const char* const kSwitchOn = " Включите пpинтеp и запpавте бумагу"_cp;
const char* const kPressKey = "Нажмите любую клавишу"_cp;
const char* const kCannotPrint = "Не могу печатать "_cp;
const char* const kWhole = " Печать всей пpогpаммы ? "_cp;
const char* const kYes = " Да "_cp;
const char* const kNo = " Нет "_cp;
const char* const kLinesPerSheet = "Введите число стpок на лист   "_cp;
const char* const kAskTitle = "  Введите имя пpогpаммы (одна стpока,не более).."_cp;
const char* const kAskAuthor = "  Введите фамилию и дату.."_cp;
const char* const kAskStart = "Введите начальный адpес   "_cp;
const char* const kAskEnd = "Введите конечный адpес    "_cp;
const char* const kHighest = "Максимальный адpес в пpогpамме %04x"_cp;
const char* const kStopKeys = "Остановка и пpодолжение  печати - любая клавиша ,выход - ESC"_cp;
const char* const kPaperOut = "Конец бумаги.Запpавте новый лист и нажмите пpобел"_cp;

bool printer_ready(int status) {
  return (status & (console::kPrinterSelected | console::kPrinterOutOfPaper)) == console::kPrinterSelected;
}

// A key; an extended key counts by its scan code.
int read_code() {
  const int c = getch();
  return c == 0 ? getch() : c;
}
// Waits for a key; true when it is Esc.
bool esc_key() {
  const int c = getch();
  if (c == 0) getch();
  return c == K_ESC;
}
// The key that stopped the printing, then the next: Esc stops for good.
bool pause_goes_on() {
  console::wait_key();
  return !esc_key();
}

void print_box(int attr) { paint(kPrnLeft, kPrnTop, kPrnRight, kPrnBottom, attr); }
void put_at(int x, int y, const char* s) {
  window(1, 1, 80, 25);
  gotoxy(x, y);
  cputs(s);
}

std::string listing_line(const number* numb, const comment* text, const met1* met, int j) {
  const number& line = numb[j];
  const int m = line.metka > 0 && line.metka < kLabels ? line.metka : 0;
  const int c = line.ncomment > 0 && line.ncomment < kComments ? line.ncomment : 0;
  const int r = row_of(line);
  const std::string label = m ? label_text(met[m]) : "";
  const std::string comm = c ? std::string(text[c].comm, strnlen(text[c].comm, sizeof text[c].comm)) : "";
  char out[128];
  std::snprintf(out, sizeof out, "%6s" "  %04x  " "  %02x " "  %s" "%s\n", label.c_str(), line.number,
                code_of(line), r < 250 ? mcod[r] : "", comm.c_str());
  return out;
}

// The title centred in 60 columns between asterisks, the second line ending
// at column 60, then three empty lines.
std::string title_block(const std::string& title, const std::string& second) {
  const int n = (60 - static_cast<int>(title.size())) / 2;
  std::string out(std::max(n, 0), '*');
  out += title;
  out.append(std::max(n - 1, 0), '*');
  out += "*\n";
  out.append(std::max(60 - static_cast<int>(second.size()), 0), ' ');
  out += second;
  out += "\n\n\n\n";
  return out;
}

// A demonstration's remarks as the listing's remark lines, "; " before
// each, and an empty line after them; nothing for a program without.
std::string remarks_block(const std::string& remarks) {
  std::string out;
  for (std::size_t at = 0; at < remarks.size();) {
    std::size_t end = remarks.find('\n', at);
    if (end == std::string::npos) end = remarks.size();
    std::string line = remarks.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += "; " + line + "\n";
    at = end + 1;
  }
  return out.empty() ? out : out + "\n";
}

// " Да " or " Нет " chosen with Left and Right (or K and M), Enter decides.
// -1 for Esc, 1 for the whole program, 0 for a part.
int ask_whole() {
  bool whole = true;
  for (;;) {
    print_box(undir);
    cputs(kWhole);
    window(1, 1, 80, 25);
    textattr(whole ? kBlackBg : undir);
    gotoxy(64, 10);
    cputs(kYes);
    textattr(whole ? undir : kBlackBg);
    gotoxy(70, 10);
    cputs(kNo);
    for (;;) {
      const int c = read_code();
      if (c == K_ESC) return -1;
      if (c == K_ENTER) return whole ? 1 : 0;
      if (c == console::scan::Left || c == console::scan::Right) {
        whole = c == console::scan::Left;
        break;
      }
    }
  }
}

// One line of text typed with the file dialogs' line input; false on Esc.
bool read_title_line(char (&line)[64]) {
  std::memset(line, 0, sizeof line);
  return vvod1(60, line) != K_ESC;
}

void print_listing(const number* numb, const comment* text, const met1* met, int imax) {
  int status = console::printer_init();
  while (!printer_ready(status)) {
    print_box(undir);
    cputs(kSwitchOn);
    gotoxy(3, 2);
    cputs(kPressKey);
    if (esc_key()) return;
    status = console::printer_status();
    print_box(dir);
  }
  console::Printer prn;
  // A failed open or write (a full disk, a file-size limit) ends the printout with a word.
  const auto cannot_print = [] {
    window(kPrnLeft, kPrnTop, kPrnRight, kPrnBottom);
    gotoxy(3, 2);
    cputs(kCannotPrint);
    console::wait_key();
  };
  if (!prn.open()) {
    cannot_print();
    return;
  }
  int stk = 0, z = 0, first = 0;
  unsigned nummax = 0xFFFF;
  for (;;) {
    const int whole = ask_whole();
    if (whole < 0) return;
    put_at(40, 11, kLinesPerSheet);
    stk = 0;
    scan_dec(0, stk);
    if (whole) {
      paint(1, 2, 80, 5, undir);
      cputs(kAskTitle);
      cputs("\r\n");
      char title[64], second[64];
      if (!read_title_line(title)) return;
      cputs("\r\n");
      cputs(kAskAuthor);
      cputs("\r\n");
      if (!read_title_line(second)) return;
      const std::string remarks = remarks_block(program_remarks);
      if (!prn.write(title_block(title, second)) || !prn.write(remarks)) {
        cannot_print();
        return;
      }
      nummax = 0xFFFF, z = stk - 3 - static_cast<int>(std::count(remarks.begin(), remarks.end(), '\n')), first = 0;
      break;
    }
    int lo = -1, hi = 0xFFFF;
    put_at(40, 12, kAskStart);
    scan_hex(4, lo);
    put_at(40, 13, kAskEnd);
    scan_hex(4, hi);
    first = -1;
    for (int j = 0; j <= imax && first < 0; ++j)
      if (numb[j].number == lo) first = j;
    if (first >= 0) {
      nummax = static_cast<unsigned>(hi) & 0xFFFF, z = stk;
      break;
    }
    window(1, 1, 80, 25);
    gotoxy(40, 14);
    cprintf(kHighest, imax >= 0 ? numb[imax].number : 0);
    console::wait_key();
  }
  paint(10, 15, 75, 15, kBlackBg);
  cputs(kStopKeys);
  for (int j = first; j <= imax && numb[j].number <= nummax; ++j) {
    while (console::printer_status() & console::kPrinterTimeout) {
      paint(15, 16, 75, 16, kBlackBg);
      cputs(kPaperOut);
      console::wait_key();
    }
    const bool key = console::kbhit_now() != 0;  // every line, unthrottled
    if (!prn.write(listing_line(numb, text, met, j))) {
      cannot_print();
      return;
    }
    if (key && !pause_goes_on()) return;
    if (j == imax) {
      pause_goes_on();
      return;
    }
    if (key) continue;  // after a pause the line does not count toward the sheet
    if (--z == 0) {
      // Any key but Esc: the next sheet is in. Esc is the pause's first key,
      // so the pause waits for one more.
      if (!esc_key()) z = stk;
      else if (esc_key()) return;
    }
  }
}

}  // namespace

int wr_rd(number* numb, comment* text, met1* met, int imax, int i, int n, int y, int cn, int mn, int f) {
  switch (n) {
    case K_F2: return insert_or_delete(numb, met, imax, i, y, mn, f, true);
    case K_F3: return insert_or_delete(numb, met, imax, i, y, mn, f, false);
    case K_F4:
      if (!report_duplicate(met, mn)) fill_operands(numb, text, met, imax, mn);
      return imax;
    case K_F5:
      print_listing(numb, text, met, imax);
      window(1, 1, 80, 25);
      return imax;
    default: return imax;
  }
}
