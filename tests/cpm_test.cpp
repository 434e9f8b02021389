// The executor's flag rules against the 8080's, written out here on their
// own; the CP/M runner of `t8080 cpm` on small programs, its errors, and the
// classic diagnostics when ../shared/cpu-tests/ holds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CPM.h"

namespace {

namespace fs = std::filesystem;

// Runs one instruction (with its operand byte) from 0100 on A, the operand
// in B, C and AC; the CPU after it.
i8080::Cpu run_one(int com, int a, int operand, int carry, int aux) {
  static cpm::FlatBus bus;
  i8080::Cpu cpu;
  bus.mem[0x0100] = static_cast<uint8_t>(com);
  bus.mem[0x0101] = static_cast<uint8_t>(operand);
  bus.pc = 0x0100;
  cpu.ron[R_A] = a;
  cpu.ron[R_B] = operand;
  cpu.pris[F_C] = carry;
  cpu.pris[F_AC] = aux;
  EXPECT_EQ(bus.step(cpu), i8080::Event::Ok);
  return cpu;
}

bool even(int v) {
  int bits = 0;
  for (int b = 0; b < 8; ++b) bits += (v >> b) & 1;
  return bits % 2 == 0;
}

// DAA: 6 is added when the low digit is above 9 or AC is set, 60 when A is
// above 99 or C is set (C then becomes 1, else it stays); AC is the carry
// out of the low digit's addition.
TEST(Executor, DaaOnEveryValueWithEveryCarry) {
  for (int a = 0; a < 256; ++a)
    for (int carry = 0; carry <= 1; ++carry)
      for (int aux = 0; aux <= 1; ++aux) {
        int add = 0;
        if (aux || (a & 0x0F) > 9) add |= 0x06;
        if (carry || a > 0x99) add |= 0x60;
        const int want = (a + add) & 0xFF;
        const i8080::Cpu cpu = run_one(0x27, a, 0, carry, aux);
#define CASE "A=" << std::hex << a << " C=" << carry << " AC=" << aux
        ASSERT_EQ(cpu.ron[R_A], want) << CASE;
        ASSERT_EQ(cpu.pris[F_C], carry || a > 0x99 ? 1 : 0) << CASE;
        ASSERT_EQ(cpu.pris[F_AC], (a & 0x0F) + (add & 0x0F) > 0x0F ? 1 : 0) << CASE;
        ASSERT_EQ(cpu.pris[F_Z], want == 0 ? 1 : 0) << CASE;
        ASSERT_EQ(cpu.pris[F_M], want >> 7) << CASE;
        ASSERT_EQ(cpu.pris[F_P], even(want) ? 1 : 0) << CASE;
#undef CASE
      }
}

TEST(Executor, DaaAfterTheSumsOfTheExamples) {
  struct Case { int x, y, a, c; } const cases[] = {{0x99, 0x61, 0x60, 1}, {0x99, 0x66, 0x65, 1}, {0x89, 0x71, 0x60, 1},
                                                   {0x38, 0x45, 0x83, 0}, {0x09, 0x09, 0x18, 0}};
  for (const Case& t : cases) {
    cpm::FlatBus bus;
    i8080::Cpu cpu;
    const uint8_t program[] = {0x3E, static_cast<uint8_t>(t.x), 0xC6, static_cast<uint8_t>(t.y), 0x27};
    for (int k = 0; k < 5; ++k) bus.mem[0x0100 + k] = program[k];
    bus.pc = 0x0100;
    for (int k = 0; k < 3; ++k) bus.step(cpu);
    EXPECT_EQ(cpu.ron[R_A], t.a) << std::hex << t.x << " + " << t.y;
    EXPECT_EQ(cpu.pris[F_C], t.c) << std::hex << t.x << " + " << t.y;
  }
}

// ANA and ANI: AC is bit 3 of the OR of the two operands; C is cleared.
// XRA and ORA clear both.
TEST(Executor, AuxiliaryCarryOfTheLogicalOperations) {
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) {
      for (int com : {0xA0, 0xE6}) {
        const i8080::Cpu cpu = run_one(com, a, v, 1, 0);
        ASSERT_EQ(cpu.ron[R_A], a & v);
        ASSERT_EQ(cpu.pris[F_AC], ((a | v) & 0x08) ? 1 : 0) << std::hex << com << " " << a << " " << v;
        ASSERT_EQ(cpu.pris[F_C], 0);
      }
      for (int com : {0xA8, 0xB0, 0xEE, 0xF6}) {
        const i8080::Cpu cpu = run_one(com, a, v, 1, 1);
        ASSERT_EQ(cpu.pris[F_AC], 0) << std::hex << com << " " << a << " " << v;
        ASSERT_EQ(cpu.pris[F_C], 0);
      }
    }
}

// The subtractions add A, NOT operand and NOT borrow: AC is the carry out of
// bit 3 of that sum, C the borrow (NOT the carry out of bit 7). SUB, SUI
// and CMP borrow nothing in; SBB and SBI the carry.
TEST(Executor, AuxiliaryCarryAndBorrowOfTheSubtractions) {
  struct Op { int com; bool borrow_in; bool keeps_a; } const ops[] = {
      {0x90, false, false}, {0xD6, false, false}, {0x98, true, false}, {0xDE, true, false}, {0xB8, false, true}, {0xFE, false, true}};
  for (const Op& op : ops)
    for (int a = 0; a < 256; ++a)
      for (int v = 0; v < 256; ++v)
        for (int carry = 0; carry <= 1; ++carry) {
          const int not_borrow = op.borrow_in ? 1 - carry : 1;
          const int sum = a + (~v & 0xFF) + not_borrow;
          const i8080::Cpu cpu = run_one(op.com, a, v, carry, 0);
#define CASE std::hex << op.com << " A=" << a << " v=" << v << " C=" << carry
          ASSERT_EQ(cpu.ron[R_A], op.keeps_a ? a : sum & 0xFF) << CASE;
          ASSERT_EQ(cpu.pris[F_AC], (a & 0x0F) + (~v & 0x0F) + not_borrow > 0x0F ? 1 : 0) << CASE;
          ASSERT_EQ(cpu.pris[F_C], sum > 0xFF ? 0 : 1) << CASE;
#undef CASE
        }
}

// ---- the runner -------------------------------------------------------------------

struct RunCase {
  const char* name;
  std::vector<uint8_t> program;
  int status;
  std::string out;
  std::string err;  // a part of the message
  uint64_t limit = cpm::kDefaultLimit;
};

TEST(CpmRunner, EndsAndConsoleCalls) {
  const RunCase cases[] = {
      {"C = 2 prints E", {0x0E, 0x02, 0x1E, 'A', 0xCD, 0x05, 0x00, 0xC3, 0x00, 0x00}, 0, "A", ""},
      {"C = 9 prints up to $",
       {0x11, 0x0B, 0x01, 0x0E, 0x09, 0xCD, 0x05, 0x00, 0xC3, 0x00, 0x00, 'o', 'k', '\n', '$', 'x'}, 0, "ok\n", ""},
      {"RET to the warm boot", {0xC9}, 0, "", ""},
      {"0006 names the BDOS", {0x2A, 0x06, 0x00, 0x5C, 0x0E, 0x02, 0xCD, 0x05, 0x00, 0xC9}, 0, "\xFE", ""},
      {"HLT", {0x00, 0x76}, 1, "", "HLT at 0101h"},
      {"a message after output within a line starts a line", {0x0E, 0x02, 0x1E, 'A', 0xCD, 0x05, 0x00, 0x76}, 1, "A",
       "\nHLT at 0107h"},
      {"no instruction", {0x08}, 1, "", "code 08h at 0100h"},
      {"another BDOS function", {0x0E, 0x01, 0xCD, 0x05, 0x00}, 1, "", "BDOS function 1 (C = 01h) called from 0105h"},
      {"a port", {0xD3, 0x10}, 1, "", "OUT at 0100h"},
      {"the limit", {0xC3, 0x00, 0x01}, 1, "", "stopped after 1000 instructions at 0100h", 1000},
  };
  for (const RunCase& t : cases) {
    std::ostringstream out, err;
    const cpm::Result r = cpm::run(t.program, t.limit, out, err);
    EXPECT_EQ(r.status, t.status) << t.name;
    EXPECT_EQ(out.str(), t.out) << t.name;
    if (*t.err.c_str()) EXPECT_NE(err.str().find(t.err), std::string::npos) << t.name << ": " << err.str();
    else EXPECT_EQ(err.str(), "") << t.name;
  }
}

class CpmFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cpm_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const char* name, std::size_t size, uint8_t fill = 0) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << std::string(size, static_cast<char>(fill));
    return p.string();
  }
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return cpm::main(args, out_, err_);
  }
  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(CpmFiles, BadInputGetsAClearError) {
  struct Case { std::vector<std::string> args; int status; std::string err; } const cases[] = {
      {{(dir_ / "none.com").string()}, 1, "no such file"},
      {{dir_.string()}, 1, "not a file"},
      {{file("empty.com", 0)}, 1, "empty"},
      {{file("big.com", cpm::kTpaBytes + 1)}, 1, "64769 bytes"},
      {{}, 2, "usage: t8080 cpm"},
      {{"--limit", "x", file("nop.com", 1)}, 2, "--limit x"},
      {{"--limit", "99999999999999999999", file("nop.com", 1)}, 2, "too large"},
      {{"--limit"}, 2, "--limit needs"},
      {{"--fast", file("nop.com", 1)}, 2, "usage"},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(run(t.args), t.status) << err_.str();
    EXPECT_NE(err_.str().find(t.err), std::string::npos) << err_.str();
  }
}

TEST_F(CpmFiles, StatsAndTheLargestProgram) {
  // 64768 NOPs run into the BDOS entry with C = 0: an unknown function, after
  // every byte of the memory up to it ran.
  EXPECT_EQ(run({"--stats", file("nops.com", cpm::kTpaBytes)}), 1);
  EXPECT_NE(err_.str().find("instructions 64768, cycles 259072"), std::string::npos) << err_.str();
  EXPECT_EQ(run({"--stats", "--limit", "10", file("loop.com", 1)}), 1);
  EXPECT_NE(err_.str().find("stopped after 10 instructions"), std::string::npos) << err_.str();
}

// ---- the diagnostics -------------------------------------------------------------

std::vector<uint8_t> diagnostic(const char* name) {
  std::ifstream in(std::string(T8080_SOURCE_DIR "/../shared/cpu-tests/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CpmDiagnostics, Tst8080And8080PrePass) {
  struct Case { const char* file; std::size_t size; const char* success; } const cases[] = {
      {"TST8080.COM", 1536, " CPU IS OPERATIONAL"}, {"8080PRE.COM", 1024, "8080 Preliminary tests complete"}};
  for (const Case& t : cases) {
    const std::vector<uint8_t> program = diagnostic(t.file);
    if (program.empty())
      GTEST_SKIP() << t.file << " not found; put it in ../shared/cpu-tests/ beside the source tree";
    ASSERT_EQ(program.size(), t.size) << t.file << " damaged";
    std::ostringstream out, err;
    const cpm::Result r = cpm::run(program, 10'000'000, out, err);
    EXPECT_EQ(r.status, 0) << t.file << ": " << err.str();
    EXPECT_NE(out.str().find(t.success), std::string::npos) << t.file << ": " << out.str();
    EXPECT_EQ(out.str().find("FAIL"), std::string::npos) << out.str();
  }
}

}  // namespace
