# Shared by the terminal tests: checks the program and tmux, starts a private
# tmux server for the run, and offers the checks a test is built from.
# Sourced with the program's path in $program and a name for the socket in
# $socket_name; exits 77 (skip) when tmux is missing.

if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed, so the program cannot be run in a terminal"
  exit 77
fi
case $program in /*) ;; *) program=$PWD/$program ;; esac
if [ ! -x "$program" ]; then
  echo "FAIL: $program is not an executable"
  exit 1
fi

socket=$socket_name-$$
work=$(mktemp -d)
export TERM=xterm-256color
tm() { tmux -f /dev/null -L "$socket" "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
# A session that lives as long as the test, so that the server does not exit
# whenever a scenario's own session ends: a new session started while the
# last one's server is still shutting down fails with "server exited
# unexpectedly".
tm new-session -d -s keeper "exec sleep 100000" || { echo "FAIL: tmux cannot start"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  echo "--- pane ---"
  tm capture-pane -p -t rp 2>/dev/null
  echo "------------"
  failures=$((failures + 1))
}

# Waits up to ~10 s until the pane shows the text.
wait_for_text() {
  local text=$1
  for _ in $(seq 100); do
    if tm capture-pane -p -t rp 2>/dev/null | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed \"$text\""
  return 1
}

# The tests that script a session define finish, which reports and exits;
# these wait for the pane and end the test through it when a text never comes.
wait_or_finish() { wait_for_text "$1" || finish; }

# Answers a typed prompt once it is on the pane: the line, then Enter.  The
# pane capture drops trailing blanks, so prompts are given without them.
answer() {
  wait_or_finish "$1"
  tm send-keys -t rp -l -- "$2"
  tm send-keys -t rp Enter
}

# From the opening screens through main-menu key 2 to the end of the entry of
# the hand-calculation case (Smith, J., Well 7, 12/20/26; rod 76, 1.5 in
# plunger at 5000 ft, fluid at 4500 ft, 64 in at 15 strokes/min, grade D,
# water, anchored tubing).
enter_hand_calculation_case() {
  wait_or_finish "This program runs for Valid API rod strings"
  tm send-keys -t rp x
  wait_or_finish "***NOTICE***"
  tm send-keys -t rp x
  wait_or_finish "2-Calculate with absolute RP11-L compatibility"
  tm send-keys -t rp 2
  answer "Enter 1 for Conventional (RP11-L) or 2 for (Alt.) Front Lever unit" 1
  answer "Enter Date" "12/20/26"
  answer "Enter Operators Name" "Smith, J."
  answer "Enter Well Name" "Well 7"
  answer "Enter Depth of Pump" 5000
  answer "Enter Pumping Fluid Level" 4500
  answer "Enter Plunger Size" 1.5
  answer "Enter Stroke Length" 64
  answer "Enter API Rod Designation" 76
  answer "Enter Rod Type- K,C,D,S" D
  answer "Enter Spec. Grav. of Fluid" 1
  answer "Enter strokes per min." 15
  answer "1.9, 2.375, 2.875, 3.5, 4.0, 4.5" y
}
