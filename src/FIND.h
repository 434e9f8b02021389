// Locating a line by address or label: the editor's dialog and the
// simulator's direct modes.
#pragma once

#include "TEST.h"

// find's modes: the dialog; by the address z, the code of its line, the
// listing shown from it, or its line.
enum FindMode : int { FIND_DIALOG = 0, FIND_CODE = 1, FIND_SHOW = 2, FIND_LINE = 3 };
int find(int n, number* numb, comment* text, met1* met, int i, int imax, int cn, int mn,
         int* par, int y, char* buf_t, int z, int z1);
