// placeholder until the menus land
#include "MENU_MEW.h"
int menuw(int) { return 0; }
