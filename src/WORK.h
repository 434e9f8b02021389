// The simulator: run loop, machine state, first execution group, register,
// RAM and port panels.
#pragma once

#include "TEST.h"

int work(number* numb, comment* text, met1* met, int cn, int mn, int imax, int i, int n, int y,
         int* par, int k);
