// placeholder until the editor lands
#include "TEST.h"
number numb[kLines];
comment text[kComments];
met1 met[kLabels];
number2 numb2[kBlockLines];
comment2 text2[kBlockComments];
met3 met2[kBlockLabels];
char buf[32], buf_t[32], buf3[12], bufw3un[62], bufw3d[62];
void clr_st(number*, comment*, met1*) {}
int clean(int, int) { return 0; }
int vvod(int, int, char*) { return 27; }
void soun_d(int) {}
void clear(char*) {}
void read_text(int, int, int) {}
int read_t(int, int, int, int) { return -1; }
int data(const char*, int, int) { return 245; }
void mov_dw() {}
void mov_up() {}
void print_poke(number*, comment*, met1*, int, int, int, int) {}
int print1(number*, comment*, met1*, int, int, int, int, int, int*) { return 1; }
int trainer_main() { return 0; }
