// The simulator: run loop, machine state, first execution group, register,
// RAM and port panels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "TEST.h"

// ---- machine state ------------------------------------------------------------
constexpr int kRamCells = 8192;  // the longest RAM range a run accepts
constexpr int kPortSlots = 40;   // a port table: count, then 19 (address, value) pairs
constexpr int kMaxPorts = 19;

// Flag indexes in `pris`.
enum : int { F_Z = 0, F_M = 1, F_C = 2, F_AC = 3, F_P = 4 };
// Register indexes in `ron` (the 8080's register field; 6 is M).
enum : int { R_B = 0, R_C = 1, R_D = 2, R_E = 3, R_H = 4, R_L = 5, R_M = 6, R_A = 7 };

struct Machine {
  std::array<int, kRamCells> ozy{};  // RAM: cell k holds the byte at minozy + k
  uint16_t minozy = 0;               // first RAM address
  uint16_t maxozy = 0;               // last RAM address, included
  std::array<int, 8> ron{};          // registers by register code: B C D E H L - A
  std::array<int, 6> pris{};         // flags, 0 or 1: Z M C AC P, element 5 spare
  int SP = 0;                        // stack pointer, 16 bits
  int inta = 1;                      // 1 = interrupts disabled, 0 = enabled
  std::array<int, kPortSlots> out_port{};  // [0] ports in use; [2k+1] address, [2k+2] value
  std::array<int, kPortSlots> in_port{};
  std::array<int, 4> stop{-1, -1, -1, -1};  // stop addresses; -1 = none
  uint64_t cycles = 0;               // elapsed time T in clock cycles (1 cycle = 1 us)
  uint16_t numozy = 0;               // address the RAM panel last followed
  uint64_t steps = 0;                // instructions executed in this call of work (HLT not counted)

  // The byte at a RAM address, or -1 outside the RAM.
  int ram(uint16_t address) const {
    return address >= minozy && address <= maxozy ? ozy[address - minozy] & 0xFF : -1;
  }
  int pair(int high) const { return ron[high] * 256 + ron[high + 1]; }
};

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

// ---- T in the header ---------------------------------------------------------------
// The field after "T=" (columns 65-74 of row 1), before "сек".
constexpr int kTimeWidth = 10;
// T in seconds as the field shows it, at most kTimeWidth characters: six
// decimals below 1000 s, fewer above (cut, not rounded, as a clock reads),
// whole seconds from 10^8 s, an exponent beyond 10^10 s. Returns the length.
int format_time(uint64_t cycles, char* out);
// Writes T into the field, clearing what the field held before.
void show_time(uint64_t cycles);

// The state of the last (or the running) call of work; kept after it returns
// so that callers and tests can look at registers, flags and RAM.
const Machine& sim_state();

// ---- the run ----------------------------------------------------------------
// kNotStarted: Esc at a start question; the editor stays on its line.
constexpr int kNotStarted = -1;
int work(number* numb, comment* text, met1* met, int cn, int mn, int imax, int i, int n, int y,
         int* par, int k);

// ---- execution primitives ----------------------------------------------------
// 8-bit result of operation k (0 add, 1 subtract, 2 compare, 3 and, 4 xor,
// 5 or) with its flags; c = 1 lets the carry take part in add and subtract.
// Defined here so that every instruction that needs it has it inline.
inline int prisw(int txm, int a2, int c, int k, int* pris);
int bait1(number* numb, comment* text, met1* met, int mn, int cn, int i, int imax, int y, int* par,
          int avt, int yck);
int osyo(int address, number* numb, comment* text, met1* met, int mn, int cn, int* ozy, int maxozy,
         int minozy, int imax, int avt, int yck);
void osyi(int address, int* ozy, int maxozy, int minozy, int txm, int avt, int yck);
void addpic(number* numb, comment* text, met1* met, int mn, int cn, int i, int imax, int y, int* par,
            int avt, int yck);
void printw(number* numb, comment* text, met1* met, int mn, int cn, int i, int y, int imax, int* par,
            int a_ozy);

// ---- panels -------------------------------------------------------------------
void registr(int SP, int* ron, int* pris);
void registrrep(int SP, int* ron, int* pris);
void printozy(int numozy, int* ozy, int minozy, int maxozy, int n);
void printozys(int numozy, int* ozy, int minozy, int maxozy, int n);
void print_porto(int* out_port, int j, int c);
int inportvv(int* in_port, int j);
// The RAM window dialog (the F6 menu's action 323): pages, scrolls and edits
// the RAM panel; numozy follows the cursor row. `storing` is told of each
// byte about to be stored, before it is.
void ram_window(int* ozy, int minozy, int maxozy, int& numozy,
                const std::function<void(unsigned address, int value)>& storing = {});

// ---- prisw ------------------------------------------------------------------------
constexpr bool prisw_even_parity(int v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return (v & 1) == 0;
}
static_assert(prisw_even_parity(0) && !prisw_even_parity(1) && prisw_even_parity(0xF5) && !prisw_even_parity(0x80));

inline int prisw(int txm, int a2, int c, int k, int* pris) {
  const int carry_in = c == 1 ? pris[F_C] : 0;
  int r;
  switch (k) {
    case 0: r = txm + a2 + carry_in; break;
    case 1: r = txm - a2 - carry_in; break;
    case 2: r = txm - a2; break;
    case 3: r = txm & a2; break;
    case 4: r = txm ^ a2; break;
    default: r = txm | a2; break;
  }
  pris[F_C] = (r >> 8) & 1;
  r &= 0xFF;
  pris[F_Z] = r == 0;
  if (k >= 3) pris[F_C] = 0;
  pris[F_M] = (r >> 7) & 1;
  if (k == 0) {
    // The carry added counts: a decimal addition of several bytes needs it.
    pris[F_AC] = (txm & 0x0F) + (a2 & 0x0F) + carry_in > 0x0F;
  } else if (k <= 2) {
    pris[F_AC] = (txm & 0x0F) >= (a2 & 0x0F);  // no borrow out of the low four bits
  } else {
    pris[F_AC] = 0;
  }
  pris[F_P] = prisw_even_parity(r);
  return r;
}
