// The editor's help menu, its F6 command menu, and the help pages.
#pragma once

int menu(int n);
