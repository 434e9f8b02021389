// The fast path of the automatic run. It executes, through the simulator's
// one executor (CPU8080.h) and in a loop over local copies of the registers,
// flags, stack pointer, current line, T and the keyboard countdown, every
// instruction whose only effects are on registers, flags and RAM. It must hand the
// instruction back to the run loop's step, unexecuted and with nothing
// changed, whenever it would do more, because only step shows dialogs and
// messages and ends the run:
//   - IN and OUT (dialogs and the port panel), DI and EI, PCHL, HLT and the
//     codes no group executes (messages);
//   - a read or write outside the RAM (a message, or the program's bytes);
//   - a transfer to an address outside the program (messages, end of run);
//   - an instruction whose bytes reach past the last line (end of program),
//     a call on the last three lines (its return address is the record after
//     the program), a jump not taken on the last three (the run ends after
//     it) and a transfer whose bytes cross the bottom of the listing window
//     (the page turn before the transfer is step's to draw).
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
#include <initializer_list>
#include <limits>

#include "conio.h"

namespace {

bool g_on = true;
// The program's code bytes by line; two spare cells for the operands of the
// last lines (never executed from: the fast path stops before the end).
std::array<uint16_t, kLines + 2> g_code{};
unsigned g_decoded = 0;  // counts the decodes, so each loop knows when its handler table is stale
uint64_t g_handed_back = 0;

using i8080::Event;

// The loop's state: the executor's packed form, with the cycles counted by
// the loop, a block's at its entry.
struct FastCpu : i8080::PackedCpu {
  static constexpr bool kUnclocked = true;
};
using i8080::Kind;

// One line of the program as a loop has decoded it. The loop holds a
// pointer to the current line, so that the next handler, the block and the
// operand are each one load away. The block: the straight run of lines from
// this line to the first transfer of control (included), or up to an
// instruction the fast loop never runs (excluded). The loop enters a block
// only when its countdown lasts past the block's end and the block lies on
// the page, so inside it the instructions need none of execute's checks:
// none can turn the page, reach past the program or end the countdown. The
// block of a line is the rest of the block of any line before it, so an
// instruction that hands back inside a block gives back the countdown its
// own line's block counts.
// A line's record fills a cache line, so that a transfer finds it by a shift.
struct alignas(64) Line {
  const void* label;    // the handler inside a block
  const void* handler;  // the handler line by line
  // where the operand of a jump or call sends control: the line, or null
  // outside the program
  const Line* target;
  uint64_t cycles;      // the block's cycles, a transfer's as taken
  int target_line;
  int count;            // instructions from this line to the block's end; 0: no block
  // count when a transfer to this line leaves the block on the page (the
  // page then starts here), else more than any countdown
  int count_jumped;
  // the block lies on the page and in the program when the page's first
  // line is at least this
  int first_top;
  // 16 bits: a type the RAM's int cells cannot alias, so an operand read
  // before a store need not be read again after it
  uint16_t word;  // the next two code bytes: an instruction's operand
  uint16_t address;
};

// The browser compiles so large a loop with its locals in stack slots and
// moves a score of them at every dispatch. There the bus keeps only the
// current line, which every dispatch reads, in a local, and the rest in
// memory, where each handler loads and stores only what it uses.
#if defined(__EMSCRIPTEN__)
#define FAST_IN_MEMORY static inline
#else
#define FAST_IN_MEMORY
#endif

// The bus of the fast loop: the decoded program, the RAM and what the next
// flush must draw, held in locals so that the compiler keeps the busy ones
// in machine registers. It hands back whatever needs more than these: step
// asks keeps and keeps_jump before it changes anything.
template <bool kNormal, bool kStops>
struct FastBus {
  static constexpr bool kHandsBack = true;
  FAST_IN_MEMORY int* ram;
  FAST_IN_MEMORY unsigned minozy;
  FAST_IN_MEMORY unsigned span;  // maxozy - minozy
  FAST_IN_MEMORY int maxozy;
  FAST_IN_MEMORY const Line* lines;  // line 0
  FAST_IN_MEMORY unsigned base;
  FAST_IN_MEMORY int imax;
  FAST_IN_MEMORY const Line* last;  // line imax
  const Line* at;  // current line; its operand lines as bait1 passes them
  FAST_IN_MEMORY int top;  // line at row 2
  // An instruction at `at` stays on the page and in the program when
  // at + length <= limit. Without stops only the line-by-line handlers read
  // it, and dispatch sets it before them, so a transfer leaves it alone.
  FAST_IN_MEMORY const Line* limit;
  FAST_IN_MEMORY uint16_t numozy;
  FAST_IN_MEMORY int list_top;
  FAST_IN_MEMORY bool list_cleared, list_dirty;
  FAST_IN_MEMORY int panel_first;
  FAST_IN_MEMORY bool panel_touched;

  bool in_ram(int address) const { return static_cast<unsigned>(address & 0xFFFF) - minozy <= span; }
  // address and address + 1 (the RAM never wraps past FFFF)
  bool in_ram2(int address) const { return static_cast<unsigned>(address & 0xFFFF) - minozy < span; }
  bool keeps(int address, int count) const { return count == 1 ? in_ram(address) : in_ram2(address); }
  bool keeps_jump(int address) const {
    return static_cast<unsigned>(address & 0xFFFF) - base <= static_cast<unsigned>(imax);
  }
  int operand() const { return at->word; }
  int peek(int address) const { return ram[(address & 0xFFFF) - minozy] & 0xFF; }

  // The next line's code is the low byte of this line's word.
  int bait1() { return (at++)->word & 0xFF; }
  int bait2() {
    const int v = at->word;
    at += 2;
    return v;
  }
  int line() const { return static_cast<int>(at - lines); }
  const Line* page_limit() const { return lines + std::min(top + 22, imax); }
  void note(int address) {
    numozy = static_cast<uint16_t>(address);
    if constexpr (kNormal) {
      const bool full = panel_first >= 0 && panel_first + 10 <= maxozy;
      if (!(full && address >= panel_first && address <= panel_first + 10)) panel_first = address;
      panel_touched = true;
    }
  }
  int osyo(int address) {
    address &= 0xFFFF;
    note(address);
    return ram[address - minozy] & 0xFF;
  }
  void osyi(int address, int value) {
    address &= 0xFFFF;
    ram[address - minozy] = value;
    note(address);
  }
  // The stack's bytes where keeps has passed: they never wrap.
  int push(int sp, int high, int low) {
    const unsigned at = static_cast<unsigned>(sp - 2) & 0xFFFF;
    ram[at + 1 - minozy] = high;
    note(static_cast<int>(at + 1));
    ram[at - minozy] = low;
    note(static_cast<int>(at));
    return static_cast<int>(at);
  }
  int stack_word(int sp) const {
    const unsigned at = static_cast<unsigned>(sp) - minozy;
    return (ram[at] & 0xFF) | (ram[at + 1] & 0xFF) << 8;
  }
  int pop(int sp) {
    const int v = stack_word(sp);
    note(sp);
    note(sp + 1);
    return v;
  }
  int return_address(int k) const { return at->address + k; }
  bool keeps_operand_jump() const { return at->target != nullptr; }
  bool transfer_to_operand() {
    go(at->target, at->target_line);
    return true;
  }
  bool transfer(int address) {
    const int k = (address & 0xFFFF) - static_cast<int>(base);
    go(lines + k, k);
    return true;
  }
  // Control to line k, the first on the page.
  void go(const Line* to, int k) {
    at = to;
    top = k;
    if constexpr (kStops) limit = page_limit();
    if constexpr (kNormal) {
      list_top = k;
      list_cleared = false;
      list_dirty = true;
    }
  }
  // After an ordinary instruction that crossed the bottom row: the page
  // turn of step's addpic.
  void turn_page() {
    top += 23;
    limit = page_limit();
    list_top = top;
    list_cleared = !kNormal;
    list_dirty = true;
  }
};

// Instructions the fast loop never runs: dialogs, messages, the interrupt flag.
constexpr bool steps_only(Kind k) {
  return k == Kind::In || k == Kind::Out || k == Kind::Pchl || k == Kind::Di || k == Kind::Ei ||
         k == Kind::Hlt || k == Kind::None;
}

// The instruction COM at the current line, through the one executor; false,
// with nothing changed, when it must go back to step.
template <int COM, class Bus>
I8080_INLINE bool execute(FastCpu& cpu, Bus& bus) {
  constexpr i8080::Instruction kI = i8080::kInstructions[COM];
  constexpr Kind k = kI.kind;
  constexpr int kLength = kI.length;
  if constexpr (steps_only(k)) {
    return false;
  } else {
    // One comparison for "still in the program" and "still on the page";
    // a jump taken needs its operand lines only, so one on the program's
    // last lines stays here; a call also needs the line after them for its
    // return address, a return taken none.
    bool edge = false;
    if constexpr (k == Kind::Rcc) {
      if (!i8080::condition_holds((COM >> 3) & 7, i8080::flags_in(cpu)) && bus.at + 1 > bus.limit) return false;
    } else if constexpr (k == Kind::Rst) {
      if (bus.at + 1 > bus.last) return false;
    } else if constexpr (k == Kind::Jmp) {
      if (bus.at + (kLength - 1) > bus.limit) return false;
    } else if constexpr (k == Kind::Jcc) {
      const bool taken = i8080::condition_holds((COM >> 3) & 7, i8080::flags_in(cpu));
      if (bus.at + (kLength - (taken ? 1 : 0)) > bus.limit) return false;
    } else if constexpr (i8080::transfers(k)) {
      if constexpr (k != Kind::Ret) {
        if (bus.at + kLength > bus.limit) return false;
      }
    } else {
      edge = bus.at + kLength > bus.limit;
      if (edge && bus.at + kLength > bus.last) return false;
    }
    const Event e = i8080::step(cpu, bus, COM);
    if (e == Event::HandBack) return false;
    cpu.cycles += ::cycles(COM, e == Event::Jumped);
    if (e == Event::Ok) {
      ++bus.at;
      if (edge) bus.turn_page();
    }
    return true;
  }
}

// The lines past a transfer that execute's checks ask for on the page: its
// operands, and the line after it when it may go on there or return to it.
constexpr int block_reach(Kind k, int length) {
  switch (k) {
    case Kind::Ret: return 0;
    case Kind::Jmp: return length - 1;
    case Kind::Rcc: case Kind::Rst: return 1;
    default: return length;  // a conditional jump, a call
  }
}

// The instruction COM inside a block. A conditional call or return not
// taken gives back the cycles its block counted for it taken.
template <int COM, class Bus>
I8080_INLINE Event execute_in_block(FastCpu& cpu, Bus& bus) {
  constexpr int kNotTaken = ::cycles(COM, true) - ::cycles(COM, false);
  const Event e = i8080::step(cpu, bus, COM);
  if (e == Event::Ok) {
    ++bus.at;
    if constexpr (kNotTaken != 0) cpu.cycles -= kNotTaken;
  }
  return e;
}

// The hot runs of lines that run as one handler: each line but the last a
// one-line instruction that either hands back or goes on to the next line.
// A line starts the longest run listed that its lines match.
#define FAST_RUNS                                                                               \
  FAST_RUN4(0B, 78, B1, C2) FAST_RUN4(1B, 7A, B3, C2)     /* DCX B; MOV A,B; ORA C; JNZ */      \
  FAST_RUN4(7E, 23, BE, C2) FAST_RUN4(7E, 23, BE, CA)     /* MOV A,M; INX H; CMP M; Jcc */      \
  FAST_RUN4(7E, 23, BE, DA) FAST_RUN4(7E, 23, BE, D2)                                           \
  FAST_RUN3(7D, BB, C2) FAST_RUN3(7C, BA, C2)             /* MOV A,L; CMP E; JNZ */             \
  FAST_RUN3(7D, BB, CA) FAST_RUN3(7C, BA, CA)                                                   \
  FAST_RUN2(05, C2) FAST_RUN2(0D, C2) FAST_RUN2(15, C2) FAST_RUN2(1D, C2) FAST_RUN2(25, C2)     \
  FAST_RUN2(2D, C2) FAST_RUN2(3D, C2)                     /* DCR r; JNZ */                      \
  FAST_RUN2(0B, 78) FAST_RUN2(1B, 7A)                     /* DCX B; MOV A,B */                  \
  FAST_RUN2(B0, C2) FAST_RUN2(B1, C2) FAST_RUN2(B2, C2) FAST_RUN2(B3, C2) FAST_RUN2(B7, C2)     \
  FAST_RUN2(7E, 23) FAST_RUN2(23, BE) FAST_RUN2(1A, 13) FAST_RUN2(12, 13) FAST_RUN2(77, 23)     \
  FAST_RUN2(BE, C2) FAST_RUN2(BE, CA) FAST_RUN2(BE, DA) FAST_RUN2(BE, D2)                       \
  FAST_RUN2(B8, C2) FAST_RUN2(B9, C2) FAST_RUN2(BA, C2) FAST_RUN2(BB, C2)                       \
  FAST_RUN2(B8, CA) FAST_RUN2(B9, CA) FAST_RUN2(BA, CA) FAST_RUN2(BB, CA)                       \
  FAST_RUN2(C1, C9) FAST_RUN2(E1, C9) FAST_RUN2(D1, C9) FAST_RUN2(23, C9)
// A run's name, its first and last lines, and the lines before the last.
#define FAST_RUN2(a, b) FAST_RUN(a##b, a, b, 0x##a)
#define FAST_RUN3(a, b, c) FAST_RUN(a##b##c, a, c, 0x##a, 0x##b)
#define FAST_RUN4(a, b, c, d) FAST_RUN(a##b##c##d, a, d, 0x##a, 0x##b, 0x##c)

struct Run {
  std::array<int, 4> code;
  int length;
  const void* label;        // the run's handler line by line
  const void* block_label;  // and inside a block
  static constexpr int length_of(std::initializer_list<int> code) { return static_cast<int>(code.size()); }
};

// A line of a run but its last: one byte, never a transfer of control.
inline constexpr std::array<bool, 256> kRunsOn = [] {
  std::array<bool, 256> t{};
  for (int com = 0; com < 256; ++com) {
    const i8080::Instruction in = i8080::kInstructions[com];
    t[com] = in.length == 1 && !i8080::transfers(in.kind) && !steps_only(in.kind);
  }
  return t;
}();

// The lines of a run before its last, line by line, each counting down;
// false when one hands back.
template <int... COMS, class Bus>
I8080_INLINE bool execute_head(FastCpu& cpu, Bus& bus, int& budget) {
  static_assert((kRunsOn[COMS] && ...));
  return ((execute<COMS>(cpu, bus) && (--budget, true)) && ...);
}

// The same inside a block.
template <int... COMS, class Bus>
I8080_INLINE bool execute_head_in_block(FastCpu& cpu, Bus& bus) {
  return ((execute_in_block<COMS>(cpu, bus) != Event::HandBack) && ...);
}

#if defined(__OPTIMIZE__)
#define FAST_FLATTEN [[gnu::flatten]]
#else
#define FAST_FLATTEN
#endif

template <bool kStops, bool kNormal>
FAST_FLATTEN FastEnd run_loop(FastRun& run) {
  Machine& m = *run.m;
  // The decoded program this loop dispatches on.
  static std::array<Line, kLines + 2> lines;
#if defined(__EMSCRIPTEN__)
  static FastCpu cpu;  // in memory, as the bus's fields
#else
  FastCpu cpu;
#endif
  FastBus<kNormal, kStops> c;
  static_cast<i8080::PackedCpu&>(cpu) = i8080::packed(m);
  const int top = run.i - run.y + 2;
  // Field by field: most are static in the browser build, and natively a
  // bus built apart and then copied leaves fewer of the 8080's registers in
  // machine registers.
  c.ram = m.ozy.data();
  c.minozy = m.minozy;
  c.span = static_cast<unsigned>(m.maxozy - m.minozy);
  c.maxozy = m.maxozy;
  c.lines = lines.data();
  c.base = run.base;
  c.imax = run.imax;
  c.last = lines.data() + run.imax;
  c.at = lines.data() + run.i;
  c.top = top;
  c.limit = c.page_limit();
  c.numozy = m.numozy;
  c.list_top = run.list_top;
  c.list_cleared = run.list_cleared;
  c.list_dirty = run.list_dirty;
  c.panel_first = run.panel_first;
  c.panel_touched = false;
  const auto stop = [&](int k) { return k >= 0 ? lines.data() + k : nullptr; };
  const Line *const s0 = stop(run.stop_lines[0]), *const s1 = stop(run.stop_lines[1]),
                    *const s2 = stop(run.stop_lines[2]), *const s3 = stop(run.stop_lines[3]);
  const auto is_stop = [&](const Line* at) { return at == s0 || at == s1 || at == s2 || at == s3; };

  // The keyboard check of the budget-th instruction asks the keyboard.
  int chunk = std::max(console::kbhit_countdown(), 1);
  int budget = chunk;
  uint64_t executed = 0;
  unsigned polls = run.polls;
  FastEnd end;

  // The state back to the machine and the run; the steps are counted by
  // the countdown.
  auto store = [&] {
    m.steps += executed + static_cast<uint64_t>(chunk - budget);
    i8080::unpack(cpu, m);
    m.numozy = c.numozy;
    run.i = c.line();
    run.y = run.i - c.top + 2;
    run.list_top = c.list_top;
    run.list_cleared = c.list_cleared;
    run.list_dirty = c.list_dirty;
    run.panel_first = c.panel_first;
    if (c.panel_touched) run.panel_dirty = true;
    run.polls = polls;
  };

#define FAST_OP(h, l) &&op_##h##l,
#define FAST_ROW(h)                                                                                 \
  FAST_OP(h, 0) FAST_OP(h, 1) FAST_OP(h, 2) FAST_OP(h, 3) FAST_OP(h, 4) FAST_OP(h, 5) FAST_OP(h, 6) \
  FAST_OP(h, 7) FAST_OP(h, 8) FAST_OP(h, 9) FAST_OP(h, A) FAST_OP(h, B) FAST_OP(h, C) FAST_OP(h, D) \
  FAST_OP(h, E) FAST_OP(h, F)
  static const void* const kLabels[256] = {
      FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
      FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)};
#undef FAST_OP
#define FAST_OP(h, l) &&block_##h##l,
  static const void* const kBlockLabels[256] = {
      FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
      FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)};
#undef FAST_OP

#define FAST_RUN(name, first, last, ...) \
  {{__VA_ARGS__, 0x##last}, Run::length_of({__VA_ARGS__, 0x##last}), &&run_##name, &&block_run_##name},
  static const Run kRunLabels[] = {FAST_RUNS};
#undef FAST_RUN

  // Each line's handlers line by line and inside a block (a run's on the
  // first line of a hot run), its block and its operand.
  static unsigned lines_of = ~0u;
  if (lines_of != g_decoded) {
    constexpr int kNever = std::numeric_limits<int>::max();
    // a block needing the lines up to last: the page's first line it needs
    const auto first_top = [&](int last) { return last <= run.imax ? last - 22 : kNever; };
    for (int k = kLines + 1; k >= 0; --k) {
      const int com = g_code[k];
      const i8080::Instruction in = i8080::kInstructions[com];
      const uint16_t word = k + 2 < kLines + 2 ? static_cast<uint16_t>(g_code[k + 1] | g_code[k + 2] << 8) : 0;
      const int target = static_cast<int>(word - run.base);
      const bool inside = target >= 0 && target <= run.imax;
      Line& b = lines[k];
      b = {&&block_end, kLabels[com], inside ? &lines[target] : nullptr, 0, target, 0, kNever, kNever, word,
           static_cast<uint16_t>(run.base + k)};
      if (i8080::transfers(in.kind)) {
        b.label = kBlockLabels[com];
        b.count = 1;
        b.cycles = in.cycles;
        b.first_top = first_top(k + block_reach(in.kind, in.length));
      } else if (!steps_only(in.kind) && k + in.length <= kLines + 1) {
        const Line& next = lines[k + in.length];
        b.label = kBlockLabels[com];
        b.count = next.count > 0 ? next.count + 1 : 1;
        b.cycles = next.count > 0 ? next.cycles + in.cycles : in.cycles;
        b.first_top = next.count > 0 ? next.first_top : first_top(k + in.length);
      }
      if (b.count > 0 && b.first_top <= k) b.count_jumped = b.count;
      for (const Run& r : kRunLabels) {
        const int n = r.length;
        if (k + n > kLines + 2 || !std::equal(r.code.begin(), r.code.begin() + n, g_code.begin() + k)) continue;
        b.handler = r.label;
        if (lines[k + n - 1].count > 0) b.label = r.block_label;
        break;
      }
    }
    lines_of = g_decoded;
  }

  // The entry of the next block when it fits, written out in each handler
  // so that each has its own indirect jump to predict; else line by line.
#define FAST_ENTER_IF(fits)           \
  do {                                \
    if constexpr (!kStops) {          \
      const Line& next = *c.at;       \
      if (fits) {                     \
        budget -= next.count;         \
        cpu.cycles += next.cycles;    \
        goto *next.label;             \
      }                               \
    }                                 \
    goto line_by_line;                \
  } while (0)
#define FAST_ENTER() FAST_ENTER_IF(next.first_top <= c.top && next.count < budget)
#define FAST_ENTER_JUMPED() FAST_ENTER_IF(next.count_jumped < budget)

  // Each instruction line by line ends with its own countdown, and goes on
  // through the stop test or the block entry.
#define FAST_OP(h, l)                             \
  op_##h##l:                                      \
  if (!execute<0x##h##l>(cpu, c)) goto hand_back; \
  if (--budget == 0) goto poll;                   \
  goto dispatch;

  goto dispatch;
  // A run: the lines' handlers one after the other, without the dispatch
  // between them. When the countdown would end inside it, or a stop
  // address is on one of its later lines, its first line runs alone.
#define FAST_RUN(name, first, last, ...)                                                  \
  run_##name:                                                                             \
  static_assert(!steps_only(i8080::kInstructions[0x##last].kind));                        \
  if (budget < Run::length_of({__VA_ARGS__, 0x##last})) goto op_##first;                  \
  if constexpr (kStops) {                                                                 \
    for (int j = 1; j < Run::length_of({__VA_ARGS__, 0x##last}); ++j)                     \
      if (is_stop(c.at + j)) goto op_##first;                                             \
  }                                                                                       \
  if (!execute_head<__VA_ARGS__>(cpu, c, budget)) goto hand_back;                         \
  if (!execute<0x##last>(cpu, c)) goto hand_back;                                         \
  if (--budget == 0) goto poll;                                                           \
  goto dispatch;                                                                          \
  block_run_##name:                                                                       \
  if (!execute_head_in_block<__VA_ARGS__>(cpu, c)) goto block_hand_back;                  \
  switch (execute_in_block<0x##last>(cpu, c)) {                                           \
    case Event::HandBack: goto block_hand_back;                                           \
    case Event::Jumped: FAST_ENTER_JUMPED();                                              \
    default:                                                                              \
      if constexpr (i8080::transfers(i8080::kInstructions[0x##last].kind)) FAST_ENTER();  \
      goto *c.at->label;                                                                  \
  }
  FAST_RUNS
#undef FAST_RUN

  FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
  FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)
#undef FAST_OP

  // Inside a block: no checks; after a transfer the next block's entry.
#define FAST_OP(h, l)                                                                      \
  block_##h##l:                                                                            \
  if constexpr (steps_only(i8080::kInstructions[0x##h##l].kind)) {                         \
    goto block_end;                                                                        \
  } else {                                                                                 \
    switch (execute_in_block<0x##h##l>(cpu, c)) {                                          \
      case Event::HandBack: goto block_hand_back;                                          \
      case Event::Jumped: FAST_ENTER_JUMPED();                                             \
      default:                                                                             \
        if constexpr (i8080::transfers(i8080::kInstructions[0x##h##l].kind)) FAST_ENTER(); \
        goto *c.at->label;                                                                 \
    }                                                                                      \
  }
  FAST_ROW(0) FAST_ROW(1) FAST_ROW(2) FAST_ROW(3) FAST_ROW(4) FAST_ROW(5) FAST_ROW(6) FAST_ROW(7)
  FAST_ROW(8) FAST_ROW(9) FAST_ROW(A) FAST_ROW(B) FAST_ROW(C) FAST_ROW(D) FAST_ROW(E) FAST_ROW(F)
#undef FAST_OP
#undef FAST_ROW

  // The next instruction: its block when the countdown lasts past it and it
  // lies on the page, or else line by line, with stop addresses after the
  // stop test.
dispatch:
  FAST_ENTER();
line_by_line:
  if constexpr (!kStops) c.limit = c.page_limit();
  if constexpr (kStops) {
    if (is_stop(c.at)) {
      end = FastEnd::Stop;
      goto done;
    }
  }
  goto *c.at->handler;

#undef FAST_ENTER_JUMPED
#undef FAST_ENTER
#undef FAST_ENTER_IF

  // A block ends before an instruction the fast loop never runs.
block_end:
  goto dispatch;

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
  console::set_kbhit_countdown(0);
  int waiting;
  try {
    waiting = console::kbhit_no_yield();
  } catch (...) {  // the tests' script ran out: the state so far stays
    executed += static_cast<uint64_t>(chunk);
    chunk = budget = 0;
    store();
    throw;
  }
  executed += static_cast<uint64_t>(chunk);
  chunk = budget = std::max(console::kbhit_countdown(), 1);
  if (waiting) {
    chunk = budget = 0;
    end = FastEnd::Key;  // kbhit_no_yield has set the countdown for the waiting key
    goto done_countdown_set;
  }
}
  goto dispatch;

  // An instruction inside a block hands back: the countdown its line's
  // block had taken comes back.
block_hand_back:
  budget += c.at->count;
  cpu.cycles -= c.at->cycles;
hand_back:
  ++g_handed_back;
  end = FastEnd::Step;
done:
  console::set_kbhit_countdown(end == FastEnd::Poll ? 1 : budget);
done_countdown_set:
  store();
  return end;
}

}  // namespace

void fast_decode(const number* numb, int imax) {
  ++g_decoded;
  g_code.fill(0xFF);
  for (int k = 0; k <= imax && k < kLines; ++k) g_code[k] = static_cast<uint16_t>(numb[k].mcod & 0xFF);
}

FastEnd fast_run(FastRun& run) {
  const bool stops = run.stop_lines[0] >= 0 || run.stop_lines[1] >= 0 || run.stop_lines[2] >= 0 ||
                     run.stop_lines[3] >= 0;
  // Through a table, so that no optimizer merges the loop into a caller
  // that the browser build must be able to suspend.
  static FastEnd (*const kLoops[2][2])(FastRun&) = {{run_loop<false, true>, run_loop<false, false>},
                                                     {run_loop<true, true>, run_loop<true, false>}};
  return kLoops[stops][run.accelerated](run);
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

#if defined(__EMSCRIPTEN__)
// The browser first runs a function in quickly compiled code, compiles it
// optimized once it has run a while, and a call under way keeps the code
// it began in. Each loop runs a moment on a small program at page load, so
// that the first run meets it optimized.
void fast_warm_up() {
  static Machine m;  // too big for the stack
  // 0000 DCR A; 0001 JNZ 0000; 0004 JMP 0000
  constexpr uint8_t kProgram[] = {0x3D, 0xC2, 0x00, 0x00, 0xC3, 0x00, 0x00};
  constexpr int kImax = static_cast<int>(sizeof kProgram) - 1;
  number lines[kImax + 1] = {};
  for (int k = 0; k <= kImax; ++k) {
    lines[k].number = static_cast<uint16_t>(k);
    lines[k].mcod = kProgram[k];
  }
  fast_decode(lines, kImax);
  const int countdown = console::detail::kbhit_countdown;
  const int no_stops[4] = {-1, -1, -1, -1};
  for (int round = 0; round < 16; ++round) {
    for (FastEnd (*loop)(FastRun&) : {run_loop<false, true>, run_loop<false, false>, run_loop<true, true>,
                                     run_loop<true, false>}) {
      FastRun run{&m, kImax, 0, 0, 2, false, no_stops, 0, false, false, -1, false, 7};
      console::detail::kbhit_countdown = 8192;  // the first poll hands back
      loop(run);
    }
  }
  console::detail::kbhit_countdown = countdown;
  fast_decode(lines, -1);  // no program is left decoded
}
#endif

void set_fast_run(bool on) { g_on = on; }
bool fast_run_on() { return g_on; }
uint64_t fast_hand_backs() { return g_handed_back; }
