# The path of a student: F4 at the start screen, an exercise from the list,
# its statement, the editor on an empty program at the exercise's address,
# the program typed, a check that finds the difference, the mend, a check
# that passes, and the mark in the list the next time.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

e2e_start "$BUILD"
e2e_wait_for "F4-задания"
e2e_keys F4
e2e_wait_for "Enter - условие задания"
e2e_expect_row 4 "03-lda-sta      Копирование байта в памяти"

e2e_keys Down Down Enter
e2e_wait_for "Пример 1. До:    [8000]=3C"
e2e_expect_row 3 "Копирование байта в памяти"
e2e_keys Enter
e2e_wait_for "F1 команды F2 вставить"
e2e_expect_row 2 "0800"

# LDA 8000, STA 8001, HLT: the copy to 8010 is missing.
e2e_type "lda "
e2e_keys Enter
e2e_type "0080"
e2e_type "sta "
e2e_keys Enter
e2e_type "0180"
e2e_type "hlt"
e2e_keys Enter
e2e_wait_for "0807"
e2e_keys F6
e2e_wait_for "Проверить программу"
e2e_keys F5
e2e_wait_for "Случай 1: [8010] = 00, ожидалось 3C"
e2e_keys Space
e2e_wait_for "HLT"

# Over the HLT: STA 8010, then HLT again.
e2e_keys Up
e2e_type "sta "
e2e_keys Enter
e2e_type "1080"
e2e_type "hlt"
e2e_keys Enter
e2e_keys F6
e2e_wait_for "Проверить программу"
e2e_keys F5
e2e_wait_for "Верно"
e2e_wait_for "Задание отмечено как решённое."
grep -qx $'03-lda-sta\r' "$E2E_WS/RESHENO.TXT" || e2e_fail "RESHENO.TXT: $(cat "$E2E_WS/RESHENO.TXT" 2>&1)"
e2e_keys Space
e2e_leave_unsaved

# Started again in the same directory, the list marks it.
ws="$E2E_WS"
tmux kill-server 2>/dev/null || true
e2e_start "$BUILD" "cp '$ws/RESHENO.TXT' ."
rm -rf "$ws"
e2e_wait_for "F4-задания"
e2e_keys F4
e2e_wait_for "Enter - условие задания"
e2e_expect_row 4 " √ 03-lda-sta"
e2e_keys Escape
e2e_wait_for "F4-задания"
e2e_keys F7
e2e_wait_exit
echo "exercises: ok"
