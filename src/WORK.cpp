// placeholder until the simulator lands
#include "WORK.h"
namespace { Machine g_machine; }
const Machine& sim_state() { return g_machine; }
int work(number*, comment*, met1*, int, int, int imax, int i, int, int y, int* par, int) {
  par[0] = i; par[2] = imax; par[3] = y < 2 ? 2 : y;
  return 0;
}
