// Speed of the simulator's automatic run: whole programs run through work on
// the headless backend, reported as instructions per second. The backend
// asks for the keyboard as rarely as the terminal does.
#include <benchmark/benchmark.h>

#include <vector>

#include "WORK.h"
#include "bubble_sort.h"
#include "conio.h"
#include "headless.h"
#include "keys.h"

namespace {

class Backend : public console::HeadlessBackend {
 public:
  int kbhit_interval() const override { return 64; }
};

void load(const std::vector<int>& bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    numb[k].number = static_cast<uint16_t>(0x0800 + k);
    numb[k].mcod = static_cast<uint16_t>(bytes[k]);
  }
}

// Two nested counters: 160 x 65535 passes of DCX B; MOV A,B; ORA C; JNZ.
const std::vector<int> kCountingLoop = {
    0x16, 0xA0,              // 0800 MVI D,160
    0x01, 0xFF, 0xFF,        // 0802 LXI B,FFFF
    0x0B, 0x78, 0xB1,        // 0805 DCX B; MOV A,B; ORA C
    0xC2, 0x05, 0x08,        // 0808 JNZ 0805
    0x15, 0xC2, 0x02, 0x08,  // 080B DCR D; JNZ 0802
    0x76,                    // 080F HLT
};

// Runs the loaded program once to its HLT; the instructions executed.
uint64_t run_once(int imax, bool accelerated, bool demonstration) {
  Backend backend;
  backend.idle_poll_limit = 1L << 62;
  console::set_backend(&backend);
  backend.byte(' ');  // the introductory page
  if (!demonstration) backend.type("0800200020ff");
  if (accelerated) {
    backend.ext(console::scan::F9);
    backend.byte('+');
  }
  backend.ext(console::scan::F5);
  backend.ext(console::scan::F7, console::HeadlessBackend::kNeverVisible);
  int par[7] = {};
  work(numb, text, met, 0, 0, imax, 0, 317, 2, par, demonstration ? 22 : 0);
  console::set_backend(nullptr);
  return sim_state().steps;
}

void run(benchmark::State& state, const std::vector<int>& program, bool accelerated, bool demonstration) {
  load(program);
  const int imax = static_cast<int>(program.size()) - 1;
  uint64_t steps = 0;
  for (auto _ : state) steps += run_once(imax, accelerated, demonstration);
  state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["instructions"] = benchmark::Counter(static_cast<double>(steps) / state.iterations());
}

void BM_CountingLoopAccelerated(benchmark::State& state) { run(state, kCountingLoop, true, false); }
void BM_CountingLoopNormalDisplay(benchmark::State& state) { run(state, kCountingLoop, false, false); }
void BM_BubbleSortDemonstrationRam(benchmark::State& state) {
  run(state, kBubbleSort, true, true);
  const Machine& m = sim_state();
  for (int a = 0x8000; a < 0x8000 + 3195; ++a)
    if (m.ram(a) > m.ram(a + 1)) state.SkipWithError("the RAM is not sorted");
}

BENCHMARK(BM_CountingLoopAccelerated)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CountingLoopNormalDisplay)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BubbleSortDemonstrationRam)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
