# An 8-colour terminal (TERM=xterm): the listing is yellow on blue, the text
# typed on the current line is black on light grey (the terminal's white),
# and the simulator's current line stands out in light grey.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

# The colour codes in effect where TEXT first appears on screen row N.
colours_before() {
  local line
  line=$(tmux capture-pane -t "$E2E_SESSION" -p -e | sed -n "${1}p")
  printf '%s' "${line%%"$2"*}"
}
# Background colour COLOUR (40-47) set somewhere in the codes given.
has_background() { printf '%s' "$1" | grep -qE $'\e\\[([0-9;]*;)?'"$2"'(;[0-9;]*)?m'; }

E2E_TERM=xterm e2e_new_program "$BUILD" 0100
e2e_type "mvi a"
e2e_wait_for "mvi a"
typed=$(colours_before 2 "mvi a")
typed=${typed##*$'\e[0m'}   # the codes since the last reset
has_background "$typed" 47 || e2e_fail "typed text not on light grey"
case "$typed" in *$'\e[30m'*) ;; *) e2e_fail "typed text not black" ;; esac
case "$typed" in *$'\e[1m'*) e2e_fail "typed text bold: bright on the terminal's white" ;; esac
e2e_keys Enter
e2e_type "05"
e2e_type "hlt"; e2e_keys Enter
e2e_wait_for "HLT"
has_background "$(colours_before 4 0102)" 44 || e2e_fail "listing not on blue"

e2e_keys F8
e2e_wait_for "КЛАВИШИ СИМУЛЯТОРА"
e2e_keys Space
e2e_wait_for "начальный адpес"
e2e_type 0100
e2e_type 8000
e2e_type 80ff
e2e_wait_for "T=0.000000"
has_background "$(colours_before 2 0100)" 47 || e2e_fail "current line not on light grey"
has_background "$(colours_before 3 0101)" 47 && e2e_fail "a line that is not current on light grey"
has_background "$(colours_before 3 0101)" 44 || e2e_fail "simulator listing not on blue"
e2e_keys F2
e2e_wait_for "T=0.000007"
has_background "$(colours_before 4 0102)" 47 || e2e_fail "current line did not move on"
has_background "$(colours_before 2 0100)" 47 && e2e_fail "the line left still on light grey"
echo "eight_colours: ok"
