#!/usr/bin/env bash
# Instructions typed the data sheet's way in a real terminal: each line gets
# its operand lines filled at once; the program then runs to its result.
set -u
source "$(dirname "$0")/lib.bash"

e2e_new_program "$1" 0800
for line in "lxi sp,9000h" "mvi a,05" "call double ; A*2" "sta 8010" "hlt"; do
  e2e_type "$line"
  e2e_keys Enter
done
# DOUBLE: ADD A, RET, its label typed first on the new line.
e2e_keys Left Left
e2e_type "double"
e2e_keys Enter
e2e_type "add a"
e2e_keys Enter
e2e_type "ret"
e2e_keys Enter
e2e_keys F4
sleep 0.3

e2e_expect_row 2 "0800    31      LXI SP"
e2e_expect_row 4 "0802    90        Ст.байт"
e2e_expect_row 6 "0804    05        DATA"
e2e_expect_row 7 "0805    cd      CALL A*2"
e2e_expect_row 8 "0806    0c        Мл.байт:double"
e2e_expect_row 9 "0807    08        Ст.байт"
e2e_expect_row 13 "080b    76      HLT"
e2e_expect_row 14 "double   080c    87      ADD A"

e2e_simulate 0800 8000 9000
e2e_keys F5
e2e_wait_for "8010    0a"   # the RAM panel: 05 doubled
e2e_keys F7
e2e_wait_for "F8 выполнить"
e2e_leave_unsaved
echo "operands: ok"
