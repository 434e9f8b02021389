// placeholder until program files land
#include "FUNK1.h"
int wrrd(number*, comment*, met1*, int, int, int, int, int, int, int*, int, char*) { return 0; }
int vvod1(int, char*) { return 27; }
