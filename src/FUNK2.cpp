// placeholder until the block file lands
#include "FUNK2.h"
int wrrd1(number2*, comment2*, met3*, int, int, int, int, int, int, int*, int) { return 255; }
