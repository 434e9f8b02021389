// The benchmark page's module: the accelerated automatic run of one program
// through the browser backend with its yields, as the native benchmarks run
// it. The page (web/bench.js) hands over the program, one byte a line from
// its start address, types the keys and takes the result.
#include <emscripten.h>

#include <vector>

#include "TEST.h"
#include "WORK.h"
#include "WORK_FAST.h"
#include "conio.h"
#include "web.h"

// A student's first run comes seconds after the page has loaded, by when the
// browser has compiled the loops the load warmed up; this run waits a second.
constexpr int kSettleMs = 1000;

int main() {
  const int size = EM_ASM_INT({ return Module.benchProgram.bytes.length; });
  const int start = EM_ASM_INT({ return Module.benchProgram.start; });
  const bool demonstration = EM_ASM_INT({ return Module.benchProgram.demonstration ? 1 : 0; }) != 0;
  for (int k = 0; k < size; ++k) {
    numb[k].number = static_cast<uint16_t>(start + k);
    numb[k].mcod = static_cast<uint16_t>(EM_ASM_INT({ return Module.benchProgram.bytes[$0]; }, k));
  }
  console::install_browser_backend();
  fast_warm_up();  // as the page does at its load
  delay(kSettleMs);
  int par[7] = {};
  const double t0 = emscripten_get_now();
  work(numb, text, met, 0, 0, size - 1, 0, 317, 2, par, demonstration ? 22 : 0);
  const double ms = emscripten_get_now() - t0;
  const Machine& m = sim_state();
  bool sorted = true;  // the bubble sort's and W2's data
  for (int a = 0x8000; a < 0x8000 + 3195; ++a) sorted = sorted && m.ram(a) <= m.ram(a + 1);
  // The HLT ends the run without counting as a step.
  EM_ASM({ Module.benchDone($0, $1, $2, $3, $4, $5); }, static_cast<double>(m.steps) + 1, ms, m.ron[R_A],
         m.pair(R_H), m.SP, sorted ? 1 : 0);
  return 0;
}
