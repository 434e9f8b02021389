// The block file "zzzz": the block buffer written and read back.
#pragma once

#include "TEST.h"

int wrrd1(number2* numb, comment2* text, met3* met, int i, int imax, int cn1, int mn1, int k, int w,
          int* par, int f);
