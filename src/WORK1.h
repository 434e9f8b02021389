// The second execution group: POP, LXI, XCHG, the rotations, STAX/LDAX,
// XTHL, DAA, STC, CMC, CMA, DCR, INX/DCX and every transfer of control.
// `work1` is the group's entry with the run loop's long argument list; the
// group itself is a template over the machine it runs on, so that the run
// loop executes the very same code inline, without the argument list.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "WORK.h"

// `sit` is the elapsed time T before the instruction and par1[0] receives it
// after, both as whole clock cycles (one cycle = one microsecond), so that T
// stays exact however long a run lasts. par[6] gets the instruction's cycles.
int work1(number* numb, comment* text, met1* met, int cn, int mn, int imax, int i, int n, int y,
          int avt, int yck, int com, int* par, int* ozy, int* ron, int* pris, int SP, int maxozy,
          int minozy, int64_t sit, int64_t* par1);

namespace second_group {

enum class Op : uint8_t {
  None, Pop, PopPsw, Lxi, LxiSp, Xchg, Rlc, Rrc, Ral, Rar, Stax, Ldax, Xthl, Daa, Stc, Cmc, Cma,
  Dcr, Inx, Dcx, Jcc, Ccc, Call, Rcc, Ret, Rst, Jmp,
};

// The group's tests in their order: the first that matches claims the code.
constexpr Op classify(int com) {
  if (com == 0xC1 || com == 0xD1 || com == 0xE1) return Op::Pop;
  if (com == 0xF1) return Op::PopPsw;
  if (com == 0x01 || com == 0x11 || com == 0x21) return Op::Lxi;
  if (com == 0x31) return Op::LxiSp;
  if (com == 0xEB) return Op::Xchg;
  if (com == 0x07) return Op::Rlc;
  if (com == 0x0F) return Op::Rrc;
  if (com == 0x17) return Op::Ral;
  if (com == 0x1F) return Op::Rar;
  if ((com & 0xC7) == 0x02 && ((com >> 3) & 7) <= 3) return (com & 0x08) ? Op::Ldax : Op::Stax;
  if (com == 0xE3) return Op::Xthl;
  if (com == 0x27) return Op::Daa;
  if (com == 0x37) return Op::Stc;
  if (com == 0x3F) return Op::Cmc;
  if (com == 0x2F) return Op::Cma;
  if ((com & 0xC7) == 0x05) return Op::Dcr;
  if ((com & 0xC3) == 0x03) return ((com >> 3) & 1) ? Op::Dcx : Op::Inx;
  if ((com & 0xC3) == 0xC2) return Op::Jcc;
  if ((com & 0xC7) == 0xC4) return Op::Ccc;
  if (com == 0xCD) return Op::Call;
  if ((com & 0xC7) == 0xC0) return Op::Rcc;
  if (com == 0xC9) return Op::Ret;
  if ((com & 0xC7) == 0xC7) return Op::Rst;
  if (com == 0xC3) return Op::Jmp;
  return Op::None;
}

inline constexpr std::array<Op, 256> kOps = [] {
  std::array<Op, 256> ops{};
  for (int c = 0; c < 256; ++c) ops[c] = classify(c);
  return ops;
}();
static_assert(kOps[0x22] == Op::None && kOps[0x3A] == Op::None);  // the first group's codes
static_assert(kOps[0xC6] == Op::Jcc);  // ADI shares the jump mask; the first group takes it first
static_assert(kOps[0x33] == Op::Inx && kOps[0x3B] == Op::Dcx && kOps[0x35] == Op::Dcr);

// Condition field cc of the conditional transfers: NZ Z NC C PO PE P M.
inline bool condition_holds(int cc, const int* pris) {
  static constexpr int kFlag[4] = {F_Z, F_C, F_P, F_M};
  return pris[kFlag[cc >> 1]] == (cc & 1);
}

// Executes com on the machine m; t receives the instruction's cycles (0 for
// a code of no group). Result
// 1 executed, 0 control transferred (m has added the time), -1 transfer
// outside the program, 2 not of this group. The machine provides:
//   int* ron(); int* pris(); int& sp();
//   int read(int address); void write(int address, int value);
//   int fetch();                 operand byte of the next line, which becomes current
//   void skip();                 the next line becomes current
//   int return_address(int k);   address of the line k lines below the instruction
//   int transfer(int address, int cycles);   0, or -1 outside the program
template <class M>
int execute(M& m, int com, int& t) {
  int* r = m.ron();
  int* f = m.pris();
  int& sp = m.sp();
  Op op = kOps[com];
  const int field = (com >> 3) & 7;
  const bool taken = (op != Op::Jcc && op != Op::Ccc && op != Op::Rcc) || condition_holds(field, f);
  t = cycles(com, taken);

  // The chain: a taken condition becomes the unconditional form.
  if (op == Op::Jcc || op == Op::Ccc) {
    if (!taken) {
      m.skip();
      m.skip();
      return 1;
    }
    op = op == Op::Jcc ? Op::Jmp : Op::Call;
  } else if (op == Op::Rcc) {
    if (!taken) return 1;
    op = Op::Ret;
  }
  if (op == Op::Call) {
    const int back = m.return_address(3);
    sp = (sp - 1) & 0xFFFF;
    m.write(sp, back >> 8);
    sp = (sp - 1) & 0xFFFF;
    m.write(sp, back & 0xFF);
    op = Op::Jmp;
  }

  switch (op) {
    case Op::Pop: {                    // POP B, D, H
      const int high = field & 6;
      r[high + 1] = m.read(sp);
      sp = (sp + 1) & 0xFFFF;
      r[high] = m.read(sp);
      sp = (sp + 1) & 0xFFFF;
      return 1;
    }
    case Op::PopPsw: {                 // POP PSW
      const int s = m.read(sp);
      f[F_M] = (s >> 7) & 1;
      f[F_Z] = (s >> 6) & 1;
      f[F_AC] = (s >> 4) & 1;
      f[F_P] = (s >> 2) & 1;
      f[F_C] = s & 1;
      sp = (sp + 1) & 0xFFFF;
      r[R_A] = m.read(sp);
      sp = (sp + 1) & 0xFFFF;
      return 1;
    }
    case Op::Lxi: {                    // LXI B, D, H
      const int high = field & 6;
      r[high + 1] = m.fetch();
      r[high] = m.fetch();
      return 1;
    }
    case Op::LxiSp: {                  // LXI SP
      const int low = m.fetch();
      sp = m.fetch() * 256 + low;
      return 1;
    }
    case Op::Xchg: {                   // XCHG
      std::swap(r[R_H], r[R_D]);
      std::swap(r[R_L], r[R_E]);
      return 1;
    }
    case Op::Rlc: {                    // RLC
      int a = r[R_A] * 2;
      if (a > 0xFF) {
        f[F_C] = 1;
        a = (a & 0xFF) | 1;
      } else {
        f[F_C] = 0;
      }
      r[R_A] = a;
      return 1;
    }
    case Op::Rrc: {                    // RRC
      const int a = r[R_A];
      f[F_C] = a & 1;
      r[R_A] = (a >> 1) | ((a & 1) << 7);
      return 1;
    }
    case Op::Ral: {                    // RAL
      const int a = r[R_A];
      const int carry = f[F_C];
      f[F_C] = (a >> 7) & 1;
      r[R_A] = ((a << 1) | carry) & 0xFF;
      return 1;
    }
    case Op::Rar: {                    // RAR
      const int a = r[R_A];
      const int carry = f[F_C];
      f[F_C] = a & 1;
      r[R_A] = (a >> 1) | (carry << 7);
      return 1;
    }
    case Op::Stax:                     // STAX B, D
      m.write(r[field & 2] * 256 + r[(field & 2) + 1], r[R_A]);
      return 1;
    case Op::Ldax:                     // LDAX B, D
      r[R_A] = m.read(r[field & 2] * 256 + r[(field & 2) + 1]);
      return 1;
    case Op::Xthl: {                   // XTHL
      const int low = m.read(sp);
      m.write(sp, r[R_L]);
      r[R_L] = low;
      const int up = (sp + 1) & 0xFFFF;
      const int high = m.read(up);
      m.write(up, r[R_H]);
      r[R_H] = high;
      return 1;
    }
    case Op::Daa: {                    // DAA
      int a = r[R_A];
      const int lo = a & 0x0F;
      bool low_adjusted = false;
      if (f[F_AC] == 1 || lo > 9) {
        a += 6;
        low_adjusted = true;
      }
      a &= 0xFF;
      if (f[F_C] == 1 || (a >> 4) > 9) a += 0x60;
      if (a > 0xFF) f[F_C] = 1;
      a &= 0xFF;
      r[R_A] = a;
      f[F_Z] = a == 0;
      f[F_M] = (a >> 7) & 1;
      f[F_P] = prisw_even_parity(a);
      f[F_AC] = low_adjusted && lo + 6 > 0x0F;
      return 1;
    }
    case Op::Stc:                      // STC
      f[F_C] = 1;
      return 1;
    case Op::Cmc:                      // CMC
      f[F_C] = 1 - f[F_C];
      return 1;
    case Op::Cma:                      // CMA
      r[R_A] ^= 0xFF;
      return 1;
    case Op::Dcr: {                    // DCR r, DCR M
      const int carry = f[F_C];
      if (field == R_M) {
        const int address = r[R_H] * 256 + r[R_L];
        m.write(address, prisw(m.read(address), 1, 0, 1, f));
      } else {
        r[field] = prisw(r[field], 1, 0, 1, f);
      }
      f[F_C] = carry;
      return 1;
    }
    case Op::Inx:                      // INX B, D, H, SP
    case Op::Dcx: {                    // DCX B, D, H, SP
      const int delta = op == Op::Inx ? 1 : -1;
      const int p = field & 6;
      if (p == 6) {
        sp = (sp + delta) & 0xFFFF;
      } else {
        const int v = (r[p] * 256 + r[p + 1] + delta) & 0xFFFF;
        r[p] = v >> 8;
        r[p + 1] = v & 0xFF;
      }
      return 1;
    }
    case Op::Ret: {                    // RET, and a taken conditional return
      const int low = m.read(sp);
      sp = (sp + 1) & 0xFFFF;
      const int high = m.read(sp);
      sp = (sp + 1) & 0xFFFF;
      return m.transfer(high * 256 + low, t);
    }
    case Op::Rst: {                    // RST 0..7
      const int back = m.return_address(1);
      sp = (sp - 1) & 0xFFFF;
      m.write(sp, back >> 8);
      sp = (sp - 1) & 0xFFFF;
      m.write(sp, back & 0xFF);
      return m.transfer(com & 0x38, t);
    }
    case Op::Jmp: {                    // JMP, and a taken conditional jump or call
      const int low = m.fetch();
      const int high = m.fetch();
      return m.transfer(high * 256 + low, t);
    }
    default:
      t = 0;
      return 2;
  }
}

}  // namespace second_group
