// The editing commands: insert, delete, assembly pass and printout.
#pragma once

#include "TEST.h"

int wr_rd(number* numb, comment* text, met1* met, int imax, int i, int n, int y, int cn, int mn, int f);
