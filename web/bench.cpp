// The benchmark page's module: the accelerated automatic run of the bubble
// sort that bench/simulator.cpp times natively (3196 bytes from 8000, on a
// demonstration start), here through the browser backend with its yields.
// The page (web/bench.js) types the keys and takes the result.
#include <emscripten.h>

#include <vector>

#include "TEST.h"
#include "WORK.h"
#include "web.h"

namespace {

const std::vector<int> kBubbleSort = {
    0x1E, 0x00,              // 0800 MVI E,0
    0x21, 0x00, 0x80,        // 0802 LXI H,8000
    0x01, 0x7B, 0x0C,        // 0805 LXI B,3195
    0x7E, 0x23, 0xBE,        // 0808 MOV A,M; INX H; CMP M
    0xDA, 0x18, 0x08,        // 080B JC 0818
    0xCA, 0x18, 0x08,        // 080E JZ 0818
    0x56, 0x77, 0x2B, 0x72,  // 0811 MOV D,M; MOV M,A; DCX H; MOV M,D
    0x23, 0x1E, 0x01,        // 0815 INX H; MVI E,1
    0x0B, 0x78, 0xB1,        // 0818 DCX B; MOV A,B; ORA C
    0xC2, 0x08, 0x08,        // 081B JNZ 0808
    0x7B, 0xB7,              // 081E MOV A,E; ORA A
    0xC2, 0x00, 0x08,        // 0820 JNZ 0800
    0x76,                    // 0823 HLT
};

}  // namespace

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
