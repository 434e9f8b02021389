// placeholder until the instruction table lands
#include "DATA.h"
#include "FUNK.h"
const char* const mcod[250] = {};
const int16_t cod[245] = {};
int lookup_mnemonic(const char*) { return 245; }
int lookup_code(int) { return -1; }
int row_length(int row) { return row < lmin1b ? 1 : row <= lmax1b ? 2 : 3; }
int wr_rd(number*, comment*, met1*, int imax, int, int, int, int, int, int) { return imax; }
