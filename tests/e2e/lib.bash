# Helpers for end-to-end tests: the real binary in an 80 x 25 tmux session.
# Source it, then: e2e_start BUILD_DIR; e2e_keys ...; e2e_wait_for TEXT; ...
# A failing check prints the screen and exits 1; the session and the temporary
# workspace are always removed.

E2E_SESSION="t8080_e2e_$$_$RANDOM"
E2E_WS=""
# A server of our own, its socket in a directory of our own: a developer's
# tmux and other test runs are not touched, and nothing stays behind.
E2E_SOCKET_DIR=$(mktemp -d)
tmux() { command tmux -S "$E2E_SOCKET_DIR/tmux" "$@"; }

e2e_cleanup() {
  tmux kill-server 2>/dev/null || true
  rm -rf "$E2E_SOCKET_DIR"
  [ -n "$E2E_WS" ] && rm -rf "$E2E_WS"
}
trap e2e_cleanup EXIT

# e2e_launch DIR PROGRAM [VAR=VALUE...]: PROGRAM in DIR in a fresh 80 x 25
# session (the one before, if any, ended), with the variables given and TERM
# $E2E_TERM (xterm-256color unless set); "E2E_EXITED <status>" follows its end,
# then the command $E2E_AFTER if set.
e2e_launch() {
  local dir="$1" program="$2"
  shift 2
  type -P tmux >/dev/null || { echo "tmux missing"; exit 1; }
  tmux kill-session -t "$E2E_SESSION" 2>/dev/null || true
  tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "cd '$dir' && env TERM=${E2E_TERM:-xterm-256color} LANG=C.UTF-8 LC_ALL=C.UTF-8 $* '$program'; echo E2E_EXITED \$?; ${E2E_AFTER:-true}; sleep 30"
}

# e2e_start BUILD_DIR [SETUP_CMD]: starts BUILD_DIR/trainer8080 in a fresh
# temporary workspace (the program's current directory, in $E2E_WS).
# SETUP_CMD, if given, runs in the workspace first (e.g. to copy fixtures).
e2e_start() {
  E2E_WS=$(mktemp -d)
  [ -n "${2:-}" ] && (cd "$E2E_WS" && eval "$2")
  e2e_launch "$E2E_WS" "$1/trainer8080"
}

# e2e_new_program BUILD_DIR ADDR: starts the program, F1 at the start screen,
# and the start address; the cursor then stands in line 0's mnemonic field.
e2e_new_program() {
  e2e_start "$1"
  e2e_begin_program "$2"
}

# e2e_begin_program ADDR: from the start screen, F1 and the start address.
e2e_begin_program() {
  e2e_wait_for "F1-пpогpаммиpование"
  e2e_keys F1
  e2e_wait_for "начальный адpес"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_for "$1"
}

# e2e_simulate START FIRST LAST: F8 in the editor, the simulator's key page
# closed, the start address and the RAM range; waits for the simulator screen.
e2e_simulate() {
  e2e_keys F8
  e2e_wait_for "КЛАВИШИ СИМУЛЯТОРА"
  e2e_keys Space
  e2e_wait_for "начальный адpес"
  e2e_type "$1"
  e2e_wait_for "начальный адpес ОЗУ"
  e2e_type "$2"
  e2e_wait_for "конечный адpес ОЗУ"
  e2e_type "$3"
  e2e_wait_for "Pегистp пpизнаков"
}

# e2e_keys KEY...: tmux send-keys names (F1, Enter, Escape, Up, ...) or text.
# Keys queue up in order; only Esc waits out the escape delay, or what
# follows it would make Alt+key.
e2e_keys() {
  tmux send-keys -t "$E2E_SESSION" "$@"
  case " $* " in *" Escape "*) sleep 0.15 ;; esac
}
# e2e_type TEXT: literal text, UTF-8 included (a leading '-' too).
e2e_type() { tmux send-keys -t "$E2E_SESSION" -l -- "$1"; }

e2e_screen() { tmux capture-pane -t "$E2E_SESSION" -p; }

# e2e_signal SIG: sends SIG (TERM, HUP, ...) to the program in the pane.
e2e_signal() {
  local shell_pid program_pid
  shell_pid=$(tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')
  program_pid=$(pgrep -P "$shell_pid" -x trainer8080)
  [ -n "$program_pid" ] || e2e_fail "program not found"
  kill "-$1" "$program_pid"
}
# e2e_row N: screen row N (1-based) as the terminal shows it.
e2e_row() { e2e_screen | sed -n "${1}p"; }

e2e_fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  e2e_screen
  echo "----------------"
  exit 1
}

# e2e_wait_for TEXT [SECONDS]: waits until TEXT appears anywhere on screen.
e2e_wait_for() {
  local text="$1" limit="${2:-10}" t=0
  while ! e2e_screen | grep -qF -- "$text"; do
    sleep 0.05
    t=$((t + 1))
    if [ $t -ge $((limit * 20)) ]; then e2e_fail "timed out waiting for: $text"; fi
  done
  return 0
}

# e2e_wait_gone TEXT [SECONDS]: waits until TEXT is no longer on screen.
e2e_wait_gone() {
  local text="$1" limit="${2:-10}" t=0
  while e2e_screen | grep -qF -- "$text"; do
    sleep 0.05
    t=$((t + 1))
    if [ $t -ge $((limit * 20)) ]; then e2e_fail "still on screen: $text"; fi
  done
  return 0
}

# e2e_wait_row N TEXT [SECONDS]: waits until screen row N contains TEXT.
e2e_wait_row() {
  local limit="${3:-10}" t=0
  while ! e2e_row "$1" | grep -qF -- "$2"; do
    sleep 0.05
    t=$((t + 1))
    if [ $t -ge $((limit * 20)) ]; then e2e_fail "row $1 lacks: $2"; fi
  done
  return 0
}

# e2e_expect_row N TEXT: row N contains TEXT.
e2e_expect_row() {
  e2e_row "$1" | grep -qF -- "$2" || e2e_fail "row $1 lacks: $2"
}

# e2e_wait_exit [SECONDS]: waits until the program has ended; fails unless it
# exited with status 0.
e2e_wait_exit() {
  e2e_wait_for "E2E_EXITED" "${1:-10}"
  e2e_screen | grep -qF "E2E_EXITED 0" || e2e_fail "program did not exit cleanly"
}

# e2e_leave_unsaved: F7 in the editor, answers Да to the question about the
# unsaved program, and waits for a clean exit.
e2e_leave_unsaved() {
  e2e_keys F7
  e2e_wait_for "Выйти без записи?"
  e2e_type y
  e2e_wait_exit
}
