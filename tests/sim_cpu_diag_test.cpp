// The classic 8080 CPU diagnostic TST8080.COM, run in the simulator as a
// listing from 0000 to 06FF with RAM over its variables and stack. Its
// success and failure entries are turned into HLT, so the run stops on one of
// them and the line it stops on tells which.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "WORK.h"
#include "scenario.h"

namespace {

constexpr int kLoad = 0x0100;
constexpr int kSuccess = 0x06B4;
constexpr int kFailure = 0x06A0;
constexpr int kLast = 0x06FF;

// The diagnostic is not part of the repository: T8080_CPU_DIAG names it, or
// it sits in ../shared/cpu-tests/ beside the source tree.
std::string program_path() {
  if (const char* env = std::getenv("T8080_CPU_DIAG"); env && *env) return env;
  return T8080_SOURCE_DIR "/../shared/cpu-tests/TST8080.COM";
}

std::vector<unsigned char> read_program(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CpuDiagnostic, ReachesItsSuccessAddress) {
  const std::string path = program_path();
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << "TST8080.COM not found at " << path
                 << "; set T8080_CPU_DIAG to its path or put it in ../shared/cpu-tests/ beside the source tree";
  const std::vector<unsigned char> program = read_program(path);
  ASSERT_EQ(program.size(), 1536u) << "TST8080.COM missing or damaged";

  Scenario s;
  std::vector<int> bytes(kLast + 1, 0x00);  // NOPs below 0100
  bytes[0x0000] = 0x76;                     // warm boot: HLT
  bytes[0x0005] = 0xC9;                     // console output: RET
  for (std::size_t k = 0; k < program.size(); ++k) bytes[kLoad + k] = program[k];
  bytes[kSuccess] = 0x76;
  bytes[kFailure] = 0x76;
  for (int a = 0; a <= kLast; ++a) {
    numb[a].number = static_cast<uint16_t>(a);
    numb[a].mcod = static_cast<uint16_t>(bytes[a]);
  }

  s.key(' ').type("0100").type("06bf").type("08be");
  s.f(9).type("+").f(5);
  s.hb.ext(console::scan::F7, console::HeadlessBackend::kNeverVisible);
  s.hb.idle_poll_limit = 5'000'000;  // the step cap
  int par[7] = {};
  ASSERT_TRUE(s.run([&] { work(numb, text, met, 0, 0, kLast, 0, 317, 2, par, 0); }))
      << "the diagnostic did not halt within the step cap";

  const Machine& m = sim_state();
  if (par[0] == kFailure) {
    const int back = m.ram(m.SP) | m.ram(m.SP + 1) << 8;
    char where[64];
    std::snprintf(where, sizeof where, "the test before %04x failed", back);
    FAIL() << where;
  }
  EXPECT_EQ(par[0], kSuccess);
  EXPECT_GT(m.steps, 500u);
}

}  // namespace
