// The editing commands: insert, delete, assembly pass and printout.
#pragma once

#include "TEST.h"

int wr_rd(number* numb, comment* text, met1* met, int imax, int i, int n, int y, int cn, int mn, int f);

// The two passes of insert and delete for a count already known: z lines
// at line i (an insert past the last line appends them), labels moved with
// their lines, address operands (jumps, calls, LDA, STA, LHLD, SHLD) that
// name a line relocated to follow it when relocate_on; the progress is shown
// when shown. A count the store cannot take changes nothing. Both return
// the new last line.
int insert_lines(number* numb, met1* met, int imax, int i, int z, int mn, bool relocate_on, bool shown);
int delete_lines(number* numb, met1* met, int imax, int i, int z, int mn, bool relocate_on, bool shown);
// Jump targets after z lines were pasted at line i (a block inserted by
// insert_lines without relocation, then filled): a target on line i or after
// follows its line. For a move, `from` is the block's first line before the
// paste: the targets into the block follow it to the pasted lines, whose own
// targets are relocated alike. A copy (`from` < 0) keeps its copied codes.
void relocate_paste(number* numb, int imax, int i, int z, int from);
