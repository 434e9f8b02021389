// The block file "zzzz": the block buffer written and read back.
#pragma once

#include "TEST.h"

// Result of a block read that loaded nothing (no file, or a file that does
// not fit the block buffer); no block size gives it, so a block of 256 lines
// reads back as 255 like any other.
constexpr int kBlockReadFailed = -2;

int wrrd1(number2* numb, comment2* text, met3* met, int i, int imax, int cn1, int mn1, int k, int w,
          int* par, int f);
