# F1 in the editor: the help menu from the real MENU.TXT beside the program,
# in Cyrillic; a page opens and closes, the marker moves, Esc gives the
# listing back as it was.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

e2e_new_program "$BUILD" 0800
before=$(e2e_screen)

# The help menu: its heading and the five groups, the first on screen row 9.
e2e_keys F1
e2e_wait_for "Команды процессора 8080"
e2e_expect_row 9 "Пересылка данных"
e2e_expect_row 13 "Стек, порты, ОЗУ"

# Enter on the first entry opens the data transfer page; any key closes it.
e2e_keys Enter
e2e_wait_for "ПЕРЕСЫЛКА ДАННЫХ"
e2e_expect_row 6 "MOV r1,r2"
e2e_keys Space
e2e_wait_gone "ПЕРЕСЫЛКА ДАННЫХ"
e2e_expect_row 9 "Пересылка данных"

# Two rows down, Enter: the page of the logic group, as F3 would open it.
e2e_keys Down Down Enter
e2e_wait_for "ЛОГИКА, СРАВНЕНИЕ, СДВИГИ"
e2e_keys Space
e2e_wait_gone "ЛОГИКА, СРАВНЕНИЕ, СДВИГИ"

# Esc: the menu is gone and the editor's screen is as before.
e2e_keys Escape
e2e_wait_gone "Команды процессора 8080"
[ "$(e2e_screen)" = "$before" ] || e2e_fail "screen not restored after the help menu"

e2e_keys F7
e2e_wait_exit
echo "help: ok"
