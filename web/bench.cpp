// The benchmark page's module: the accelerated automatic run of the bubble
// sort that bench/simulator.cpp times natively (3196 bytes from 8000, on a
// demonstration start), here through the browser backend with its yields.
// The page (web/bench.js) types the keys and takes the result.
#include <emscripten.h>

#include <vector>

#include "../bench/bubble_sort.h"
#include "TEST.h"
#include "WORK.h"
#include "web.h"

int main() {
  for (std::size_t k = 0; k < kBubbleSort.size(); ++k) {
    numb[k].number = static_cast<uint16_t>(0x0800 + k);
    numb[k].mcod = static_cast<uint16_t>(kBubbleSort[k]);
  }
  console::install_browser_backend();
  int par[7] = {};
  const double start = emscripten_get_now();
  work(numb, text, met, 0, 0, static_cast<int>(kBubbleSort.size()) - 1, 0, 317, 2, par, 22);
  const double ms = emscripten_get_now() - start;
  const Machine& m = sim_state();
  bool sorted = true;
  for (int a = 0x8000; a < 0x8000 + 3195; ++a) sorted = sorted && m.ram(a) <= m.ram(a + 1);
  EM_ASM({ Module.benchDone($0, $1, $2); }, static_cast<double>(m.steps), ms, sorted ? 1 : 0);
  return 0;
}
