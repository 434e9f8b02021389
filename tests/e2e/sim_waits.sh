# The simulator's waits in a real terminal: each refused write of a PUSH waits
# for its own key, the initial time refuses a negative value and Esc keeps T,
# F9 Esc keeps the display, and Esc at the start question goes back to the
# editor with the program as it was.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

e2e_new_program "$BUILD" 0800

# PUSH BC with SP at 0000: both bytes fall outside the RAM. HLT.
e2e_type "PUSH BC"
e2e_keys Enter
e2e_wait_for "0801"
e2e_type "HLT"
e2e_keys Enter
e2e_wait_for "0802"

e2e_simulate 0800 2000 20ff

e2e_keys F2
e2e_wait_for "Адpес ffff за гpаницей ОЗУ"
e2e_keys x
e2e_wait_for "Адpес fffe за гpаницей ОЗУ"
e2e_keys x
e2e_wait_for "T=0.000011"
e2e_screen | grep -qF "за гpаницей" && e2e_fail "a message stayed"

e2e_keys F6
e2e_wait_for "Начальное время T"
e2e_keys F5
e2e_wait_for "Введите начальное вpемя T"
e2e_type "-5"
e2e_keys Enter
e2e_wait_for "Вpемя T - от 0 до 1.8446e13 секунд"
e2e_keys Escape
e2e_wait_gone "Вpемя T"
e2e_expect_row 1 "T=0.000011  сек"

e2e_keys F9
e2e_wait_for "Ускоpенно-нажмите"
e2e_keys Escape
e2e_wait_gone "Ускоpенно"
e2e_expect_row 14 "2000    "

e2e_keys F7
e2e_wait_for "F8 выполнить"
e2e_keys F8
e2e_wait_for "КЛАВИШИ СИМУЛЯТОРА"
e2e_keys Space
e2e_wait_for "начальный адpес"
e2e_keys Escape
e2e_wait_for "F8 выполнить"
e2e_expect_row 2 "0800    c5      PUSH BC"
e2e_expect_row 3 "0801    76      HLT"
[ -z "$(e2e_row 4 | tr -d ' ')" ] || e2e_row 4 | grep -qE '^ +0802 *$' || e2e_fail "row 4 holds more than the new line"

e2e_leave_unsaved
echo "sim_waits: ok"
