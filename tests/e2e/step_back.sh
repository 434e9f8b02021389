# Step back and history in a real terminal: three steps, F4 twice back to
# the first step's registers and T, F2 forward again, F10 shows the
# instructions with what they changed, Esc returns to the simulator.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

e2e_new_program "$BUILD" 0800

# MVI A,05; INR A; STA 2000; HLT
e2e_type "MVI A"
e2e_keys Enter
e2e_wait_for "DATA"
e2e_type "05"
e2e_type "INR A"
e2e_keys Enter
e2e_wait_for "0803"
e2e_type "STA"
e2e_keys Enter
e2e_wait_for "Мл.байт"
e2e_type "00"
e2e_type "20"
e2e_type "HLT"
e2e_keys Enter
e2e_wait_for "0807"

e2e_simulate 0800 2000 20ff
e2e_expect_row 25 "F4 назад"

e2e_keys F2 F2 F2
e2e_wait_for "T=0.000025"
e2e_expect_row 14 "2000    06"

e2e_keys F4
e2e_wait_for "T=0.000012"
e2e_expect_row 14 "2000    00"
e2e_keys F4
e2e_wait_for "T=0.000007"
e2e_expect_row 4 "05    0  0  0  0  0"
e2e_expect_row 4 "0802    3c"

e2e_keys F2
e2e_wait_for "T=0.000012"
e2e_expect_row 4 "06    0  0  0  0  1"

e2e_keys F10
e2e_wait_for "что изменилось"
e2e_expect_row 2 "0800  3e 05     MVI A"
e2e_expect_row 3 "A 05→06  P 0→1"
e2e_keys Escape
e2e_wait_for "F4 назад"
e2e_expect_row 1 "T=0.000012"

e2e_keys F4 F4 F4
e2e_wait_for "Шагов назад больше нет"

e2e_keys F7
e2e_wait_for "F8 выполнить"
e2e_leave_unsaved
echo "step_back: ok"
