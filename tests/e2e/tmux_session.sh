#!/usr/bin/env bash
# Runs rodpump in a real terminal (a detached tmux pane) and checks what a user
# would see: the screens, the exit status, and a terminal handed back in the
# state it was found.
#
# Usage: tmux_session.sh PATH_TO_RODPUMP SCENARIO
#   main_menu       through the opening screens (by an arrow key and Escape)
#                   to the main menu, then "0"
#   signals         every signal whose default action ends a program (Ctrl-C,
#                   Ctrl-\, kill -TERM, -PIPE, -USR1, -XFSZ, ... the real-time
#                   ones, the crash signals) ends it with that signal's status
#                   and the terminal handed back
#   small_terminal  a terminal shrunk below 80x25 shows a notice, swallows
#                   keys, and gives the session back untouched when enlarged
#   plain_terminals a terminal type that cannot place its cursor (dumb, one
#                   like xterm but without cursor addressing) or that is
#                   unknown runs the session as plain text, saying why
#   exported_size   LINES and COLUMNS exported smaller than the window do not
#                   make an 80x25 pane too small; its real size counts, also
#                   after a resize
# Exit status 77 means tmux is missing and the test is skipped.
set -u

program=$1
scenario=$2

socket_name=rodpump-test
. "$(dirname "$0")/tmux_common.sh"

# Waits up to ~10 s until the pane shows the words, whatever the line breaks
# and runs of blanks between them.
wait_for_words() {
  local words=$1
  for _ in $(seq 100); do
    if tm capture-pane -p -t rp 2>/dev/null | tr -s ' \n' '  ' | grep -qF -- "$words"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed the words \"$words\""
  return 1
}

# Waits up to ~10 s until the file exists and is not empty.
wait_for_file() {
  for _ in $(seq 100); do
    if [ -s "$1" ]; then return 0; fi
    sleep 0.1
  done
  fail "$1 was never written (the program did not end)"
  return 1
}

# Starts the program in a new pane of pane_columns x pane_lines (100x30
# unless the scenario sets them).  The wrapper shell records the
# terminal modes before and after, the exit status, and leaves a marker on the
# pane once the program has ended.  Its INT and QUIT traps (commands, so the
# program itself gets the default actions) keep the wrapper alive through
# Ctrl-C and Ctrl-\; no core file is written when a signal ends the program.
# Words given are put before the program's path (a command that starts it).
start_program() {
  rm -f "$work"/before "$work"/after "$work"/status
  tm new-session -d -s rp -x "${pane_columns:-100}" -y "${pane_lines:-30}" \
    "sh -c 'trap \"true\" INT QUIT; ulimit -c 0; stty -g > \"$work/before\"; $* \"$program\"; echo \$? > \"$work/status\"; stty -g > \"$work/after\"; echo rodpump-has-ended; exec sleep 600'"
}

# The pane's display modes: alternate screen, cursor visible, cursor keys in
# application mode, keypad in application mode.  A shell leaves them at
# "0 1 0 0"; curses sets the first, third and fourth.
pane_modes() { tm display -p -t rp '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}'; }
shell_pane_modes="0 1 0 0"

# The program has taken the terminal over, so that handing it back can be
# seen: the modes of the pane's tty and its display modes differ from a
# shell's.
check_terminal_taken() {
  local what=$1
  [ "$(pane_modes)" = "$shell_pane_modes" ] && fail "$what: the program never changed the pane's display modes"
  [ "$(stty -g <"$(tm display -p -t rp '#{pane_tty}')")" = "$(cat "$work/before")" ] &&
    fail "$what: the program never changed the terminal modes"
}

stop_session() { tm kill-session -t rp >/dev/null 2>&1; }

# The program has ended with the status, and the terminal is as it was found:
# the same modes, and the program's screen gone from the pane.
check_ended_cleanly() {
  local expected_status=$1 what=$2
  wait_for_file "$work/status" || return 1
  wait_for_text rodpump-has-ended || return 1
  local status
  status=$(cat "$work/status")
  [ "$status" = "$expected_status" ] || fail "$what: exit status $status, expected $expected_status"
  cmp -s "$work/before" "$work/after" ||
    fail "$what: terminal modes not restored (before $(cat "$work/before"), after $(cat "$work/after"))"
  local modes
  modes=$(pane_modes)
  [ "$modes" = "$shell_pane_modes" ] ||
    fail "$what: pane display modes \"$modes\" (alternate screen, cursor, cursor keys, keypad), expected \"$shell_pane_modes\""
  if tm capture-pane -p -t rp | grep -qE 'Main menu|This program runs|NOTICE|beam pumping systems'; then
    fail "$what: the program's screen is still on the pane"
  fi
}

# Presses keys through the two opening screens that wait for a key.  With
# ARROW_AND_ESCAPE, an Up arrow answers the first and Escape the second: the
# arrow's escape sequence must arrive as one key, or its later bytes would
# answer the next screens too.
go_to_main_menu() {
  local first=x second=x
  [ "${1:-}" = ARROW_AND_ESCAPE ] && first=Up second=Escape
  wait_for_text "This program runs for Valid API rod strings" || return 1
  tm send-keys -t rp "$first"
  wait_for_text "***NOTICE***" || return 1
  sleep 0.3
  if ! tm capture-pane -p -t rp | grep -qF "***NOTICE***"; then
    fail "one $first key went past more than one screen"
    return 1
  fi
  tm send-keys -t rp "$second"
  wait_for_text "Main menu" || return 1
  wait_for_text "0-Exit program" || return 1
}

program_pid() { ps -o pid= --ppid "$(tm list-panes -t rp -F '#{pane_pid}')" | tr -d ' ' | head -1; }

case $scenario in
  main_menu)
    start_program
    if go_to_main_menu ARROW_AND_ESCAPE; then
      tm send-keys -t rp 0
      check_ended_cleanly 0 '"0" in the main menu'
    fi
    stop_session
    ;;

  signals)
    # How the signal is delivered (a key typed at the terminal, or kill), the
    # key or signal, and for a key the signal it raises.  Each is sent while
    # the program pauses on the title screen and must end it with the status
    # the shell reports for that signal, 128 + its number.  A sanitizer
    # build would report SEGV, BUS and FPE itself and exit with its own
    # status; here they take the default action, as in the installed program.
    # The setting goes on the program's command line: the panes take their
    # environment from the tmux server, which was started before it.
    asan_options=ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0
    while read -r how what signal; do
      signal=${signal:-$what}
      start_program env "$asan_options"
      if wait_for_text "for the design of beam pumping systems"; then
        check_terminal_taken "$how $signal"
        case $how in
          key) tm send-keys -t rp "$what" ;;
          kill) kill "-$signal" "$(program_pid)" ;;
        esac
        check_ended_cleanly $((128 + $(kill -l "$signal"))) "$how $signal"
      fi
      stop_session
    done <<'CASES'
key  C-c  INT
key  C-\  QUIT
kill HUP
kill INT
kill QUIT
kill TERM
kill PIPE
kill USR1
kill USR2
kill ALRM
kill XCPU
kill XFSZ
kill VTALRM
kill PROF
kill TRAP
kill SYS
kill IO
kill PWR
kill STKFLT
kill RTMIN
kill RTMIN+1
kill RTMAX
kill SEGV
kill BUS
kill FPE
kill ILL
kill ABRT
CASES
    # A signal the program was started with ignored (as nohup does for
    # SIGHUP) stays ignored: the program goes on and ends by "0" as usual.
    start_program env --ignore-signal=USR1
    if wait_for_text "This program runs for Valid API rod strings"; then
      kill -USR1 "$(program_pid)"
      sleep 0.5
      [ -s "$work/status" ] && fail "an ignored SIGUSR1 ended the program"
      if go_to_main_menu; then
        tm send-keys -t rp 0
        check_ended_cleanly 0 '"0" after an ignored SIGUSR1'
      fi
    fi
    stop_session
    ;;

  small_terminal)
    start_program
    if go_to_main_menu; then
      tm resize-window -t rp -x 70 -y 20
      wait_for_words "this one is 70 columns by 20 lines. Enlarge it to continue."
      # Keys typed at the notice must not reach the program: "0" would end it.
      tm send-keys -t rp 0
      sleep 0.5
      [ -s "$work/status" ] && fail "a key typed at the notice reached the program"
      tm resize-window -t rp -x 80 -y 24
      wait_for_words "this one is 80 columns by 24 lines."
      tm resize-window -t rp -x 100 -y 30
      if wait_for_text "0-Exit program"; then
        tm capture-pane -p -t rp | grep -qF "Enlarge" && fail "the notice stayed after enlarging"
        tm send-keys -t rp 0
        check_ended_cleanly 0 '"0" after the terminal was enlarged again'
      fi
    fi
    stop_session
    ;;

  plain_terminals)
    # A type like xterm in every way but cursor addressing, from a terminal
    # database of the test's own.
    printf 'rodpump-no-cup|xterm without cursor addressing,\n\tcup@, use=xterm-256color,\n' >"$work/no-cup.src"
    tic -o "$work/terminfo" "$work/no-cup.src" 2>/dev/null || fail "tic cannot compile the type without cursor addressing"
    # The TERM of the pane, and the reason the program gives for plain text.
    while read -r type reason; do
      start_program env TERMINFO="$work/terminfo" TERM="$type"
      if wait_for_text "This program runs for Valid API rod strings"; then
        # The plain-text screens end with a line of 80 dashes, and nothing
        # of the terminal was taken over.
        tm capture-pane -p -t rp | grep -qx -- "$(printf '%080d' 0 | tr 0 -)" ||
          fail "TERM=$type: the title screen is not written as plain text"
        [ "$(pane_modes)" = "$shell_pane_modes" ] ||
          fail "TERM=$type: the pane's display modes were changed to \"$(pane_modes)\""
        tm capture-pane -p -J -S - -t rp |
          grep -qF -- "rodpump: $reason; using plain text on the standard streams" ||
          fail "TERM=$type: the program did not say \"$reason\""
        # Each key is a line of its own on plain streams.
        tm send-keys -t rp x Enter
        wait_for_text "***NOTICE***" && tm send-keys -t rp x Enter
        wait_for_text "0-Exit program" && tm send-keys -t rp 0 Enter
        if wait_for_file "$work/status"; then
          [ "$(cat "$work/status")" = 0 ] || fail "TERM=$type: exit status $(cat "$work/status"), expected 0"
          cmp -s "$work/before" "$work/after" || fail "TERM=$type: the terminal modes were changed"
        fi
      fi
      stop_session
    done <<'CASES'
dumb                   a terminal of type "dumb" cannot place its cursor
rodpump-no-cup         a terminal of type "rodpump-no-cup" cannot place its cursor
no-such-terminal-type  cannot drive a terminal of type "no-such-terminal-type"
CASES
    ;;

  exported_size)
    pane_columns=80 pane_lines=25
    start_program env LINES=5 COLUMNS=20
    if go_to_main_menu; then
      tm capture-pane -p -t rp | grep -qF "Enlarge" && fail "an 80x25 pane was called too small"
      tm resize-window -t rp -x 70 -y 20
      wait_for_words "this one is 70 columns by 20 lines. Enlarge it to continue."
      tm resize-window -t rp -x 80 -y 25
      if wait_for_text "0-Exit program"; then
        tm send-keys -t rp 0
        check_ended_cleanly 0 '"0" with LINES and COLUMNS exported'
      fi
    fi
    stop_session
    ;;

  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed in scenario $scenario"
  exit 1
fi
echo "scenario $scenario passed"
