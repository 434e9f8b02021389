// The simulator's F6 command menu and its introductory page.
#pragma once

// MENU_COMMANDS: the simulator's command menu; result 320..324 for entries
// 1..5, 325 for entry 7 (the register editor), 0 after the page of entry 6,
// 0 for Esc. MENU_INTRO: the introductory page at once; result 0.
int menuw(int n);
