# TERM values the program cannot use as they are: no terminal at all, a TERM
# without cursor addressing, and a TERM this system has no entry for (run as
# xterm-256color, said once on stderr after the end); and what the program
# leaves on a terminal without an alternate screen; a stand-in for a key a
# terminal lacks; the way out of one too small.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

out=$(TERM=xterm-256color LANG=C.UTF-8 "$BUILD/trainer8080" </dev/null 2>&1)
rc=$?
[ $rc -eq 1 ] || e2e_fail "not a terminal: rc $rc"
case "$out" in *"stdin and stdout must both be"*) ;; *) e2e_fail "not a terminal: $out" ;; esac

# run_as TERM [VAR=VALUE]: the program in a fresh pane under that TERM.
run_as() { E2E_TERM="$1" e2e_launch /tmp "$BUILD/trainer8080" ${2:-}; }

run_as dumb
e2e_wait_for "E2E_EXITED 1"
e2e_screen | grep -qF "TERM=dumb cannot place the cursor" || e2e_fail "dumb not refused"

run_as no-such-terminal-here
e2e_wait_for "F1-пpогpаммиpование"
e2e_signal TERM
e2e_wait_for "E2E_EXITED"
[ "$(e2e_screen | grep -c 'TERM=no-such-terminal-here is not in')" -eq 1 ] || e2e_fail "fallback not said once"
# Terminals without an alternate screen: F7 leaves a clean screen, not the
# program's last one under the shell's prompt.
for kind in linux vt100; do
  run_as "$kind"
  e2e_wait_for "F1-пpогpаммиpование"
  e2e_keys F7
  e2e_wait_for "E2E_EXITED 0"
  e2e_screen | grep -qF "пpогpамм" && e2e_fail "TERM=$kind: the program's screen was left behind"
done
# A resize while a key's bytes are still coming does not cut the key: ESC,
# a resize, then the rest of F1 within the escape delay.
run_as xterm-256color ESCDELAY=2000
e2e_wait_for "F1-пpогpаммиpование"
tmux send-keys -t "$E2E_SESSION" -H 1b
tmux resize-window -t "$E2E_SESSION" -x 81 -y 25
sleep 0.2
tmux send-keys -t "$E2E_SESSION" -l OP
e2e_wait_for "начальный адpес"

# A vt220 has no F5 (it is Break there): Ctrl+R stands in for it.
run_as vt220
e2e_begin_program 0800
e2e_keys C-r
e2e_wait_for "Печать всей пpогpаммы ?"

# A terminal that cannot grow (a real vt100 has 24 rows): Ctrl+C leaves.
run_as vt100
tmux resize-window -t "$E2E_SESSION" -x 80 -y 24
e2e_wait_for "сейчас 80 x 24"
e2e_wait_for "Ctrl+C leaves"
e2e_keys C-c
e2e_wait_for "E2E_EXITED 130"
echo "terminal_kinds: ok"
