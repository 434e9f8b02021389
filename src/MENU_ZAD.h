// The exercises on screen: the list that the start screen opens, the
// statement page, and the check of the program in the editor.
#pragma once

#include "TEST.h"

// The list of exercises with a mark for those solved in the current
// directory. Enter shows an exercise's statement; Enter there makes it the
// current exercise and returns true. Esc in the list returns false.
bool exercise_menu();

// The current exercise's start address; -1 when none is chosen.
int exercise_start();

// The editor's F6 entries: the statement again, any key closes it; the check
// of the program numb[0..imax] on every case, with its result until a key.
// Without a current exercise both say how to choose one. The screen is put
// back as it was.
void exercise_statement();
void exercise_check(const number* numb, int imax);

// Forgets the current exercise (a new start of the program).
void exercise_reset();
