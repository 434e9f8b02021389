#!/usr/bin/env bash
# The editor's typical path in a real terminal: instructions with operands,
# a label and a data byte typed as a user would, then the listing rows as
# the terminal shows them.
set -u
source "$(dirname "$0")/lib.bash"

e2e_start "$1"
e2e_wait_for "F1-пpогpаммиpование"
e2e_keys F1
e2e_wait_for "Введите"
e2e_type 0800
e2e_keys Enter
e2e_wait_for "0800"

e2e_type "mvi a"
e2e_keys Enter
e2e_wait_for "DATA"
e2e_type 05
e2e_type "out"
e2e_keys Enter
e2e_wait_for "PORT"
e2e_type 10
e2e_type "jmp  back"
e2e_keys Enter
e2e_wait_for "Мл.байт:"
e2e_type 00
e2e_type 08
e2e_type "xyz"
e2e_keys Enter
e2e_type 41
# A label on line 0: up from the new line 8, then Left twice to its label field.
e2e_keys Up Up Up Up Up Up Up Up
e2e_keys Left Left
e2e_type "start"
e2e_keys Enter
e2e_wait_row 2 "start    0800"

e2e_expect_row 2 "start    0800    3e      MVI A"
e2e_expect_row 3 "0801    05        DATA"
e2e_expect_row 4 "0802    d3      OUT"
e2e_expect_row 5 "0803    10        PORT"
e2e_expect_row 6 "0804    c3      JMP  back"
e2e_expect_row 7 "0805    00        Мл.байт:"
e2e_expect_row 8 "0806    08        Ст.байт"
e2e_expect_row 9 "0807    41      DAN"
e2e_expect_row 10 "0808"

# An unknown code in the byte field is refused on the line's row.
e2e_keys Down Down Down Down Down Down Down Down
e2e_keys Left
e2e_type cb
e2e_wait_for "Такого кода нет.."

e2e_keys F7   # the byte field: F7 does nothing there
sleep 0.3
e2e_screen | grep -qF "E2E_EXITED" && e2e_fail "F7 in the byte field ended the program"
e2e_leave_unsaved   # now in the mnemonic field of the next line
echo "editor: ok"
