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
