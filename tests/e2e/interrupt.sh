# The stop address, the register editor and the interrupt in a real
# terminal: a program typed in the editor runs with F5 to its stop address;
# A and the carry flag are edited in the register editor and the next step
# uses both; F3 with a vector pushes the current line's address and goes on
# at the vector's line.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

e2e_new_program "$BUILD" 0800

# LXI SP,2100; MVI A,01; ACI 00; HLT
e2e_type "LXI SP"
e2e_keys Enter
e2e_wait_for "Мл.байт"
e2e_type "00"
e2e_wait_for "Ст.байт"
e2e_type "21"
e2e_type "MVI A"
e2e_keys Enter
e2e_wait_for "DATA"
e2e_type "01"
e2e_type "ACI"
e2e_keys Enter
e2e_wait_for "0806"
e2e_type "00"
e2e_type "HLT"
e2e_keys Enter
e2e_wait_for "0808"

e2e_simulate 0800 2000 20ff

# Stop address 0805 (the ACI), then the automatic run stops before it.
e2e_keys F6
e2e_wait_for "Адреса останова"
e2e_keys F1
e2e_wait_for "Введите адpес останова"
e2e_type "0805"
e2e_keys Enter Enter Enter
e2e_wait_for "Адpес останова"
e2e_expect_row 10 "0805"
e2e_keys F5
e2e_wait_for "T=0.000017"
e2e_expect_row 4 "01    0  0  0  0  0"
e2e_expect_row 8 "2100"

# Register editor: A = 40 (then on to B), Left back to A, Right twice to the
# flag Z, Right twice more to C, 1 sets it; Esc ends.
e2e_keys F6
e2e_wait_for "Правка регистров"
e2e_keys F7
# The menu closes as the editor starts: from then on the editor reads keys.
e2e_wait_gone "Правка регистров"
# Field A blinks (row 4 of the panel, with its attributes).
row4=$(tmux capture-pane -t "$E2E_SESSION" -p -e | sed -n 4p)
case "$row4" in *$'\e[5m'*) ;; *) e2e_fail "no field blinks on the register panel" ;; esac
e2e_type "40"
e2e_keys Left Right Right Right Right
e2e_type "1"
e2e_keys Escape
e2e_wait_for "40    0  0  1  0  0"

# ACI 00 adds the edited carry to the edited A.
e2e_keys F2
e2e_wait_for "T=0.000024"
e2e_expect_row 4 "41    0  0  0  0  1"

# F3 on the HLT line (0807) with the vector 0803: SP 20fe, the address after
# the HLT (0808) pushed, 17 cycles, the listing from the vector's line.
e2e_keys F3
e2e_wait_for "Введите вектоp пpеpывания"
e2e_type "0803"
e2e_wait_for "T=0.000041"
e2e_expect_row 8 "20fe"
e2e_expect_row 2 "0803    3e"
e2e_expect_row 14 "20fe    08"
e2e_expect_row 15 "20ff    08"
e2e_screen | grep -qF "Введите вектоp" && e2e_fail "the vector question is still shown"

e2e_keys F7
e2e_wait_for "F8 выполнить"
e2e_leave_unsaved
echo "interrupt: ok"
