// Locating a line by address or label: the editor's dialog and the
// simulator's direct modes.
#pragma once

#include "TEST.h"

int find(int n, number* numb, comment* text, met1* met, int i, int imax, int cn, int mn,
         int* par, int y, char* buf_t, int z, int z1);
