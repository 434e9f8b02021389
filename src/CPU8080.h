// The 8080 itself: its state (the flags as five ints in Cpu, or as the PSW
// byte in PackedCpu), each instruction's length, cycles, group and flags,
// and the one implementation of every instruction, on either state, which the
// simulator's step, the automatic run's fast path and the CP/M runner all
// execute. Memory, ports and transfers of control go through the bus the
// caller passes; the event returned says what became of the instruction.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

// Flag indexes in `pris`.
enum : int { F_Z = 0, F_M = 1, F_C = 2, F_AC = 3, F_P = 4 };
// Register indexes in `ron` (the 8080's register field; 6 is M).
enum : int { R_B = 0, R_C = 1, R_D = 2, R_E = 3, R_H = 4, R_L = 5, R_M = 6, R_A = 7 };

// Forced inline where the compiler optimises, so that the fast path's
// instantiation for one opcode keeps only that opcode's code; an unoptimised
// build calls instead (inlining every case there only bloats it).
#if defined(__OPTIMIZE__)
#define I8080_INLINE [[gnu::always_inline]] inline
#else
#define I8080_INLINE inline
#endif

// ---- clock cycles -------------------------------------------------------------
// Every opcode's clock cycles as the 8080 data sheet gives them (one cycle
// counts one microsecond of T). A conditional call or return counts here as
// taken; `cycles` gives the figure of the path not taken. HLT adds nothing
// (the run stops there), nor does a code no group executes.
inline constexpr std::array<uint8_t, 256> kCycles = {
    //  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
        4, 10,  7,  5,  5,  5,  7,  4,  0, 10,  7,  5,  5,  5,  7,  4,  // 0x
        0, 10,  7,  5,  5,  5,  7,  4,  0, 10,  7,  5,  5,  5,  7,  4,  // 1x
        0, 10, 16,  5,  5,  5,  7,  4,  0, 10, 16,  5,  5,  5,  7,  4,  // 2x
        0, 10, 13,  5, 10, 10, 10,  4,  0, 10, 13,  5,  5,  5,  7,  4,  // 3x
        5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,  // 4x
        5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,  // 5x
        5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,  // 6x
        7,  7,  7,  7,  7,  7,  0,  7,  5,  5,  5,  5,  5,  5,  7,  5,  // 7x
        4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8x
        4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9x
        4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Ax
        4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Bx
       11, 10, 10, 10, 17, 11,  7, 11, 11, 10, 10,  0, 17, 17,  7, 11,  // Cx
       11, 10, 10, 10, 17, 11,  7, 11, 11,  0, 10, 10, 17,  0,  7, 11,  // Dx
       11, 10, 10, 18, 17, 11,  7, 11, 11,  5, 10,  4, 17,  0,  7, 11,  // Ex
       11, 10, 10,  4, 17, 11,  7, 11, 11,  5, 10,  4, 17,  0,  7, 11,  // Fx
};
static_assert(kCycles[0xE3] == 18 && kCycles[0xE9] == 5 && kCycles[0x76] == 0 && kCycles[0xCD] == 17);

// The cycles of com on the path taken or not taken (only a conditional call
// or return differs).
constexpr int cycles(int com, bool taken = true) {
  com &= 0xFF;
  if (!taken && (com & 0xC7) == 0xC4) return 11;  // C<condition>
  if (!taken && (com & 0xC7) == 0xC0) return 5;   // R<condition>
  return kCycles[com];
}
static_assert(cycles(0xC4, false) == 11 && cycles(0xC0, false) == 5 && cycles(0xC2, false) == 10);

// ---- the flags ---------------------------------------------------------------------
constexpr bool prisw_even_parity(int v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return (v & 1) == 0;
}
static_assert(prisw_even_parity(0) && !prisw_even_parity(1) && prisw_even_parity(0xF5) && !prisw_even_parity(0x80));

inline constexpr std::array<uint8_t, 256> kEvenParity = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = prisw_even_parity(v);
  return t;
}();

namespace i8080 {

// The flags byte PUSH PSW pushes: S Z 0 AC 0 P 1 C from bit 7 down.
enum : int { kPswS = 0x80, kPswZ = 0x40, kPswAC = 0x10, kPswP = 0x04, kPswOne = 0x02, kPswC = 0x01 };
inline constexpr int kPswFlags = kPswS | kPswZ | kPswAC | kPswP | kPswC;
// A flag's bit in that byte, by its index in `pris`.
inline constexpr int kPswBit[5] = {kPswZ, kPswS, kPswC, kPswAC, kPswP};

// S, Z and P of a result byte as they stand in the flags byte, with its
// bit 1, which is always set.
inline constexpr std::array<uint8_t, 256> kSzp = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    t[v] = static_cast<uint8_t>((v & kPswS) | (v == 0 ? kPswZ : 0) | (kEvenParity[v] ? kPswP : 0) | kPswOne);
  return t;
}();

// The same with C from bit 8 of a 9-bit result.
inline constexpr std::array<uint8_t, 512> kSzpc = [] {
  std::array<uint8_t, 512> t{};
  for (int v = 0; v < 512; ++v) t[v] = static_cast<uint8_t>(kSzp[v & 0xFF] | (v >> 8));
  return t;
}();

// S Z P and AC of INR and DCR by their result byte: AC is the carry into
// bit 4 of INR, set when the low digit wrapped to 0; for DCR it is set but
// when the low digit wrapped to F.
inline constexpr std::array<uint8_t, 256> kSzpInr = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(kSzp[v] | ((v & 0x0F) == 0 ? kPswAC : 0));
  return t;
}();
inline constexpr std::array<uint8_t, 256> kSzpDcr = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(kSzp[v] | ((v & 0x0F) != 0x0F ? kPswAC : 0));
  return t;
}();

// The two ways the flags are kept, behind the same few accessors so that
// each instruction has one implementation (SplitFlags here, PackedCpu's own
// below). An ALU result r is the whole int:
// S Z P come from its low byte, C from its bit 8; AC from bit 4 of ac.
//
// SplitFlags: the five ints of `pris`, 0 or 1 each.
struct SplitFlags {
  int* f;
  int get(int k) const { return f[k]; }
  void set(int k, int v) const { f[k] = v; }
  void set_result(int r, int ac) const {
    f[F_C] = (r >> 8) & 1;
    set_result_but_carry(r, ac);
  }
  void set_result_but_carry(int r, int ac) const {
    r &= 0xFF;
    f[F_Z] = r == 0;
    f[F_M] = r >> 7;
    f[F_P] = kEvenParity[r];
    f[F_AC] = (ac >> 4) & 1;
  }
  // INR (delta 1) or DCR (delta -1) with result r: all but C.
  void set_step_result(int r, int delta) const {
    const int v = r - delta;
    set_result_but_carry(r, delta > 0 ? v ^ r : ~(v ^ r));
  }
  int psw_byte() const { return f[F_M] * 128 + f[F_Z] * 64 + f[F_AC] * 16 + f[F_P] * 4 + 2 + f[F_C]; }
  void set_psw_byte(int v) const {
    f[F_M] = (v >> 7) & 1;
    f[F_Z] = (v >> 6) & 1;
    f[F_AC] = (v >> 4) & 1;
    f[F_P] = (v >> 2) & 1;
    f[F_C] = v & 1;
  }
};

}  // namespace i8080

// 8-bit result of operation k (0 add, 1 subtract, 2 compare, 3 and, 4 xor,
// 5 or) with its flags; c = 1 lets the carry take part in add and subtract.
// AC follows the 8080: the carry out of bit 3 of the addition, and of
// A + NOT operand + NOT borrow for a subtraction; bit 3 of the OR of the two
// operands for AND; 0 for XOR and OR.
template <class F>
I8080_INLINE int prisw(int txm, int a2, int c, int k, F&& flags) {
  const int carry_in = c == 1 ? flags.get(F_C) : 0;
  int r, ac;
  // Bit 4 of operand ^ operand ^ sum is the carry (or borrow) into bit 4;
  // the logical operations leave bit 8 clear, so C is 0.
  switch (k) {
    case 0: r = txm + a2 + carry_in; ac = txm ^ a2 ^ r; break;
    case 1: r = txm - a2 - carry_in; ac = ~(txm ^ a2 ^ r); break;
    case 2: r = txm - a2; ac = ~(txm ^ a2 ^ r); break;
    case 3: r = (txm & a2) & 0xFF; ac = (txm | a2) << 1; break;
    case 4: r = (txm ^ a2) & 0xFF; ac = 0; break;
    default: r = (txm | a2) & 0xFF; ac = 0; break;
  }
  flags.set_result(r, ac);
  return r & 0xFF;
}
// The flags as five ints (Z M C AC P).
I8080_INLINE int prisw(int txm, int a2, int c, int k, int* pris) {
  return prisw(txm, a2, c, k, i8080::SplitFlags{pris});
}

namespace i8080 {

// The machine state the instructions change.
struct Cpu {
  std::array<int, 8> ron{};   // registers by register code: B C D E H L - A
  std::array<int, 6> pris{};  // flags, 0 or 1: Z M C AC P, element 5 spare
  int SP = 0;                 // stack pointer, 16 bits
  int inta = 1;               // 1 = interrupts disabled, 0 = enabled
  uint64_t cycles = 0;        // elapsed time in clock cycles
};

// The same state with the flags in one int, the byte PUSH PSW pushes: the
// executor's faster form.
// It is its own flags accessor, so that no pointer into it is kept and the
// fast loop can hold the whole state in machine registers.
struct PackedCpu {
  std::array<int, 8> ron{};
  int psw = kPswOne;  // bits 1, 3 and 5 as PUSH PSW has them
  int SP = 0;
  int inta = 1;
  uint64_t cycles = 0;

  int get(int k) const { return (psw & kPswBit[k]) != 0; }
  void set(int k, int v) { psw = (psw & ~kPswBit[k]) | (v * kPswBit[k]); }
  void set_result(int r, int ac) { psw = kSzpc[r & 0x1FF] | (ac & kPswAC); }
  void set_step_result(int r, int delta) { psw = (delta > 0 ? kSzpInr : kSzpDcr)[r & 0xFF] | (psw & kPswC); }
  int psw_byte() const { return psw; }
  void set_psw_byte(int v) { psw = (v & kPswFlags) | kPswOne; }
};

inline SplitFlags flags_in(Cpu& cpu) { return {cpu.pris.data()}; }
inline PackedCpu& flags_in(PackedCpu& cpu) { return cpu; }

inline PackedCpu packed(const Cpu& cpu) {
  PackedCpu p;
  p.ron = cpu.ron;
  p.psw = SplitFlags{const_cast<int*>(cpu.pris.data())}.psw_byte();  // only read
  p.SP = cpu.SP;
  p.inta = cpu.inta;
  p.cycles = cpu.cycles;
  return p;
}
// The spare element of `pris` is kept.
inline void unpack(const PackedCpu& p, Cpu& cpu) {
  cpu.ron = p.ron;
  flags_in(cpu).set_psw_byte(p.psw);
  cpu.SP = p.SP;
  cpu.inta = p.inta;
  cpu.cycles = p.cycles;
}

// ---- the instruction set ------------------------------------------------------------
// The first group in the order the simulator tries it, then the second
// group (`work1`), then the codes left over.
enum class Kind : uint8_t {
  Mov, Mvi, Alu, Inr, AluImm, Sta, Lda, Shld, Lhld, Push, Out, In, Dad, Nop,
  Pop, PopPsw, Lxi, LxiSp, Xchg, Rlc, Rrc, Ral, Rar, Stax, Ldax, Xthl, Daa, Stc, Cmc, Cma,
  Dcr, Inx, Dcx, Jcc, Ccc, Call, Rcc, Ret, Rst, Jmp,
  Pchl, Sphl, Di, Ei, Hlt, None,
};
constexpr bool first_group(Kind k) { return k <= Kind::Nop; }
constexpr bool second_group(Kind k) { return k >= Kind::Pop && k <= Kind::Jmp; }
constexpr bool transfers(Kind k) { return k >= Kind::Jcc && k <= Kind::Jmp; }

// The flags an instruction sets.
enum class Flags : uint8_t {
  None,
  All,     // Z M C AC P
  NotC,    // Z M AC P (INR, DCR)
  C,       // the carry alone (rotations, DAD, STC, CMC)
  Popped,  // all of them from the stack (POP PSW)
};

struct Instruction {
  Kind kind;
  uint8_t length;  // bytes
  uint8_t cycles;  // the data sheet's, taken
  Flags flags;
};

constexpr Kind classify(int com) {
  if ((com & 0xC0) == 0x40 && com != 0x76) return Kind::Mov;
  if ((com & 0xC7) == 0x06) return Kind::Mvi;
  if ((com & 0xC0) == 0x80) return Kind::Alu;
  if ((com & 0xC7) == 0x04) return Kind::Inr;
  if ((com & 0xC7) == 0xC6) return Kind::AluImm;
  if (com == 0x32) return Kind::Sta;
  if (com == 0x3A) return Kind::Lda;
  if (com == 0x22) return Kind::Shld;
  if (com == 0x2A) return Kind::Lhld;
  if ((com & 0xCF) == 0xC5) return Kind::Push;
  if (com == 0xD3) return Kind::Out;
  if (com == 0xDB) return Kind::In;
  if ((com & 0xCF) == 0x09) return Kind::Dad;
  if (com == 0x00) return Kind::Nop;
  if (com == 0xC1 || com == 0xD1 || com == 0xE1) return Kind::Pop;
  if (com == 0xF1) return Kind::PopPsw;
  if (com == 0x01 || com == 0x11 || com == 0x21) return Kind::Lxi;
  if (com == 0x31) return Kind::LxiSp;
  if (com == 0xEB) return Kind::Xchg;
  if (com == 0x07) return Kind::Rlc;
  if (com == 0x0F) return Kind::Rrc;
  if (com == 0x17) return Kind::Ral;
  if (com == 0x1F) return Kind::Rar;
  if ((com & 0xC7) == 0x02 && ((com >> 3) & 7) <= 3) return (com & 0x08) ? Kind::Ldax : Kind::Stax;
  if (com == 0xE3) return Kind::Xthl;
  if (com == 0x27) return Kind::Daa;
  if (com == 0x37) return Kind::Stc;
  if (com == 0x3F) return Kind::Cmc;
  if (com == 0x2F) return Kind::Cma;
  if ((com & 0xC7) == 0x05) return Kind::Dcr;
  if ((com & 0xC3) == 0x03) return ((com >> 3) & 1) ? Kind::Dcx : Kind::Inx;
  if ((com & 0xC7) == 0xC2) return Kind::Jcc;
  if ((com & 0xC7) == 0xC4) return Kind::Ccc;
  if (com == 0xCD) return Kind::Call;
  if ((com & 0xC7) == 0xC0) return Kind::Rcc;
  if (com == 0xC9) return Kind::Ret;
  if ((com & 0xC7) == 0xC7) return Kind::Rst;
  if (com == 0xC3) return Kind::Jmp;
  if (com == 0xE9) return Kind::Pchl;
  if (com == 0xF9) return Kind::Sphl;
  if (com == 0xF3) return Kind::Di;
  if (com == 0xFB) return Kind::Ei;
  if (com == 0x76) return Kind::Hlt;
  return Kind::None;
}

constexpr int length_of(Kind k) {
  switch (k) {
    case Kind::Mvi: case Kind::AluImm: case Kind::Out: case Kind::In: return 2;
    case Kind::Sta: case Kind::Lda: case Kind::Shld: case Kind::Lhld: case Kind::Lxi: case Kind::LxiSp:
    case Kind::Jcc: case Kind::Ccc: case Kind::Call: case Kind::Jmp: return 3;
    default: return 1;
  }
}

constexpr Flags flags_of(Kind k) {
  switch (k) {
    case Kind::Alu: case Kind::AluImm: case Kind::Daa: return Flags::All;
    case Kind::Inr: case Kind::Dcr: return Flags::NotC;
    case Kind::Dad: case Kind::Rlc: case Kind::Rrc: case Kind::Ral: case Kind::Rar: case Kind::Stc: case Kind::Cmc:
      return Flags::C;
    case Kind::PopPsw: return Flags::Popped;
    default: return Flags::None;
  }
}

inline constexpr std::array<Instruction, 256> kInstructions = [] {
  std::array<Instruction, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const Kind k = classify(c);
    t[c] = {k, static_cast<uint8_t>(length_of(k)), kCycles[c], flags_of(k)};
  }
  return t;
}();
static_assert(kInstructions[0xC6].kind == Kind::AluImm && kInstructions[0x33].kind == Kind::Inx);
static_assert(kInstructions[0x3B].kind == Kind::Dcx && kInstructions[0x35].kind == Kind::Dcr);
static_assert(kInstructions[0xCC].length == 3 && kInstructions[0x3E].length == 2 && kInstructions[0xC9].length == 1);

// ---- the bus ----------------------------------------------------------------------
// What step asks of its bus:
//   int bait1()                    the instruction's next byte (its operand)
//   int bait2()                    optional: its next two, low first, as one word
//   int osyo(int address)          memory read; void osyi(int address, int value) memory write
//   int return_address(int k)      the address k bytes past the instruction's first
//   bool transfer(int address)     control goes to address; false when no program is there
//   int in(int port)               the byte read, -1 for none (A is kept);
//   void out(int port, int value)  a bus without them hands IN and OUT back
// A bus whose kHandsBack is true may refuse an instruction before it fetches
// or changes anything (the fast path):
//   bool keeps(int address, int n)  the n bytes from address can be read and written
//   bool keeps_jump(int address)    control may go there
//   int operand()                   the instruction's two operand bytes, not fetched
//   int peek(int address)           a byte of memory, not read
// and may offer the stack's two bytes at once, where keeps has passed:
//   int push(int sp, int high, int low)  writes them below sp; the new sp
//   int pop(int sp)                 the word at sp, read; int stack_word(int sp), not read
// and where JMP, CALL and their conditional forms go, decoded:
//   bool keeps_operand_jump()       keeps_jump(operand())
//   bool transfer_to_operand()      transfer(the operand), past the operand
struct NeverHandsBack {
  static constexpr bool kHandsBack = false;
};

enum class Event : uint8_t {
  Ok,        // executed; the bus is on the instruction's last byte
  Jumped,    // executed; control went to a line of the program
  Outside,   // executed; control went to an address the bus has no program at
  HandBack,  // not executed, nothing changed: the bus could not do it
  Halt,      // HLT: nothing done, no time
  Unknown,   // a code no group executes: nothing done, no time
};

// Condition field cc of the conditional transfers: NZ Z NC C PO PE P M.
template <class F>
I8080_INLINE bool condition_holds(int cc, const F& flags) {
  static constexpr int kFlag[4] = {F_Z, F_C, F_P, F_M};
  return flags.get(kFlag[cc >> 1]) == (cc & 1);
}

// DAA: the low digit corrected first; its carry stays in A when the high
// digit is tested, as on the 8080. C, once set, stays set.
template <class F>
I8080_INLINE void daa(int* r, F&& flags) {
  int a = r[R_A];
  const int lo = a & 0x0F;
  const bool low = flags.get(F_AC) == 1 || lo > 9;
  if (low) a += 6;
  const int carry = flags.get(F_C);
  if (carry == 1 || (a >> 4) > 9) a += 0x60;
  r[R_A] = a & 0xFF;
  flags.set_result(a | carry << 8, low && lo + 6 > 0x0F ? kPswAC : 0);
}

// INR (delta 1) and DCR (delta -1) of the byte v: the flags but C.
template <class F>
I8080_INLINE int step_by_one(int v, int delta, F&& flags) {
  const int r = v + delta;
  flags.set_step_result(r, delta);
  return r & 0xFF;
}

// A state type whose kUnclocked is true leaves the cycles to its caller
// (the fast loop counts a block's at once).
template <class C>
concept Unclocked = C::kUnclocked;
template <class C>
I8080_INLINE void add_cycles(C& cpu, int t) {
  if constexpr (!Unclocked<C>) cpu.cycles += t;
}

namespace detail {
// The instruction's two operand bytes as a word, low byte first.
template <class Bus>
I8080_INLINE int bait2(Bus& bus) {
  if constexpr (requires { bus.bait2(); }) {
    return bus.bait2();
  } else {
    const int low = bus.bait1();
    return bus.bait1() * 256 + low;
  }
}
template <class S, class Bus>
I8080_INLINE void push(S& cpu, Bus& bus, int high, int low) {
  if constexpr (requires { bus.push(0, 0, 0); }) {
    cpu.SP = bus.push(cpu.SP, high, low);
  } else {
    cpu.SP = (cpu.SP - 1) & 0xFFFF;
    bus.osyi(cpu.SP, high);
    cpu.SP = (cpu.SP - 1) & 0xFFFF;
    bus.osyi(cpu.SP, low);
  }
}
template <class S, class Bus>
I8080_INLINE void push(S& cpu, Bus& bus, int word) {
  push(cpu, bus, (word >> 8) & 0xFF, word & 0xFF);
}
template <class S, class Bus>
I8080_INLINE int pop(S& cpu, Bus& bus) {
  if constexpr (requires { bus.pop(0); }) {
    const int v = bus.pop(cpu.SP);
    cpu.SP = (cpu.SP + 2) & 0xFFFF;
    return v;
  } else {
    const int low = bus.osyo(cpu.SP);
    cpu.SP = (cpu.SP + 1) & 0xFFFF;
    const int high = bus.osyo(cpu.SP);
    cpu.SP = (cpu.SP + 1) & 0xFFFF;
    return high * 256 + low;
  }
}
template <class Bus>
I8080_INLINE int stack_word(const Bus& bus, int sp) {
  if constexpr (requires { bus.stack_word(0); }) return bus.stack_word(sp);
  else return bus.peek(sp) | bus.peek(sp + 1) << 8;
}
template <class S, class Bus>
I8080_INLINE Event go(S& cpu, Bus& bus, int address, int t) {
  const bool inside = bus.transfer(address & 0xFFFF);  // a lookup's message shows T without this transfer
  add_cycles(cpu, t);
  return inside ? Event::Jumped : Event::Outside;
}
template <class Bus>
I8080_INLINE bool keeps_operand_jump(const Bus& bus) {
  if constexpr (requires { bus.keeps_operand_jump(); }) return bus.keeps_operand_jump();
  else return bus.keeps_jump(bus.operand());
}
template <class S, class Bus>
I8080_INLINE Event go_to_operand(S& cpu, Bus& bus, int t) {
  if constexpr (requires { bus.transfer_to_operand(); }) {
    const bool inside = bus.transfer_to_operand();
    add_cycles(cpu, t);
    return inside ? Event::Jumped : Event::Outside;
  } else {
    return go(cpu, bus, bait2(bus), t);
  }
}
inline int hl(const int* r) { return r[R_H] * 256 + r[R_L]; }
}  // namespace detail

// The second group: POP, LXI, XCHG, the rotations, STAX/LDAX, XTHL, DAA,
// STC, CMC, CMA, DCR, INX/DCX and every transfer of control; then PCHL,
// SPHL, DI, EI, HLT and the codes of no group.
template <class S, class Bus>
I8080_INLINE Event work1(S& cpu, Bus& bus, int com) {
  using namespace detail;
  int* r = cpu.ron.data();
  auto&& f = flags_in(cpu);
  int& sp = cpu.SP;
  const int field = (com >> 3) & 7;
  Kind kind = kInstructions[com].kind;
  int t = kInstructions[com].cycles;

  // The conditional forms: not taken, over the operand; taken, the
  // unconditional form with the cycles of the taken path.
  if (kind == Kind::Jcc || kind == Kind::Ccc || kind == Kind::Rcc) {
    if (!condition_holds(field, f)) {
      if (kind != Kind::Rcc) {
        bus.bait1();
        bus.bait1();
      }
      add_cycles(cpu, cycles(com, false));
      return Event::Ok;
    }
    kind = kind == Kind::Jcc ? Kind::Jmp : kind == Kind::Ccc ? Kind::Call : Kind::Ret;
  }

  switch (kind) {
    case Kind::Pop: {                  // POP B, D, H
      if constexpr (Bus::kHandsBack) if (!bus.keeps(sp, 2)) return Event::HandBack;
      const int v = pop(cpu, bus);
      r[field & 6] = v >> 8;
      r[(field & 6) + 1] = v & 0xFF;
      break;
    }
    case Kind::PopPsw: {               // POP PSW
      if constexpr (Bus::kHandsBack) if (!bus.keeps(sp, 2)) return Event::HandBack;
      const int v = pop(cpu, bus);
      f.set_psw_byte(v & 0xFF);
      r[R_A] = v >> 8;
      break;
    }
    case Kind::Lxi:                    // LXI B, D, H
      {
        const int v = bait2(bus);
        r[(field & 6) + 1] = v & 0xFF;
        r[field & 6] = v >> 8;
      }
      break;
    case Kind::LxiSp: {                // LXI SP
      sp = bait2(bus);
      break;
    }
    case Kind::Xchg:                   // XCHG
      std::swap(r[R_H], r[R_D]);
      std::swap(r[R_L], r[R_E]);
      break;
    case Kind::Rlc: {                  // RLC
      const int a = r[R_A];
      f.set(F_C, a >> 7);
      r[R_A] = ((a << 1) | (a >> 7)) & 0xFF;
      break;
    }
    case Kind::Rrc: {                  // RRC
      const int a = r[R_A];
      f.set(F_C, a & 1);
      r[R_A] = (a >> 1) | ((a & 1) << 7);
      break;
    }
    case Kind::Ral: {                  // RAL
      const int a = r[R_A];
      const int carry = f.get(F_C);
      f.set(F_C, (a >> 7) & 1);
      r[R_A] = ((a << 1) | carry) & 0xFF;
      break;
    }
    case Kind::Rar: {                  // RAR
      const int a = r[R_A];
      const int carry = f.get(F_C);
      f.set(F_C, a & 1);
      r[R_A] = (a >> 1) | (carry << 7);
      break;
    }
    case Kind::Stax:                   // STAX B, D
    case Kind::Ldax: {                 // LDAX B, D
      const int address = r[field & 2] * 256 + r[(field & 2) + 1];
      if constexpr (Bus::kHandsBack) if (!bus.keeps(address, 1)) return Event::HandBack;
      if (kind == Kind::Stax) bus.osyi(address, r[R_A]);
      else r[R_A] = bus.osyo(address);
      break;
    }
    case Kind::Xthl: {                 // XTHL
      if constexpr (Bus::kHandsBack) if (!bus.keeps(sp, 2)) return Event::HandBack;
      const int low = bus.osyo(sp);
      bus.osyi(sp, r[R_L]);
      r[R_L] = low;
      const int up = (sp + 1) & 0xFFFF;
      const int high = bus.osyo(up);
      bus.osyi(up, r[R_H]);
      r[R_H] = high;
      break;
    }
    case Kind::Daa:                    // DAA
      daa(r, f);
      break;
    case Kind::Stc:                    // STC
      f.set(F_C, 1);
      break;
    case Kind::Cmc:                    // CMC
      f.set(F_C, 1 - f.get(F_C));
      break;
    case Kind::Cma:                    // CMA
      r[R_A] ^= 0xFF;
      break;
    case Kind::Dcr: {                  // DCR r, DCR M
      if (field == R_M) {
        const int address = hl(r);
        if constexpr (Bus::kHandsBack) if (!bus.keeps(address, 1)) return Event::HandBack;
        bus.osyi(address, step_by_one(bus.osyo(address), -1, f));
      } else {
        r[field] = step_by_one(r[field], -1, f);
      }
      break;
    }
    case Kind::Inx:                    // INX B, D, H, SP
    case Kind::Dcx: {                  // DCX B, D, H, SP
      const int delta = kind == Kind::Inx ? 1 : -1;
      const int p = field & 6;
      if (p == 6) {
        sp = (sp + delta) & 0xFFFF;
      } else {
        const int v = (r[p] * 256 + r[p + 1] + delta) & 0xFFFF;
        r[p] = v >> 8;
        r[p + 1] = v & 0xFF;
      }
      break;
    }
    case Kind::Call: {                 // CALL, and a taken conditional call
      if constexpr (Bus::kHandsBack)
        if (!bus.keeps(sp - 2, 2) || !keeps_operand_jump(bus)) return Event::HandBack;
      push(cpu, bus, bus.return_address(3));
      return go_to_operand(cpu, bus, t);
    }
    case Kind::Jmp: {                  // JMP, and a taken conditional jump
      if constexpr (Bus::kHandsBack) if (!keeps_operand_jump(bus)) return Event::HandBack;
      return go_to_operand(cpu, bus, t);
    }
    case Kind::Ret: {                  // RET, and a taken conditional return
      if constexpr (Bus::kHandsBack)
        if (!bus.keeps(sp, 2) || !bus.keeps_jump(stack_word(bus, sp))) return Event::HandBack;
      const int target = pop(cpu, bus);
      return go(cpu, bus, target, t);
    }
    case Kind::Rst:                    // RST 0..7
      if constexpr (Bus::kHandsBack)
        if (!bus.keeps(sp - 2, 2) || !bus.keeps_jump(com & 0x38)) return Event::HandBack;
      push(cpu, bus, bus.return_address(1));
      return go(cpu, bus, com & 0x38, t);
    case Kind::Pchl:                   // PCHL
      if constexpr (Bus::kHandsBack) if (!bus.keeps_jump(hl(r))) return Event::HandBack;
      return go(cpu, bus, hl(r), t);
    case Kind::Sphl:                   // SPHL
      sp = hl(r);
      break;
    case Kind::Di:                     // DI
      cpu.inta = 1;
      break;
    case Kind::Ei:                     // EI
      cpu.inta = 0;
      break;
    case Kind::Hlt:                    // HLT: the 8080 waits; the run stops here
      return Event::Halt;
    default:
      return Event::Unknown;
  }
  add_cycles(cpu, t);
  return Event::Ok;
}

// Operation field of the arithmetic and logic codes: prisw's k and c.
inline constexpr int kAluOp[8] = {0, 0, 1, 1, 3, 4, 5, 2};
inline constexpr int kAluCarry[8] = {0, 1, 0, 1, 0, 0, 0, 0};

// One instruction, com, from the bus's current position: the first group
// here, every other code in work1.
template <class S, class Bus>
I8080_INLINE Event step(S& cpu, Bus& bus, int com) {
  using namespace detail;
  int* r = cpu.ron.data();
  auto&& f = flags_in(cpu);
  const int d = (com >> 3) & 7;
  const int s = com & 7;
  switch (kInstructions[com].kind) {
    case Kind::Mov: {                  // MOV d,s
      if constexpr (Bus::kHandsBack)
        if ((s == R_M || d == R_M) && !bus.keeps(hl(r), 1)) return Event::HandBack;
      const int v = s == R_M ? bus.osyo(hl(r)) : r[s];
      if (d == R_M) bus.osyi(hl(r), v);
      else r[d] = v;
      break;
    }
    case Kind::Mvi: {                  // MVI d,byte
      if constexpr (Bus::kHandsBack) if (d == R_M && !bus.keeps(hl(r), 1)) return Event::HandBack;
      const int v = bus.bait1();
      if (d == R_M) bus.osyi(hl(r), v);
      else r[d] = v;
      break;
    }
    case Kind::Alu:                    // ADD ADC SUB SBB ANA XRA ORA CMP
    case Kind::AluImm: {               // ADI ACI SUI SBI ANI XRI ORI CPI
      int v;
      if (kInstructions[com].kind == Kind::AluImm) {
        v = bus.bait1();
      } else if (s == R_M) {
        if constexpr (Bus::kHandsBack) if (!bus.keeps(hl(r), 1)) return Event::HandBack;
        v = bus.osyo(hl(r));
      } else {
        v = r[s];
      }
      const int res = prisw(r[R_A], v, kAluCarry[d], kAluOp[d], f);
      if (kAluOp[d] != 2) r[R_A] = res;
      break;
    }
    case Kind::Inr: {                  // INR d
      if (d == R_M) {
        const int a = hl(r);
        if constexpr (Bus::kHandsBack) if (!bus.keeps(a, 1)) return Event::HandBack;
        bus.osyi(a, step_by_one(bus.osyo(a), 1, f));
      } else {
        r[d] = step_by_one(r[d], 1, f);
      }
      break;
    }
    case Kind::Sta: case Kind::Lda: case Kind::Shld: case Kind::Lhld: {
      const bool pair = com == 0x22 || com == 0x2A;
      if constexpr (Bus::kHandsBack) if (!bus.keeps(bus.operand(), pair ? 2 : 1)) return Event::HandBack;
      const int a = bait2(bus);
      switch (com) {
        case 0x32: bus.osyi(a, r[R_A]); break;                                // STA
        case 0x3A: r[R_A] = bus.osyo(a); break;                               // LDA
        case 0x22: bus.osyi(a, r[R_L]); bus.osyi(a + 1, r[R_H]); break;       // SHLD
        default: r[R_L] = bus.osyo(a); r[R_H] = bus.osyo(a + 1); break;      // LHLD
      }
      break;
    }
    case Kind::Push: {                 // PUSH B, D, H, PSW
      if constexpr (Bus::kHandsBack) if (!bus.keeps(cpu.SP - 2, 2)) return Event::HandBack;
      const int high = d & 6;
      const int hi = high == 6 ? r[R_A] : r[high];
      const int lo = high == 6 ? f.psw_byte() : r[high + 1];
      push(cpu, bus, hi, lo);
      break;
    }
    case Kind::Out:                    // OUT port
      if constexpr (requires { bus.out(0, 0); }) {
        bus.out(bus.bait1(), r[R_A]);
        break;
      } else {
        return Event::HandBack;
      }
    case Kind::In:                     // IN port
      if constexpr (requires { bus.in(0); }) {
        const int v = bus.in(bus.bait1());
        if (v >= 0) r[R_A] = v & 0xFF;
        break;
      } else {
        return Event::HandBack;
      }
    case Kind::Dad: {                  // DAD B, D, H, SP
      const int high = d & 6;
      const int add = high == 6 ? cpu.SP & 0xFFFF : r[high] * 256 + r[high + 1];
      const int sum = hl(r) + add;
      f.set(F_C, (sum >> 16) & 1);
      r[R_H] = (sum >> 8) & 0xFF;
      r[R_L] = sum & 0xFF;
      break;
    }
    case Kind::Nop:                    // NOP
      break;
    default:
      return work1(cpu, bus, com);
  }
  add_cycles(cpu, kInstructions[com].cycles);
  return Event::Ok;
}

}  // namespace i8080
