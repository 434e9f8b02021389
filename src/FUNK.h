// The editing commands: insert, delete, assembly pass and printout.
#pragma once

#include "TEST.h"

int wr_rd(number* numb, comment* text, met1* met, int imax, int i, int n, int y, int cn, int mn, int f);

// The two passes of insert and delete for a count already known: z lines
// at line i (an insert past the last line appends them), labels moved with
// their lines, jump targets relocated when relocate_on; the progress is shown
// when shown. A count the store cannot take changes nothing. Both return
// the new last line.
int insert_lines(number* numb, met1* met, int imax, int i, int z, int mn, bool relocate_on, bool shown);
int delete_lines(number* numb, met1* met, int imax, int i, int z, int mn, bool relocate_on, bool shown);
