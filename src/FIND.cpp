// placeholder until the search lands
#include "FIND.h"
int find(int, number*, comment*, met1*, int i, int, int, int, int*, int, char*, int, int) { return i; }
