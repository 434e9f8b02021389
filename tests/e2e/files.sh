# Program files in a real terminal: a program typed, saved with F6 and its
# save entry, the program left; started again, F2 opens the file and shows
# the same listing. Then F3 at the start screen starts a demonstration
# program in the simulator at once.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

# The program again in the same workspace, so the saved file is there.
e2e_restart() { e2e_launch "$E2E_WS" "$BUILD/trainer8080"; }

e2e_new_program "$BUILD" 0800

# START: MVI A,05 with a comment; HLT
e2e_type "MVI A  пять в A"
e2e_keys Enter
e2e_wait_for "DATA"
e2e_type "05"
e2e_type "HLT"
e2e_keys Enter
e2e_wait_for "0803"
listing=$(e2e_screen | sed -n '2,4p' | cut -c1-56)
echo "$listing" | grep -qF "пять в A" || e2e_fail "comment not in the listing"

e2e_keys F6
e2e_wait_for "Меню редактора"
e2e_keys F1
e2e_wait_for "Введите имя файла"
e2e_type "E2E"
e2e_keys Enter
e2e_wait_for "Записано пpогpамма 3 байт"
e2e_keys Space
e2e_keys F7
e2e_wait_exit
[ -f "$E2E_WS/ZJE2E" ] || e2e_fail "ZJE2E not in the current directory"
[ "$(stat -c %s "$E2E_WS/ZJE2E")" = 103 ] || e2e_fail "ZJE2E is not 18 + 3 * 8 + 2 * 26 + 9 bytes"

e2e_restart
e2e_wait_for "F1-пpогpаммиpование"
e2e_keys F2
e2e_wait_for "E2E"
e2e_expect_row 2 "E2E"
e2e_keys Enter
e2e_wait_for "F8 выполнить"
e2e_wait_for "HLT"
[ "$(e2e_screen | sed -n '2,4p' | cut -c1-56)" = "$listing" ] || e2e_fail "the opened listing differs"
e2e_keys F7
e2e_wait_exit

# F3: the demonstrations beside the program; the one chosen shows its
# remarks, then starts in the simulator.
e2e_restart
e2e_wait_for "F1-пpогpаммиpование"
e2e_keys F3
e2e_wait_for "DESJAT"
e2e_expect_row 2 "CHETN"
e2e_expect_row 3 "DESJAT"
e2e_keys Down Enter
e2e_wait_for "Демонстpационная пpогpамма DESJAT"
e2e_expect_row 6 "5978 + 2834 = 8812"
e2e_keys Space   # closes the remarks
e2e_wait_for "КЛАВИШИ СИМУЛЯТОРА"
e2e_keys Space   # closes the simulator's introductory page
e2e_wait_for "Pегистp пpизнаков"
e2e_expect_row 25 "F2 шаг"
e2e_expect_row 2 "0000    21"
e2e_keys F5
e2e_wait_for "8f11    88"   # the RAM panel: 5978 + 2834 = 8812
e2e_keys F7
e2e_wait_for "F8 выполнить"
e2e_keys F7
e2e_wait_exit
echo "files: ok"
