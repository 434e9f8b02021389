// The program: the trainer on the real terminal.
#include "TEST.h"
#include "terminal.h"

int main() { return console::run_in_terminal(trainer_main); }
