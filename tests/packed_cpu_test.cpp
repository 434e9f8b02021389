// The executor's two forms of the state: every opcode stepped on Cpu (five
// flag ints) and on PackedCpu (the flags byte) from the same random states
// must leave the same registers, flags, SP, memory, cycles and event.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CPU8080.h"

namespace {

// Every address is memory, every port answers but FF, and control may go
// anywhere; odd targets count as outside a program. Memory not yet written
// holds bytes made from its address and `fill`, so neither form's bus needs 64 KB.
struct RecordingBus : i8080::NeverHandsBack {
  uint32_t fill = 0;  // which bytes unwritten memory holds
  int pc = 0;
  int cursor = 0;
  int target = -1;
  std::vector<std::pair<int, int>> writes;  // address, byte, in order
  std::vector<std::pair<int, int>> outs;    // port, byte

  int pattern(uint32_t a) const {
    uint32_t x = (a + 1) * 0x9E3779B1u ^ fill;
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    return static_cast<int>(x & 0xFF);
  }
  int byte_at(int a) const {
    for (auto w = writes.rbegin(); w != writes.rend(); ++w)
      if (w->first == a) return w->second;
    return pattern(static_cast<uint32_t>(a));
  }
  int bait1() {
    cursor = (cursor + 1) & 0xFFFF;
    return byte_at(cursor);
  }
  int osyo(int a) { return byte_at(a & 0xFFFF); }
  void osyi(int a, int v) { writes.emplace_back(a & 0xFFFF, v & 0xFF); }
  int return_address(int k) const { return (pc + k) & 0xFFFF; }
  bool transfer(int a) {
    target = a;
    return (a & 1) == 0;
  }
  int in(int port) { return port == 0xFF ? -1 : pattern(0x10000u + static_cast<uint32_t>(port)); }
  void out(int port, int v) { outs.emplace_back(port, v); }
};

// Values at the edges of the flag rules: the digit carries and borrows of
// AC and DAA, the sign, zero, and parity of one bit either way.
constexpr int kCorners[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x81, 0x99, 0x9A, 0xF0, 0xFE, 0xFF, 0x09, 0x0A, 0x03};

int pick_byte(std::mt19937& rng) {
  if (rng() % 2 == 0) return kCorners[rng() % std::size(kCorners)];
  return static_cast<int>(rng() & 0xFF);
}

i8080::Cpu random_state(std::mt19937& rng) {
  i8080::Cpu cpu;
  for (int k = 0; k < 8; ++k) cpu.ron[k] = k == R_M ? 0 : pick_byte(rng);
  const int bits = static_cast<int>(rng());
  for (int k = 0; k < 5; ++k) cpu.pris[k] = (bits >> k) & 1;
  constexpr int kStacks[] = {0x0000, 0x0001, 0xFFFF, 0xFFFE, 0x8000};
  cpu.SP = rng() % 4 == 0 ? kStacks[rng() % std::size(kStacks)] : static_cast<int>(rng() & 0xFFFF);
  cpu.inta = static_cast<int>(rng() & 1);
  cpu.cycles = rng() % 3 == 0 ? 0 : rng();
  return cpu;
}

std::string describe(int com, const i8080::Cpu& c, uint32_t fill) {
  char s[160];
  std::snprintf(s, sizeof s, "opcode %02X from B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X A=%02X ZMC-AC-P=%d%d%d%d%d SP=%04X memory %u",
                com, c.ron[R_B], c.ron[R_C], c.ron[R_D], c.ron[R_E], c.ron[R_H], c.ron[R_L], c.ron[R_A], c.pris[F_Z],
                c.pris[F_M], c.pris[F_C], c.pris[F_AC], c.pris[F_P], c.SP, fill);
  return s;
}

TEST(PackedCpu, EveryOpcodeAsOnTheFiveFlagInts) {
  std::mt19937 rng(8080);
  constexpr int kStates = 1500;
  for (int com = 0; com < 256; ++com) {
    for (int n = 0; n < kStates; ++n) {
      const i8080::Cpu start = random_state(rng);
      RecordingBus split_bus, packed_bus;
      split_bus.fill = packed_bus.fill = static_cast<uint32_t>(rng());
      split_bus.pc = packed_bus.pc = split_bus.cursor = packed_bus.cursor = static_cast<int>(rng() & 0xFFFF);

      i8080::Cpu split = start;
      i8080::PackedCpu packed = i8080::packed(start);
      const i8080::Event split_event = i8080::step(split, split_bus, com);
      const i8080::Event packed_event = i8080::step(packed, packed_bus, com);
      i8080::Cpu unpacked = start;
      i8080::unpack(packed, unpacked);

      const std::string what = describe(com, start, split_bus.fill);
      EXPECT_EQ(packed_event, split_event) << what;
      EXPECT_EQ(unpacked.ron, split.ron) << what;
      EXPECT_EQ(unpacked.pris, split.pris) << what;
      EXPECT_EQ(unpacked.SP, split.SP) << what;
      EXPECT_EQ(unpacked.inta, split.inta) << what;
      EXPECT_EQ(unpacked.cycles, split.cycles) << what;
      EXPECT_EQ(packed_bus.writes, split_bus.writes) << what;
      EXPECT_EQ(packed_bus.outs, split_bus.outs) << what;
      EXPECT_EQ(packed_bus.cursor, split_bus.cursor) << what << ": operand bytes fetched";
      EXPECT_EQ(packed_bus.target, split_bus.target) << what;
      // The packed byte is what PUSH PSW would push: bit 1 set, 3 and 5 clear.
      EXPECT_EQ(packed.psw & 0x2A, 0x02) << what;
      if (testing::Test::HasFailure()) return;  // one state's differences, not thousands
    }
  }
}

// POP PSW then PUSH PSW of every flags byte on both forms: the byte comes
// back with bit 1 set and bits 3 and 5 clear, A unchanged, and the five
// flags are its bits.
TEST(PackedCpu, PushPswOfEveryPoppedFlagsByte) {
  for (int v = 0; v < 256; ++v) {
    const int want = (v & 0xD5) | 0x02;
    RecordingBus bus;
    bus.osyi(0x4000, v);
    bus.osyi(0x4001, 0x5A);
    i8080::Cpu split;
    split.SP = 0x4000;
    i8080::PackedCpu packed;
    packed.SP = 0x4000;
    RecordingBus split_bus = bus, packed_bus = bus;
    ASSERT_EQ(i8080::step(split, split_bus, 0xF1), i8080::Event::Ok);
    ASSERT_EQ(i8080::step(packed, packed_bus, 0xF1), i8080::Event::Ok);
    EXPECT_EQ(packed.psw, want) << std::hex << v;
    EXPECT_EQ(split.pris[F_M], v >> 7 & 1) << std::hex << v;
    EXPECT_EQ(split.pris[F_Z], v >> 6 & 1) << std::hex << v;
    EXPECT_EQ(split.pris[F_AC], v >> 4 & 1) << std::hex << v;
    EXPECT_EQ(split.pris[F_P], v >> 2 & 1) << std::hex << v;
    EXPECT_EQ(split.pris[F_C], v & 1) << std::hex << v;
    EXPECT_EQ(i8080::packed(split).psw, want) << std::hex << v;
    ASSERT_EQ(i8080::step(split, split_bus, 0xF5), i8080::Event::Ok);
    ASSERT_EQ(i8080::step(packed, packed_bus, 0xF5), i8080::Event::Ok);
    for (const RecordingBus* b : {&split_bus, &packed_bus}) {
      EXPECT_EQ(b->byte_at(0x4000), want) << std::hex << v;
      EXPECT_EQ(b->byte_at(0x4001), 0x5A) << std::hex << v;
    }
    EXPECT_EQ(split.SP, 0x4000);
    EXPECT_EQ(packed.SP, 0x4000);
  }
}

}  // namespace
