#!/usr/bin/env bash
# The editing commands in a real terminal: a loop with a label and a jump,
# an insert with relocation, the assembly pass filling a label-named operand,
# and the printout in PRN.TXT.
set -u
source "$(dirname "$0")/lib.bash"

e2e_new_program "$1" 0100
e2e_type "mvi a"; e2e_keys Enter; e2e_type 05
e2e_type "dcr a"; e2e_keys Enter
e2e_type "jnz"; e2e_keys Enter
e2e_keys Enter; e2e_type "LOOP"; e2e_keys Enter   # the low byte names the label
e2e_type ff
e2e_type "jmp"; e2e_keys Enter; e2e_type 0a; e2e_type 01
e2e_type "nop"; e2e_keys Enter
e2e_type "hlt"; e2e_keys Enter
e2e_wait_for "010b"
# The label LOOP on line 0102: up from the new line, then Left twice.
for _ in 1 2 3 4 5 6 7 8 9; do e2e_keys Up; done
e2e_keys Left Left
e2e_type "LOOP"; e2e_keys Enter
e2e_expect_row 4 "LOOP     0102    3d      DCR A"

# One line inserted before the loop, jump addresses relocated.
e2e_keys F2
e2e_wait_for "Сколько команд вставить?"
e2e_type 1; e2e_keys Enter
e2e_wait_for "Да/Y      Нет/N"
e2e_type y
e2e_wait_row 5 "LOOP     0103    3d      DCR A"
e2e_expect_row 5 "LOOP     0103    3d      DCR A"
e2e_expect_row 10 "0108    0b        Мл.байт:"   # JMP 010a became 010b
e2e_expect_row 7 "0105    ff        Мл.байт:LOOP"

# The assembly pass fills the label's new address.
e2e_keys F4
e2e_wait_row 7 "0105    03"
e2e_expect_row 7 "0105    03        Мл.байт:LOOP"
e2e_expect_row 8 "0106    01        Ст.байт"

# The whole program printed, 20 lines a sheet: no sheet wait, two keys at the end.
e2e_keys F5
e2e_wait_for "Печать всей пpогpаммы ?"
e2e_keys Enter
e2e_wait_for "Введите число стpок на лист"
e2e_type 20; e2e_keys Enter
e2e_wait_for "Введите имя пpогpаммы"
e2e_type "LOOP TEST"; e2e_keys Enter
e2e_wait_for "Введите фамилию и дату"
e2e_type "Иванов"; e2e_keys Enter
e2e_wait_for "Остановка и пpодолжение"
e2e_keys a b
e2e_wait_gone "Остановка и пpодолжение"
prn="$E2E_WS/PRN.TXT"
[ -f "$prn" ] || e2e_fail "no PRN.TXT"
grep -qF "*************************LOOP TEST*************************" "$prn" || e2e_fail "title block missing"
grep -qF "  LOOP  0103    3d   DCR A" "$prn" || e2e_fail "labelled line missing"
grep -qF "        0105    03     Мл.байт:LOOP" "$prn" || e2e_fail "filled operand missing"
grep -qF "        0108    0b     Мл.байт:" "$prn" || e2e_fail "relocated operand missing"
[ "$(grep -c $'\r$' "$prn")" -eq 17 ] || e2e_fail "PRN.TXT should have 17 CR LF lines"

e2e_leave_unsaved
echo "editing: ok"
