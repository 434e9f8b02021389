# The simulator in a real terminal: a short program typed in the editor, F8,
# the start questions, a step with F2 (register panel and T), F5 to the HLT,
# F7 back to the editor on the current line.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

e2e_new_program "$BUILD" 0800

# MVI A,05; MVI B,07; HLT
e2e_type "MVI A"
e2e_keys Enter
e2e_wait_for "DATA"
e2e_type "05"
e2e_type "MVI B"
e2e_keys Enter
e2e_wait_for "0803"
e2e_type "07"
e2e_type "HLT"
e2e_keys Enter
e2e_wait_for "0805"

e2e_simulate 0800 2000 20ff
e2e_expect_row 1 "T=0.000000"
e2e_expect_row 25 "F2 шаг"

e2e_keys F2
e2e_wait_for "T=0.000007"
e2e_expect_row 4 "05    0  0  0  0  0"

e2e_keys F5
e2e_wait_for "T=0.000014"
e2e_expect_row 6 "07 00 00 00 00 00"
e2e_expect_row 6 "0804    76"

e2e_keys F7
e2e_wait_for "F8 выполнить"
e2e_expect_row 6 "0804    76      HLT"
# The editor continues from the line the simulator stood on (its HLT, row 6)
# with its own cursor step.
row=$(( $(tmux display -p -t "$E2E_SESSION" '#{cursor_y}') + 1 ))
[ "$row" -ge 6 ] && [ "$row" -le 7 ] || e2e_fail "editor cursor on row $row, not at the HLT line"

e2e_leave_unsaved
echo "simulator: ok"
