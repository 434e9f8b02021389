// The fast path of the automatic run. It executes, in a loop over local
// copies of the registers, flags, stack pointer, current line, T and the
// keyboard countdown, every instruction whose only effects are on registers,
// flags and RAM, and hands the instruction back to the run loop's step,
// unexecuted and with nothing changed, whenever it would do more:
//   - IN and OUT (dialogs and the port panel), DI and EI, PCHL, HLT and the
//     codes no group executes (messages);
//   - a read or write outside the RAM (a message, or the program's bytes);
//   - a transfer to an address outside the program (messages, end of run);
//   - an instruction whose bytes reach past the last line (end of program)
//     and a transfer whose operand bytes cross the bottom of the listing
//     window (the page it turns to must be drawn as step draws it).
// It stops after an instruction whose keyboard check asks the keyboard, so
// that the run loop polls there exactly as it does after a step, and before
// a line with a stop address. A page turn of an ordinary instruction, the
// RAM panel's position and the listing after a transfer are recorded the way
// step records them, so the next flush draws the same screen.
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

constexpr int length_of(int com) {
  if ((com & 0xC7) == 0x06 || (com & 0xC7) == 0xC6 || com == 0xD3 || com == 0xDB) return 2;
  if ((com & 0xCF) == 0x01 || com == 0x22 || com == 0x2A || com == 0x32 || com == 0x3A) return 3;
  if ((com & 0xC7) == 0xC2 || (com & 0xC7) == 0xC4 || com == 0xC3 || com == 0xCD) return 3;
  return 1;
}
static_assert(length_of(0x3E) == 2 && length_of(0x31) == 3 && length_of(0xCC) == 3 && length_of(0xC9) == 1);

using second_group::Op;
constexpr bool is_transfer(Op op) {
  return op == Op::Jcc || op == Op::Ccc || op == Op::Call || op == Op::Rcc || op == Op::Ret ||
         op == Op::Rst || op == Op::Jmp;
}

// The machine as the instructions see it inside the fast loop. Addresses
// are checked before an instruction starts, so read and write never fail.
template <bool kNormal>
struct Cpu {
  int regs[8];
  int flags[6];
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

  int* ron() { return regs; }
  int* pris() { return flags; }
  int& sp() { return stack; }
  bool in_ram(int address) const { return static_cast<unsigned>(address & 0xFFFF) - minozy <= span; }
  bool in_program(int address) const {
    return static_cast<unsigned>(address & 0xFFFF) - base <= static_cast<unsigned>(imax);
  }
  int hl() const { return regs[R_H] * 256 + regs[R_L]; }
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
  int fetch() { return code[++i]; }
  void skip() { ++i; }
  int operand() const { return code[i + 1] | code[i + 2] << 8; }
  int return_address(int k) const { return static_cast<int>(base) + i + k; }
  int transfer(int address, int t) {
    i = (address & 0xFFFF) - static_cast<int>(base);
    top = i;
    limit = std::min(i + 22, imax);
    cycles += t;
    if constexpr (kNormal) {
      list_top = i;
      list_cleared = false;
      list_dirty = true;
    }
    return 0;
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
};

// Executes the instruction COM at the current line; false, with nothing
// changed, when it must go back to step.
template <int COM, bool kNormal>
[[gnu::always_inline]] inline bool execute(Cpu<kNormal>& c) {
  constexpr int kLength = length_of(COM);
  constexpr Op kOp = second_group::kOps[COM];
  constexpr int d = (COM >> 3) & 7;
  constexpr int s = COM & 7;
  constexpr int kAluOp[8] = {0, 0, 1, 1, 3, 4, 5, 2};
  constexpr int kAluCarry[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  int* r = c.regs;
  int* f = c.flags;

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
    const bool taken = !kConditional || second_group::condition_holds(d, f);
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
    if constexpr (kFirst) {
      if constexpr ((COM & 0xC0) == 0x40) {                      // MOV d,s
        if constexpr (s == R_M || d == R_M) {
          if (!c.in_ram(c.hl())) return false;
        }
        int v;
        if constexpr (s == R_M) v = c.read(c.hl());
        else v = r[s];
        if constexpr (d == R_M) c.write(c.hl(), v);
        else r[d] = v;
      } else if constexpr ((COM & 0xC7) == 0x06) {               // MVI d,byte
        if constexpr (d == R_M) {
          if (!c.in_ram(c.hl())) return false;
          c.write(c.hl(), c.fetch());
        } else {
          r[d] = c.fetch();
        }
      } else if constexpr ((COM & 0xC0) == 0x80) {               // ADD .. CMP s
        int v;
        if constexpr (s == R_M) {
          if (!c.in_ram(c.hl())) return false;
          v = c.read(c.hl());
        } else {
          v = r[s];
        }
        const int res = prisw(r[R_A], v, kAluCarry[d], kAluOp[d], f);
        if constexpr (kAluOp[d] != 2) r[R_A] = res;
      } else if constexpr ((COM & 0xC7) == 0x04) {               // INR d
        const int carry = f[F_C];
        if constexpr (d == R_M) {
          const int a = c.hl();
          if (!c.in_ram(a)) return false;
          c.write(a, prisw(c.read(a), 1, 0, 0, f));
        } else {
          r[d] = prisw(r[d], 1, 0, 0, f);
        }
        f[F_C] = carry;
      } else if constexpr ((COM & 0xC7) == 0xC6) {               // ADI .. CPI
        const int res = prisw(r[R_A], c.fetch(), kAluCarry[d], kAluOp[d], f);
        if constexpr (kAluOp[d] != 2) r[R_A] = res;
      } else if constexpr (COM == 0x32 || COM == 0x3A) {         // STA, LDA
        const int a = c.operand();
        if (!c.in_ram(a)) return false;
        c.i += 2;
        if constexpr (COM == 0x32) c.write(a, r[R_A]);
        else r[R_A] = c.read(a);
      } else if constexpr (COM == 0x22 || COM == 0x2A) {         // SHLD, LHLD
        const int a = c.operand();
        if (!c.in_ram(a) || !c.in_ram(a + 1)) return false;
        c.i += 2;
        if constexpr (COM == 0x22) {
          c.write(a, r[R_L]);
          c.write(a + 1, r[R_H]);
        } else {
          r[R_L] = c.read(a);
          r[R_H] = c.read(a + 1);
        }
      } else if constexpr ((COM & 0xCF) == 0xC5) {               // PUSH B, D, H, PSW
        if (!c.in_ram(c.stack - 1) || !c.in_ram(c.stack - 2)) return false;
        constexpr int high = d & 6;
        int hi, lo;
        if constexpr (high == 6) {
          hi = r[R_A];
          lo = f[F_M] * 128 + f[F_Z] * 64 + f[F_AC] * 16 + f[F_P] * 4 + 2 + f[F_C];
        } else {
          hi = r[high];
          lo = r[high + 1];
        }
        c.stack = (c.stack - 1) & 0xFFFF;
        c.write(c.stack, hi);
        c.stack = (c.stack - 1) & 0xFFFF;
        c.write(c.stack, lo);
      } else if constexpr (COM == 0x00) {                        // NOP
      } else {                                                   // DAD B, D, H, SP
        constexpr int high = d & 6;
        int add_hi, add_lo;
        if constexpr (high == 6) {
          add_hi = (c.stack >> 8) & 0xFF;
          add_lo = c.stack & 0xFF;
        } else {
          add_hi = r[high];
          add_lo = r[high + 1];
        }
        int l = r[R_L] + add_lo;
        int inner = 0;
        if (l & 0x100) {
          l &= 0xFF;
          inner = 1;
        }
        const int h = r[R_H] + add_hi + inner;
        f[F_C] = (h >> 8) & 1;
        r[R_H] = h & 0xFF;
        r[R_L] = l;
      }
      c.cycles += kCycles[COM];
      ++c.i;
      if (edge) c.turn_page();
      return true;
    } else if constexpr (COM == 0xF9) {                          // SPHL
      c.stack = c.hl();
      c.cycles += kCycles[COM];
      ++c.i;
      if (edge) c.turn_page();
      return true;
    } else {
      // The second group runs its own code; first the checks that make
      // every access and transfer of it possible here.
      const int sp = c.stack;
      if constexpr (kOp == Op::Pop || kOp == Op::PopPsw || kOp == Op::Xthl) {
        if (!c.in_ram(sp) || !c.in_ram(sp + 1)) return false;
      } else if constexpr (kOp == Op::Stax || kOp == Op::Ldax) {
        if (!c.in_ram(r[d & 2] * 256 + r[(d & 2) + 1])) return false;
      } else if constexpr (kOp == Op::Dcr && d == R_M) {
        if (!c.in_ram(c.hl())) return false;
      } else if constexpr (kOp == Op::Jcc || kOp == Op::Jmp) {
        if (taken && !c.in_program(c.operand())) return false;
      } else if constexpr (kOp == Op::Ccc || kOp == Op::Call) {
        if (taken && (!c.in_ram(sp - 1) || !c.in_ram(sp - 2) || !c.in_program(c.operand()))) return false;
      } else if constexpr (kOp == Op::Rcc || kOp == Op::Ret) {
        if (taken && (!c.in_ram(sp) || !c.in_ram(sp + 1) || !c.in_program(c.peek(sp) | c.peek(sp + 1) << 8)))
          return false;
      } else if constexpr (kOp == Op::Rst) {
        if (!c.in_ram(sp - 1) || !c.in_ram(sp - 2) || !c.in_program(COM & 0x38)) return false;
      }
      int t = 0;
      if (second_group::execute(c, COM, t) == 1) {
        c.cycles += t;
        ++c.i;
        if (edge) c.turn_page();
      }
      return true;
    }
  }
}

template <bool kStops, bool kNormal>
[[gnu::flatten]] FastEnd run_loop(FastRun& run) {
  Machine& m = *run.m;
  Cpu<kNormal> c;
  std::copy(m.ron.begin(), m.ron.end(), c.regs);
  std::copy(m.pris.begin(), m.pris.end(), c.flags);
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
  const int budget0 = std::max(console::detail::kbhit_countdown, 1);
  int budget = budget0;
  FastEnd end;

#define FAST_OP(h, l) &&op_##h##l,
#define FAST_ROW(h)                                                                                   \
  FAST_OP(h, 0) FAST_OP(h, 1) FAST_OP(h, 2) FAST_OP(h, 3) FAST_OP(h, 4) FAST_OP(h, 5) FAST_OP(h, 6) \
  FAST_OP(h, 7) FAST_OP(h, 8) FAST_OP(h, 9) FAST_OP(h, A) FAST_OP(h, B) FAST_OP(h, C) FAST_OP(h, D) \
  FAST_OP(h, E) FAST_OP(h, F)
  static const void* const kLabels[256] = {
      FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
      FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)};
#undef FAST_OP

  // Each instruction ends with its own countdown, stop test and dispatch.
#define FAST_NEXT()                                                              \
  do {                                                                           \
    if (--budget == 0) {                                                         \
      end = FastEnd::Poll;                                                       \
      goto done;                                                                 \
    }                                                                            \
    if constexpr (kStops) {                                                      \
      if (c.i == s0 || c.i == s1 || c.i == s2 || c.i == s3) {                    \
        end = FastEnd::Stop;                                                     \
        goto done;                                                               \
      }                                                                          \
    }                                                                            \
    goto *kLabels[c.code[c.i]];                                                  \
  } while (0)
#define FAST_OP(h, l)                                       \
  op_##h##l:                                                \
  if (!execute<0x##h##l, kNormal>(c)) goto hand_back;       \
  FAST_NEXT();

  goto *kLabels[c.code[c.i]];
  FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
  FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)
#undef FAST_OP
#undef FAST_ROW
#undef FAST_NEXT

hand_back:
  end = FastEnd::Step;
done:
  console::detail::kbhit_countdown = end == FastEnd::Poll ? 1 : budget;
  m.steps += static_cast<uint64_t>(budget0 - budget);
  std::copy(c.regs, c.regs + 8, m.ron.begin());
  std::copy(c.flags, c.flags + 6, m.pris.begin());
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
  return end;
}

}  // namespace

void fast_decode(const number* numb, int imax) {
  g_code.fill(0xFF);
  for (int k = 0; k <= imax && k < kLines; ++k) g_code[k] = static_cast<uint8_t>(numb[k].mcod & 0xFF);
}

FastEnd fast_run(FastRun& run) {
  const bool stops = run.stop_lines[0] >= 0 || run.stop_lines[1] >= 0 || run.stop_lines[2] >= 0 ||
                     run.stop_lines[3] >= 0;
  if (stops) return run.accelerated ? run_loop<true, false>(run) : run_loop<true, true>(run);
  return run.accelerated ? run_loop<false, false>(run) : run_loop<false, true>(run);
}

void set_fast_run(bool on) { g_on = on; }
bool fast_run_on() { return g_on; }
