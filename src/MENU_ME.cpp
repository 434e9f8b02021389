// placeholder until the menus land
#include "MENU_ME.h"
int menu(int) { return 0; }
