#!/usr/bin/env bash
# One whole session in a real terminal (a detached tmux pane), as a user has
# it: the opening screens, main-menu key "2", the entry of the worked example,
# "n" to calculate, the results, "y" to print, one change in the settings
# menu and a recalculation, then "0" twice.  The printed page goes to a file
# through RODPUMP_PRINTER; it must hold the figures, end with a form feed, and
# no page may have been left behind as undelivered.
#
# Usage: full_session.sh PATH_TO_RODPUMP
# Exit status 77 means tmux is missing and the test is skipped.
set -u

program=$1

socket_name=rodpump-session
. "$(dirname "$0")/tmux_common.sh"
printer=$work/printer

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "full session passed"
  exit 0
}

# A missing text ends the session, since every later key would answer the
# wrong question.

# The pane shows the text now.
expect_text() {
  tm capture-pane -p -t rp | grep -qF -- "$1" || fail "the pane does not show \"$1\""
}


# The settings menu waiting for a selection (its prompt at the end of the pane).
wait_for_settings_menu() {
  for _ in $(seq 100); do
    if tm capture-pane -p -t rp | grep -v '^ *$' | tail -1 |
      grep -qx '     Select parameter to change or n *'; then
      return 0
    fi
    sleep 0.1
  done
  fail "the settings menu never waited for a selection"
  finish
}

# Runs in the work directory, so a page saved as undelivered would land there.
tm new-session -d -s rp -x 100 -y 30 \
  "sh -c 'cd \"$work\" && RODPUMP_PRINTER=\"$printer\" \"$program\"; echo \$? > \"$work/status\"; echo rodpump-has-ended; exec sleep 600'"

enter_hand_calculation_case

wait_for_settings_menu
expect_text "                   6-Stroke length          64"
tm send-keys -t rp n Enter
wait_or_finish "Do you want to display the RP11-L intermediate design factors, (y/n)?"
tm send-keys -t rp n
wait_or_finish "Is print out desired (y/n)"
for figures in \
  "Data Input:      Smith, J.     Well 7     12/20/26" \
  "              Maximum Stress    = 24682" \
  "              Allowable stress  = 33371         10/8 =  0" \
  "              Peak Torque       = 178358         7/8 =  1689" \
  "              Rod HP            = 10             6/8 =  3310" \
  "              S/C or Nema D HP  = 20"; do
  expect_text "$figures"
done
tm capture-pane -p -t rp | grep -qF "Incorrect entry" && fail "the worked example was taken as an incorrect entry"
tm capture-pane -p -t rp | grep -qF "ROD STRESS WARNING" && fail "the worked example has no stress warning"
tm send-keys -t rp y

# One change, then the same case again with the shorter stroke.
wait_for_settings_menu
tm send-keys -t rp 6 Enter
answer "Enter stroke length" 54
wait_or_finish "                   6-Stroke length          54"
wait_for_settings_menu
tm send-keys -t rp n Enter
wait_or_finish "Do you want to display the RP11-L intermediate design factors, (y/n)?"
tm send-keys -t rp n
wait_or_finish "Is print out desired (y/n)"
expect_text "Stroke length  54"
tm capture-pane -p -t rp | grep -qF "Maximum Stress    = 24682" && fail "the recalculation kept the old results"
tm send-keys -t rp n

wait_for_settings_menu
tm send-keys -t rp 0 Enter
wait_or_finish "0-Exit program"
tm send-keys -t rp 0

for _ in $(seq 100); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
if [ ! -s "$work/status" ]; then
  fail "the program did not end after \"0\" in the main menu"
  finish
fi
status=$(cat "$work/status")
[ "$status" = 0 ] || fail "exit status $status, expected 0"

# The page: the figures of the first calculation under the printed labels,
# CR LF line ends, one form feed at the very end.
if [ ! -s "$printer" ]; then
  fail "no page reached $printer"
  finish
fi
for line in \
  "        Smith, J.                                     12/20/26" \
  "        Stroke length  64   Strokes per min  15         API rod desg  76 " \
  "                   Max Stress          24682 " \
  "                   Allowable stress    33371         10/8 =  0 " \
  "                   Peak Torque         178358         7/8 =  1689 " \
  "                   Bbls. @ 80%         179            5/8 =  0 " \
  "                   S/C or Nema D HP    20 "; do
  grep -qF -- "$line"$'\r' "$printer" || fail "the page lacks the line \"$line\""
done
[ "$(tail -c 3 "$printer" | od -An -c | tr -d ' ')" = '\f\r\n' ] || fail "the page does not end with a form feed, CR, LF"
[ "$(tr -cd '\f' < "$printer" | wc -c)" = 1 ] || fail "the printer file holds other than exactly one page"
if grep -qv $'\r$' "$printer"; then fail "a printed line does not end with CR LF"; fi
ls "$work"/rodpump-page-* >/dev/null 2>&1 && fail "a page was saved as undelivered"

finish
