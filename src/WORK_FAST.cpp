// The fast path of the automatic run. It executes, in a loop over local
// copies of the registers, flags, stack pointer, current line, T and the
// keyboard countdown, every instruction whose only effects are on registers,
// flags and RAM, with the cycles of the shared grid. It must hand the
// instruction back to the run loop's step, unexecuted and with nothing
// changed, whenever it would do more, because only step shows dialogs and
// messages and ends the run:
//   - IN and OUT (dialogs and the port panel), DI and EI, PCHL, HLT and the
//     codes no group executes (messages);
//   - a read or write outside the RAM (a message, or the program's bytes);
//   - a transfer to an address outside the program (messages, end of run);
//   - an instruction whose bytes reach past the last line (end of program),
//     a call on the last three lines (its return address is the record after
//     the program) and a transfer whose bytes cross the bottom of the
//     listing window (the page turn before the transfer is step's to draw).
// It hands back after an instruction whose keyboard check the run loop must
// make itself (the eighth polls, where it may bring the screen up to date,
// and any key that waits), so keys act after the same instruction as in the
// plain step loop; and before a line with a stop address. A page turn of an
// ordinary instruction, the RAM panel's position and the listing after a
// transfer are recorded as step records them, so the next flush draws the
// same screen.
#include "WORK_FAST.h"

#include <algorithm>
#include <array>

#include "WORK1.h"
#include "conio.h"

namespace {

bool g_on = true;
// The program's code bytes by line; two spare cells for the operands of the
// last lines (never executed from: the fast path stops before the end).
std::array<uint8_t, kLines + 2> g_code{};
unsigned g_decoded = 0;  // counts the decodes, so each loop knows when its handler table is stale

constexpr int length_of(int com) {
  if ((com & 0xC7) == 0x06 || (com & 0xC7) == 0xC6 || com == 0xD3 || com == 0xDB) return 2;
  if ((com & 0xCF) == 0x01 || com == 0x22 || com == 0x2A || com == 0x32 || com == 0x3A) return 3;
  if ((com & 0xC7) == 0xC2 || (com & 0xC7) == 0xC4 || com == 0xC3 || com == 0xCD) return 3;
  return 1;
}
static_assert(length_of(0x3E) == 2 && length_of(0x31) == 3 && length_of(0xCC) == 3 && length_of(0xC9) == 1);

constexpr std::array<uint8_t, 256> kEvenParity = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = prisw_even_parity(v);
  return t;
}();

using second_group::Op;
constexpr bool is_transfer(Op op) {
  return op == Op::Jcc || op == Op::Ccc || op == Op::Call || op == Op::Rcc || op == Op::Ret ||
         op == Op::Rst || op == Op::Jmp;
}

// The machine as the instructions see it inside the fast loop: all of it
// scalars, so that the compiler keeps the busy ones in machine registers.
// Addresses are checked before an instruction starts, so read and write
// never fail.
template <bool kNormal>
struct Cpu {
  int b, c, d, e, h, l, a;  // registers
  int z, m, cy, ac, p;      // flags Z M C AC P
  int stack;
  int* ram;
  unsigned minozy;
  unsigned span;       // maxozy - minozy
  int maxozy;
  const uint8_t* code;
  unsigned base;
  int imax;
  int i;               // current line
  int top;             // line at row 2
  int limit;           // an instruction at i stays on the page and in the program when i + length <= limit
  uint64_t cycles;
  uint16_t numozy;
  int list_top;
  bool list_cleared, list_dirty;
  int panel_first;
  bool panel_touched;

  // Registers by the 8080's register field (not 6).
  template <int R>
  int& reg() {
    static_assert(R >= 0 && R <= 7 && R != R_M);
    if constexpr (R == R_B) return b;
    else if constexpr (R == R_C) return c;
    else if constexpr (R == R_D) return d;
    else if constexpr (R == R_E) return e;
    else if constexpr (R == R_H) return h;
    else if constexpr (R == R_L) return l;
    else return a;
  }
  int hl() const { return h * 256 + l; }
  bool in_ram(int address) const { return static_cast<unsigned>(address & 0xFFFF) - minozy <= span; }
  // address and address + 1 (the RAM never wraps past FFFF)
  bool in_ram2(int address) const { return static_cast<unsigned>(address & 0xFFFF) - minozy < span; }
  bool in_program(int address) const {
    return static_cast<unsigned>(address & 0xFFFF) - base <= static_cast<unsigned>(imax);
  }
  void note(int address) {
    numozy = static_cast<uint16_t>(address);
    if constexpr (kNormal) {
      const bool full = panel_first >= 0 && panel_first + 10 <= maxozy;
      if (!(full && address >= panel_first && address <= panel_first + 10)) panel_first = address;
      panel_touched = true;
    }
  }
  int read(int address) {
    address &= 0xFFFF;
    note(address);
    return ram[address - minozy] & 0xFF;
  }
  void write(int address, int value) {
    address &= 0xFFFF;
    ram[address - minozy] = value;
    note(address);
  }
  int peek(int address) const { return ram[(address & 0xFFFF) - minozy] & 0xFF; }
  int operand() const { return code[i + 1] | code[i + 2] << 8; }
  void transfer(int address, int t) {
    i = (address & 0xFFFF) - static_cast<int>(base);
    top = i;
    limit = std::min(i + 22, imax);
    cycles += t;
    if constexpr (kNormal) {
      list_top = i;
      list_cleared = false;
      list_dirty = true;
    }
  }
  // After an ordinary instruction that crossed the bottom row: the page
  // turn of step's skip.
  void turn_page() {
    top += 23;
    limit = std::min(top + 22, imax);
    list_top = top;
    list_cleared = !kNormal;
    list_dirty = true;
  }
  // prisw on the scalar flags, operation K, carry taking part when kCarry.
  template <int K, bool kCarry>
  int alu(int txm, int a2) {
    const int carry_in = kCarry ? cy : 0;
    int r;
    if constexpr (K == 0) r = txm + a2 + carry_in;
    else if constexpr (K == 1) r = txm - a2 - carry_in;
    else if constexpr (K == 2) r = txm - a2;
    else if constexpr (K == 3) r = txm & a2;
    else if constexpr (K == 4) r = txm ^ a2;
    else r = txm | a2;
    cy = K >= 3 ? 0 : (r >> 8) & 1;
    r &= 0xFF;
    z = r == 0;
    m = (r >> 7) & 1;
    if constexpr (K == 0) ac = (txm & 0x0F) + (a2 & 0x0F) + carry_in > 0x0F;
    else if constexpr (K <= 2) ac = (txm & 0x0F) >= (a2 & 0x0F);
    else ac = 0;
    p = kEvenParity[r];
    return r;
  }
  bool holds(int cc) const {
    const int flag = (cc >> 1) == 0 ? z : (cc >> 1) == 1 ? cy : (cc >> 1) == 2 ? p : m;
    return flag == (cc & 1);
  }
  void push(int value) {
    stack = (stack - 1) & 0xFFFF;
    write(stack, value >> 8);
    stack = (stack - 1) & 0xFFFF;
    write(stack, value & 0xFF);
  }
  int pop() {
    const int low = read(stack);
    stack = (stack + 1) & 0xFFFF;
    const int high = read(stack);
    stack = (stack + 1) & 0xFFFF;
    return high * 256 + low;
  }
};

// Executes the instruction COM at the current line as step and the second
// group do, with the cycles of the shared grid; false, with nothing
// changed, when it must go back to step.
template <int COM, bool kNormal>
[[gnu::always_inline]] inline bool execute(Cpu<kNormal>& c) {
  constexpr int kLength = length_of(COM);
  constexpr Op kOp = second_group::kOps[COM];
  constexpr int d = (COM >> 3) & 7;
  constexpr int s = COM & 7;
  constexpr int kAluOp[8] = {0, 0, 1, 1, 3, 4, 5, 2};
  constexpr bool kAluCarry[8] = {false, true, false, true, false, false, false, false};

  constexpr bool kFirst = ((COM & 0xC0) == 0x40 && COM != 0x76) || (COM & 0xC7) == 0x06 ||
                          (COM & 0xC0) == 0x80 || (COM & 0xC7) == 0x04 || (COM & 0xC7) == 0xC6 ||
                          COM == 0x32 || COM == 0x3A || COM == 0x22 || COM == 0x2A ||
                          (COM & 0xCF) == 0xC5 || COM == 0x09 || COM == 0x19 || COM == 0x29 ||
                          COM == 0x39 || COM == 0x00;
  constexpr bool kSecond = !kFirst && COM != 0xD3 && COM != 0xDB && kOp != Op::None;
  if constexpr (!kFirst && !kSecond && COM != 0xF9) {
    return false;  // IN, OUT, PCHL, DI, EI, HLT, unknown codes
  } else {
    // One comparison for "still in the program" and "still on the page";
    // a transfer taken needs its operand lines (and a call the line after
    // them for its return address), a return none.
    constexpr bool kTransfer = kSecond && is_transfer(kOp);
    constexpr bool kConditional = kOp == Op::Jcc || kOp == Op::Ccc || kOp == Op::Rcc;
    const bool taken = !kConditional || c.holds(d);
    bool edge;
    if constexpr (kTransfer) {
      constexpr bool kReturn = kOp == Op::Rcc || kOp == Op::Ret;
      if (!taken) {
        if (c.i + kLength > c.limit) return false;
      } else if constexpr (kOp == Op::Rst) {
        if (c.i + 1 > c.imax) return false;
      } else if constexpr (!kReturn) {
        if (c.i + 3 > c.limit) return false;  // JMP, CALL
      }
      edge = false;
    } else {
      edge = c.i + kLength > c.limit;
      if (edge && c.i + kLength > c.imax) return false;
    }

    if constexpr ((COM & 0xC0) == 0x40) {                        // MOV d,s
      if constexpr (s == R_M || d == R_M) {
        if (!c.in_ram(c.hl())) return false;
      }
      int v;
      if constexpr (s == R_M) v = c.read(c.hl());
      else v = c.template reg<s>();
      if constexpr (d == R_M) c.write(c.hl(), v);
      else c.template reg<d>() = v;
    } else if constexpr ((COM & 0xC7) == 0x06) {                 // MVI d,byte
      const int v = c.code[c.i + 1];
      if constexpr (d == R_M) {
        if (!c.in_ram(c.hl())) return false;
        c.write(c.hl(), v);
      } else {
        c.template reg<d>() = v;
      }
    } else if constexpr ((COM & 0xC0) == 0x80) {                 // ADD .. CMP s
      int v;
      if constexpr (s == R_M) {
        if (!c.in_ram(c.hl())) return false;
        v = c.read(c.hl());
      } else {
        v = c.template reg<s>();
      }
      const int res = c.template alu<kAluOp[d], kAluCarry[d]>(c.a, v);
      if constexpr (kAluOp[d] != 2) c.a = res;
    } else if constexpr ((COM & 0xC7) == 0x04 || (kOp == Op::Dcr)) {  // INR d, DCR d
      constexpr int k = (COM & 7) == 4 ? 0 : 1;
      const int carry = c.cy;
      if constexpr (d == R_M) {
        const int a = c.hl();
        if (!c.in_ram(a)) return false;
        c.write(a, c.template alu<k, false>(c.read(a), 1));
      } else {
        c.template reg<d>() = c.template alu<k, false>(c.template reg<d>(), 1);
      }
      c.cy = carry;
    } else if constexpr ((COM & 0xC7) == 0xC6) {                 // ADI .. CPI
      const int res = c.template alu<kAluOp[d], kAluCarry[d]>(c.a, c.code[c.i + 1]);
      if constexpr (kAluOp[d] != 2) c.a = res;
    } else if constexpr (COM == 0x32 || COM == 0x3A) {           // STA, LDA
      const int a = c.operand();
      if (!c.in_ram(a)) return false;
      if constexpr (COM == 0x32) c.write(a, c.a);
      else c.a = c.read(a);
    } else if constexpr (COM == 0x22 || COM == 0x2A) {           // SHLD, LHLD
      const int a = c.operand();
      if (!c.in_ram2(a)) return false;
      if constexpr (COM == 0x22) {
        c.write(a, c.l);
        c.write(a + 1, c.h);
      } else {
        c.l = c.read(a);
        c.h = c.read(a + 1);
      }
    } else if constexpr ((COM & 0xCF) == 0xC5) {                 // PUSH B, D, H, PSW
      if (!c.in_ram2(c.stack - 2)) return false;
      if constexpr (d == 6) c.push(c.a * 256 + c.m * 128 + c.z * 64 + c.ac * 16 + c.p * 4 + 2 + c.cy);
      else c.push(c.template reg<d>() * 256 + c.template reg<d + 1>());
    } else if constexpr (COM == 0x00) {                          // NOP
    } else if constexpr ((COM & 0xCF) == 0x09) {                 // DAD B, D, H, SP
      int add_hi, add_lo;
      if constexpr (d == 7) {
        add_hi = (c.stack >> 8) & 0xFF;
        add_lo = c.stack & 0xFF;
      } else {
        add_hi = c.template reg<d - 1>();
        add_lo = c.template reg<d>();
      }
      int l = c.l + add_lo;
      int inner = 0;
      if (l & 0x100) {
        l &= 0xFF;
        inner = 1;
      }
      const int h = c.h + add_hi + inner;
      c.cy = (h >> 8) & 1;
      c.h = h & 0xFF;
      c.l = l;
    } else if constexpr (COM == 0xF9) {                          // SPHL
      c.stack = c.hl();
    } else if constexpr (kOp == Op::Pop) {                       // POP B, D, H
      if (!c.in_ram2(c.stack)) return false;
      const int v = c.pop();
      c.template reg<d & 6>() = v >> 8;
      c.template reg<(d & 6) + 1>() = v & 0xFF;
    } else if constexpr (kOp == Op::PopPsw) {                    // POP PSW
      if (!c.in_ram2(c.stack)) return false;
      const int v = c.pop();
      c.m = (v >> 7) & 1;
      c.z = (v >> 6) & 1;
      c.ac = (v >> 4) & 1;
      c.p = (v >> 2) & 1;
      c.cy = v & 1;
      c.a = v >> 8;
    } else if constexpr (kOp == Op::Lxi) {                       // LXI B, D, H
      c.template reg<(d & 6) + 1>() = c.code[c.i + 1];
      c.template reg<d & 6>() = c.code[c.i + 2];
    } else if constexpr (kOp == Op::LxiSp) {                     // LXI SP
      c.stack = c.operand();
    } else if constexpr (kOp == Op::Xchg) {                      // XCHG
      std::swap(c.h, c.d);
      std::swap(c.l, c.e);
    } else if constexpr (kOp == Op::Rlc) {                       // RLC
      int v = c.a * 2;
      if (v > 0xFF) {
        c.cy = 1;
        v = (v & 0xFF) | 1;
      } else {
        c.cy = 0;
      }
      c.a = v;
    } else if constexpr (kOp == Op::Rrc) {                       // RRC
      const int v = c.a;
      c.cy = v & 1;
      c.a = (v >> 1) | ((v & 1) << 7);
    } else if constexpr (kOp == Op::Ral) {                       // RAL
      const int v = c.a, carry = c.cy;
      c.cy = (v >> 7) & 1;
      c.a = ((v << 1) | carry) & 0xFF;
    } else if constexpr (kOp == Op::Rar) {                       // RAR
      const int v = c.a, carry = c.cy;
      c.cy = v & 1;
      c.a = (v >> 1) | (carry << 7);
    } else if constexpr (kOp == Op::Stax || kOp == Op::Ldax) {   // STAX, LDAX B, D
      const int address = c.template reg<d & 2>() * 256 + c.template reg<(d & 2) + 1>();
      if (!c.in_ram(address)) return false;
      if constexpr (kOp == Op::Stax) c.write(address, c.a);
      else c.a = c.read(address);
    } else if constexpr (kOp == Op::Xthl) {                      // XTHL
      const int sp = c.stack;
      if (!c.in_ram2(sp)) return false;
      const int low = c.read(sp);
      c.write(sp, c.l);
      c.l = low;
      const int up = (sp + 1) & 0xFFFF;
      const int high = c.read(up);
      c.write(up, c.h);
      c.h = high;
    } else if constexpr (kOp == Op::Daa) {                       // DAA
      int v = c.a;
      const int lo = v & 0x0F;
      bool low_adjusted = false;
      if (c.ac == 1 || lo > 9) {
        v += 6;
        low_adjusted = true;
      }
      v &= 0xFF;
      if (c.cy == 1 || (v >> 4) > 9) v += 0x60;
      if (v > 0xFF) c.cy = 1;
      v &= 0xFF;
      c.a = v;
      c.z = v == 0;
      c.m = (v >> 7) & 1;
      c.p = kEvenParity[v];
      c.ac = low_adjusted && lo + 6 > 0x0F;
    } else if constexpr (kOp == Op::Stc) {                       // STC
      c.cy = 1;
    } else if constexpr (kOp == Op::Cmc) {                       // CMC
      c.cy = 1 - c.cy;
    } else if constexpr (kOp == Op::Cma) {                       // CMA
      c.a ^= 0xFF;
    } else if constexpr (kOp == Op::Inx || kOp == Op::Dcx) {     // INX, DCX B, D, H, SP
      constexpr int delta = kOp == Op::Inx ? 1 : -1;
      if constexpr ((d & 6) == 6) {
        c.stack = (c.stack + delta) & 0xFFFF;
      } else {
        const int v = (c.template reg<d & 6>() * 256 + c.template reg<(d & 6) + 1>() + delta) & 0xFFFF;
        c.template reg<d & 6>() = v >> 8;
        c.template reg<(d & 6) + 1>() = v & 0xFF;
      }
    } else if constexpr (kTransfer) {                            // jumps, calls, returns, RST
      if (!taken) {
        c.cycles += cycles(COM, false);
        c.i += kLength;
        return true;
      }
      const int sp = c.stack;
      if constexpr (kOp == Op::Jcc || kOp == Op::Jmp) {
        const int target = c.operand();
        if (!c.in_program(target)) return false;
        c.transfer(target, kCycles[COM]);
      } else if constexpr (kOp == Op::Ccc || kOp == Op::Call) {
        const int target = c.operand();
        if (!c.in_ram2(sp - 2) || !c.in_program(target)) return false;
        c.push(static_cast<int>(c.base) + c.i + 3);
        c.transfer(target, kCycles[COM]);
      } else if constexpr (kOp == Op::Rcc || kOp == Op::Ret) {
        if (!c.in_ram2(sp) || !c.in_program(c.peek(sp) | c.peek(sp + 1) << 8)) return false;
        c.transfer(c.pop(), kCycles[COM]);
      } else {                                                   // RST
        if (!c.in_ram2(sp - 2) || !c.in_program(COM & 0x38)) return false;
        c.push(static_cast<int>(c.base) + c.i + 1);
        c.transfer(COM & 0x38, kCycles[COM]);
      }
      return true;
    }
    c.cycles += kCycles[COM];
    c.i += kLength;
    if (edge) c.turn_page();
    return true;
  }
}

template <bool kStops, bool kNormal>
[[gnu::flatten]] FastEnd run_loop(FastRun& run) {
  Machine& m = *run.m;
  Cpu<kNormal> c;
  c.b = m.ron[R_B]; c.c = m.ron[R_C]; c.d = m.ron[R_D]; c.e = m.ron[R_E];
  c.h = m.ron[R_H]; c.l = m.ron[R_L]; c.a = m.ron[R_A];
  c.z = m.pris[F_Z]; c.m = m.pris[F_M]; c.cy = m.pris[F_C]; c.ac = m.pris[F_AC]; c.p = m.pris[F_P];
  c.stack = m.SP;
  c.ram = m.ozy.data();
  c.minozy = m.minozy;
  c.span = static_cast<unsigned>(m.maxozy - m.minozy);
  c.maxozy = m.maxozy;
  c.code = g_code.data();
  c.base = run.base;
  c.imax = run.imax;
  c.i = run.i;
  c.top = run.i - run.y + 2;
  c.limit = std::min(c.top + 22, run.imax);
  c.cycles = m.cycles;
  c.numozy = m.numozy;
  c.list_top = run.list_top;
  c.list_cleared = run.list_cleared;
  c.list_dirty = run.list_dirty;
  c.panel_first = run.panel_first;
  c.panel_touched = false;
  const int s0 = run.stop_lines[0], s1 = run.stop_lines[1], s2 = run.stop_lines[2], s3 = run.stop_lines[3];

  // The keyboard check of the budget-th instruction asks the keyboard.
  int chunk = std::max(console::detail::kbhit_countdown, 1);
  int budget = chunk;
  uint64_t executed = 0;
  unsigned polls = run.polls;
  FastEnd end;

  // The state back to the machine and the run; the steps are counted by
  // the countdown.
  auto store = [&] {
    m.steps += executed + static_cast<uint64_t>(chunk - budget);
    m.ron[R_B] = c.b; m.ron[R_C] = c.c; m.ron[R_D] = c.d; m.ron[R_E] = c.e;
    m.ron[R_H] = c.h; m.ron[R_L] = c.l; m.ron[R_A] = c.a;
    m.pris[F_Z] = c.z; m.pris[F_M] = c.m; m.pris[F_C] = c.cy; m.pris[F_AC] = c.ac; m.pris[F_P] = c.p;
    m.SP = c.stack;
    m.cycles = c.cycles;
    m.numozy = c.numozy;
    run.i = c.i;
    run.y = c.i - c.top + 2;
    run.list_top = c.list_top;
    run.list_cleared = c.list_cleared;
    run.list_dirty = c.list_dirty;
    run.panel_first = c.panel_first;
    if (c.panel_touched) run.panel_dirty = true;
    run.polls = polls;
  };

#define FAST_OP(h, l) &&op_##h##l,
#define FAST_ROW(h)                                                                                   \
  FAST_OP(h, 0) FAST_OP(h, 1) FAST_OP(h, 2) FAST_OP(h, 3) FAST_OP(h, 4) FAST_OP(h, 5) FAST_OP(h, 6) \
  FAST_OP(h, 7) FAST_OP(h, 8) FAST_OP(h, 9) FAST_OP(h, A) FAST_OP(h, B) FAST_OP(h, C) FAST_OP(h, D) \
  FAST_OP(h, E) FAST_OP(h, F)
  static const void* const kLabels[256] = {
      FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
      FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)};
#undef FAST_OP

  // The decoded form this loop dispatches on: each line's handler.
  static std::array<const void*, kLines + 2> handlers;
  static unsigned handlers_of = ~0u;
  if (handlers_of != g_decoded) {
    for (int k = 0; k < kLines + 2; ++k) handlers[k] = kLabels[g_code[k]];
    handlers_of = g_decoded;
  }
  const void* const* const handler = handlers.data();

  // Each instruction ends with its own countdown, stop test and dispatch.
#define FAST_STOP_AND_DISPATCH()                                                 \
  do {                                                                           \
    if constexpr (kStops) {                                                      \
      if (c.i == s0 || c.i == s1 || c.i == s2 || c.i == s3) {                    \
        end = FastEnd::Stop;                                                     \
        goto done;                                                               \
      }                                                                          \
    }                                                                            \
    goto *handler[c.i];                                                          \
  } while (0)
#define FAST_OP(h, l)                                       \
  op_##h##l:                                                \
  if (!execute<0x##h##l, kNormal>(c)) goto hand_back;       \
  if (--budget == 0) goto poll;                             \
  FAST_STOP_AND_DISPATCH();

  goto *handler[c.i];
  FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
  FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)
#undef FAST_OP
#undef FAST_ROW

  // The keyboard check after the instruction just executed, as the run
  // loop's: on every eighth poll the run loop may bring the screen up to
  // date first, so that poll is its own; on the others the keyboard is
  // asked here and the loop goes on unless a key waits.
poll: {
  if (((polls + 1) & 7) == 0) {
    end = FastEnd::Poll;
    goto done;
  }
  ++polls;
  console::detail::kbhit_countdown = 0;
  int waiting;
  try {
    waiting = console::detail::kbhit_slow();
  } catch (...) {  // the tests' script ran out: the state so far stays
    executed += static_cast<uint64_t>(chunk);
    chunk = budget = 0;
    store();
    throw;
  }
  executed += static_cast<uint64_t>(chunk);
  chunk = budget = std::max(console::detail::kbhit_countdown, 1);
  if (waiting) {
    chunk = budget = 0;
    end = FastEnd::Key;  // kbhit_slow has set the countdown for the waiting key
    goto done_countdown_set;
  }
}
  FAST_STOP_AND_DISPATCH();
#undef FAST_STOP_AND_DISPATCH

hand_back:
  end = FastEnd::Step;
done:
  console::detail::kbhit_countdown = end == FastEnd::Poll ? 1 : budget;
done_countdown_set:
  store();
  return end;
}

}  // namespace

void fast_decode(const number* numb, int imax) {
  ++g_decoded;
  g_code.fill(0xFF);
  for (int k = 0; k <= imax && k < kLines; ++k) g_code[k] = static_cast<uint8_t>(numb[k].mcod & 0xFF);
}

FastEnd fast_run(FastRun& run) {
  const bool stops = run.stop_lines[0] >= 0 || run.stop_lines[1] >= 0 || run.stop_lines[2] >= 0 ||
                     run.stop_lines[3] >= 0;
  if (stops) return run.accelerated ? run_loop<true, false>(run) : run_loop<true, true>(run);
  return run.accelerated ? run_loop<false, false>(run) : run_loop<false, true>(run);
}

void fast_replay(Machine& m, int imax, unsigned base, int& i, int& y, uint64_t n) {
  const int countdown = console::detail::kbhit_countdown;
  const int no_stops[4] = {-1, -1, -1, -1};
  while (n > 0) {
    // The eighth poll hands back at once, before the keyboard is asked.
    const int chunk = static_cast<int>(std::min<uint64_t>(n, 1u << 30));
    FastRun run{&m, imax, base, i, y, false, no_stops, i, false, false, -1, false, 7};
    console::detail::kbhit_countdown = chunk;
    const uint64_t before = m.steps;
    const FastEnd end = run_loop<false, true>(run);
    i = run.i;
    y = run.y;
    const uint64_t done = m.steps - before;
    if (end != FastEnd::Poll || done == 0) break;
    n -= std::min(n, done);
  }
  console::detail::kbhit_countdown = countdown;
}

void set_fast_run(bool on) { g_on = on; }
bool fast_run_on() { return g_on; }
