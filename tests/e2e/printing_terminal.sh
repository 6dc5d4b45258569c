#!/usr/bin/env bash
# The wait for the printer in a real terminal (a detached tmux pane), with a
# stand-in for lp on PATH that keeps the page a while.  The worked example is
# entered, calculated and printed ("y").
#   slow     the spooler takes a few seconds: the notice is on the screen
#            while it works and gone once it has taken the page, and the
#            session goes on to the settings menu
#   ctrl-c   the spooler hangs, shrugging off SIGINT: Ctrl-C at the notice
#            ends the program by SIGINT with the terminal handed back, the
#            page saved and the spooler gone
#
# Usage: printing_terminal.sh PATH_TO_RODPUMP SCENARIO
# Exit status 77 means tmux is missing and the test is skipped.
set -u

program=$1
scenario=$2

socket_name=rodpump-printing
. "$(dirname "$0")/tmux_common.sh"

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed in scenario $scenario"
    exit 1
  fi
  echo "scenario $scenario passed"
  exit 0
}

# The program in a 100x30 pane, in the work directory (where an undelivered
# page is saved) with the stand-in first on PATH.  The wrapper records the
# terminal modes before and after and the exit status; its INT trap keeps it
# alive through Ctrl-C while the program gets the default action.
mkdir "$work/bin"
start_program() {
  tm new-session -d -s rp -x 100 -y 30 \
    "sh -c 'trap \"true\" INT; cd \"$work\"; stty -g > before; PATH=\"$work/bin:\$PATH\" \"$program\"; echo \$? > status; stty -g > after; echo rodpump-has-ended; exec sleep 600'"
}

enter_and_print() {
  enter_hand_calculation_case
  wait_or_finish "Select parameter to change or n"
  tm send-keys -t rp n Enter
  wait_or_finish "Do you want to display the RP11-L intermediate design factors, (y/n)?"
  tm send-keys -t rp n
  wait_or_finish "Is print out desired (y/n)"
  tm send-keys -t rp y
}

notice="     Handing the page to the printer; it is saved to a file if that does"

# The pane shows nothing but the notice: the blank screen the report leaves,
# with the two lines of the notice on rows 5 and 6.
check_notice_screen() {
  tm capture-pane -p -t rp > "$work/pane"
  [ "$(sed -n 5p "$work/pane")" = "$notice" ] &&
    [ "$(sed -n 6p "$work/pane")" = "     not finish within 60 seconds." ] &&
    [ "$(grep -c . "$work/pane")" = 2 ] ||
    { fail "the notice is not alone on rows 5 and 6"; cat "$work/pane"; }
}

wait_for_status() {
  for _ in $(seq 100); do
    [ -s "$work/status" ] && return 0
    sleep 0.1
  done
  fail "the program did not end"
  finish
}

case $scenario in
  slow)
    printf '#!/bin/sh\nsleep 3\ncat > "%s"\n' "$work/received" > "$work/bin/lp"
    chmod +x "$work/bin/lp"
    start_program
    enter_and_print
    wait_or_finish "$notice"
    check_notice_screen
    # The page taken, the settings menu comes and the notice is gone.
    for _ in $(seq 100); do
      tm capture-pane -p -t rp | grep -qF "Select parameter to change or n" && break
      sleep 0.1
    done
    tm capture-pane -p -t rp | grep -qF "Select parameter to change or n" ||
      fail "the settings menu did not come after the page was taken"
    tm capture-pane -p -t rp | grep -qF "Handing the page" && fail "the notice stayed on the screen"
    [ -s "$work/received" ] || fail "the spooler got no page"
    tm send-keys -t rp 0 Enter
    wait_or_finish "0-Exit program"
    tm send-keys -t rp 0
    wait_for_status
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
    ls "$work"/rodpump-page-* >/dev/null 2>&1 && fail "a page was saved as undelivered"
    ;;

  ctrl-c)
    # SIGINT stays ignored across exec: the terminal's Ctrl-C cannot end
    # the stand-in, only the program can.
    printf '#!/bin/sh\necho $$ > "%s"\ntrap "" INT\nexec sleep 60\n' "$work/spooler-pid" > "$work/bin/lp"
    chmod +x "$work/bin/lp"
    start_program
    enter_and_print
    wait_or_finish "$notice"
    check_notice_screen
    spooler=$(cat "$work/spooler-pid" 2>/dev/null)
    [ -n "$spooler" ] && kill -0 "$spooler" 2>/dev/null || fail "the stand-in spooler is not running"
    tm send-keys -t rp C-c
    wait_for_status
    wait_or_finish rodpump-has-ended
    [ "$(cat "$work/status")" = 130 ] || fail "exit status $(cat "$work/status"), expected 130"
    cmp -s "$work/before" "$work/after" ||
      fail "terminal modes not restored (before $(cat "$work/before"), after $(cat "$work/after"))"
    tm capture-pane -p -t rp | grep -qE 'Handing the page|The page was not printed:' &&
      fail "the program's screen is still on the pane"
    if [ -n "$spooler" ] && kill -0 "$spooler" 2>/dev/null; then
      fail "the spooler $spooler outlived the program"
      kill "$spooler"
    fi
    page=$(ls "$work"/rodpump-page-*.txt 2>/dev/null)
    if [ -z "$page" ]; then
      fail "the page was not saved"
    else
      grep -qF "        Smith, J.                                     12/20/26"$'\r' "$page" ||
        fail "the saved page is not the report"
      # The screen that named the file went with the terminal; the shell's
      # pane keeps the line that names it.
      tm capture-pane -p -J -t rp | grep -qF "rodpump: the page was not printed; it was saved to $page" ||
        fail "no line on the pane names the saved page"
    fi
    ;;

  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

finish
