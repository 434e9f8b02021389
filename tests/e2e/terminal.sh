# The terminal backend in a real terminal: colours, the too-small message with
# the current size (on a row of its own where the terminal is narrow) and
# redraw on resize, and the terminal given back intact after SIGTERM.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

# After the program: the terminal modes that matter, on one line.
E2E_AFTER="stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|icrnl)' | tr '\n' ' '; echo" e2e_start "$BUILD"

e2e_wait_for "F1-пpогpаммиpование"

# Yellow on black in the header row: the 256-colour palette entries nearest
# to the VGA colours. (A capture shows colour changes only, and blank cells
# cleared in a colour not at all, so one row is what can be checked.)
header=$(tmux capture-pane -t "$E2E_SESSION" -p -e | sed -n 1p)
case "$header" in *"38;5;227m"*"48;5;16m"*|*"48;5;16m"*"38;5;227m"*) ;; *) e2e_fail "header not yellow on black" ;; esac

tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_wait_for "сейчас 60 x 20"
e2e_wait_for "it is 60 x 20"
# Too narrow for a whole line: the size goes on a row of its own.
tmux resize-window -t "$E2E_SESSION" -x 30 -y 12
e2e_wait_for "сейчас 30 x 12"
e2e_wait_for "it is 30 x 12"
tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_for "F1-пpогpаммиpование"
e2e_expect_row 1 "метка  адpес"

e2e_signal TERM
e2e_wait_for "E2E_EXITED"
e2e_screen | grep -qxF "E2E_EXITED 143" || e2e_fail "no exit by SIGTERM"
e2e_wait_for "icanon"
for mode in icanon echo icrnl; do
  e2e_screen | grep -qE "(^| )$mode( |$)" || e2e_fail "terminal mode $mode not restored"
done
echo "terminal: ok"
