// Program files: save, open, demonstration open, the file name input.
#pragma once

#include "TEST.h"

// Result of an open that loaded nothing (the user gave up, or no file carries
// the prefix); no program size gives it. The store is then exactly as before:
// an open clears the store itself, only when a file is about to be read.
constexpr int kOpenCancelled = -2;

int wrrd(number* numb, comment* text, met1* met, int i, int imax, int cn, int mn, int k, int w,
         int* par, int f, char* buf_t);
int vvod1(int a, char* string);
