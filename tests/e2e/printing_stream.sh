#!/usr/bin/env bash
# The printed page on its way out, with the program on redirected standard
# input and output: the worked example is entered, calculated and printed
# ("y"), and the page goes to a stand-in for lp found on PATH or to a named
# pipe in RODPUMP_PRINTER.  Checked: the bytes and arguments lp gets and the
# environment that chooses its queue; a pipe whose reader goes away mid-page;
# a spooler that hangs, the notice it brings and SIGINT during the wait (the
# page is saved, the spooler is gone, the program ends by the signal); and a
# spooler whose messages carry escape sequences and NUL bytes; typed names
# that carry them.
#
# Usage: printing_stream.sh PATH_TO_RODPUMP
set -u

program=$1
case $program in /*) ;; *) program=$PWD/$program ;; esac
work=$(mktemp -d)
background=""
cleanup() {
  [ -n "$background" ] && kill "$background" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL $scenario: $*"
  failures=$((failures + 1))
}

# The answers up to the print question, and "y" to it.
printf '%s\n' x x 2 1 12/20/26 'Smith, J.' 'Well 7' 5000 4500 1.5 64 76 D 1 15 y n n y > "$work/to-print"
# After a delivered page: the settings menu and the main menu, "0" each.
{ cat "$work/to-print"; printf '0\n0\n'; } > "$work/delivered"
# After an undelivered page: a key for its screen, then "0" twice.
{ cat "$work/to-print"; printf 'x\n0\n0\n'; } > "$work/undelivered"

notice='     Handing the page to the printer; it is saved to a file if that does'
saved_pages() { ls "$1"/rodpump-page-*.txt 2>/dev/null; }
# Whether the output of a run holds a phrase, however the screen broke it
# into lines.
says() { tr -s ' \n' '  ' < "$1" | grep -qF -- "$2"; }

# The page as the program prints it, to a file: the reference for the rest.
scenario="reference page"
mkdir "$work/reference"
(cd "$work/reference" && RODPUMP_PRINTER="$work/reference/page" timeout 60 "$program" \
  < "$work/delivered" > out 2> err)
[ $? -eq 0 ] || fail "exit status $?"
reference=$work/reference/page
if [ ! -s "$reference" ] || [ "$(tail -c 3 "$reference" | od -An -c | tr -d ' ')" != '\f\r\n' ]; then
  fail "no page ending in a form feed reached the printer file"
  exit 1
fi
# The reference less its final form feed: what the spooler must get.
head -c -3 "$reference" > "$work/spooled"
printf '\r\n' >> "$work/spooled"

# A stand-in for lp at the front of PATH, doing what the scenario's script says.
standin() {
  mkdir -p "$1/bin"
  printf '#!/bin/sh\n%s\n' "$2" > "$1/bin/lp"
  chmod +x "$1/bin/lp"
}

scenario="lp gets plain text"
dir=$work/plain
standin "$dir" "printf '%s\n' \"\$@\" > '$dir/arguments'
printf '%s\n' \"\$LPDEST\" \"\$PRINTER\" \"\$CUPS_SERVER\" > '$dir/environment'
cat > '$dir/received'"
(cd "$dir" && PATH="$dir/bin:$PATH" LPDEST=plotter-2 PRINTER=office CUPS_SERVER=localhost:6310 \
  timeout 60 "$program" < "$work/delivered" > out 2> err)
status=$?
[ $status -eq 0 ] || fail "exit status $status"
[ "$(cat "$dir/arguments" 2>/dev/null)" = $'-s\n-o\ndocument-format=text/plain' ] ||
  fail "lp got the arguments: $(tr '\n' ' ' < "$dir/arguments" 2>/dev/null)"
grep -qx raw "$dir/arguments" 2>/dev/null && fail "lp was asked for a raw job"
cmp -s "$dir/received" "$work/spooled" || fail "lp did not get the page less its final form feed"
[ "$(cat "$dir/environment" 2>/dev/null)" = $'plotter-2\noffice\nlocalhost:6310' ] ||
  fail "LPDEST, PRINTER and CUPS_SERVER did not reach lp"
[ -z "$(saved_pages "$dir")" ] || fail "a page was saved as undelivered"
[ $failures -eq 0 ] && echo "ok   $scenario"

# The pipe is kept full by the test, so the program waits to write; then the
# test reads a few bytes and closes its end, and the next write breaks the
# pipe.  The page is saved and the screen says so; the program goes on.
scenario="printer pipe whose reader goes away"
before=$failures
dir=$work/pipe
mkdir "$dir"
mkfifo "$dir/printer"
exec 3<> "$dir/printer"
head -c 65536 /dev/zero >&3
(cd "$dir" && RODPUMP_PRINTER="$dir/printer" timeout 60 "$program" \
  < "$work/undelivered" > out 2> err) 3<&- &
background=$!
for _ in $(seq 100); do
  grep -qF -- "$notice" "$dir/out" 2>/dev/null && break
  sleep 0.1
done
grep -qF -- "$notice" "$dir/out" || fail "the wait notice never appeared"
head -c 16 <&3 > /dev/null
exec 3<&-
wait "$background"
status=$?
background=""
[ $status -eq 0 ] || fail "exit status $status, expected 0 (141 is death by SIGPIPE)"
says "$dir/out" "could not be written to the printer file $dir/printer (Broken pipe)" ||
  fail "the screen does not say the pipe broke"
page=$(saved_pages "$dir")
[ -n "$page" ] && cmp -s "$page" "$reference" || fail "the page was not saved as printed"
grep -qF "     $page" "$dir/out" || fail "the screen does not name the saved file"
[ $failures -eq $before ] && echo "ok   $scenario"

# A spooler that hangs: the notice comes, then SIGINT.  The program was
# started with SIGINT at its default action, as from a terminal (a shell
# ignores it for background jobs).
scenario="SIGINT while the spooler hangs"
before=$failures
dir=$work/hang
standin "$dir" "echo \$\$ > '$dir/spooler-pid'
exec sleep 60"
(cd "$dir" && PATH="$dir/bin:$PATH" exec env --default-signal=INT "$program" \
  < "$work/undelivered" > out 2> err) &
background=$!
for _ in $(seq 100); do
  grep -qF -- "$notice" "$dir/out" 2>/dev/null && break
  sleep 0.1
done
grep -qF -- "$notice" "$dir/out" || fail "the wait notice never appeared"
grep -qF '     not finish within 60 seconds.' "$dir/out" || fail "the notice does not give the time limit"
spooler=$(cat "$dir/spooler-pid" 2>/dev/null)
[ -n "$spooler" ] && kill -0 "$spooler" 2>/dev/null || fail "the stand-in spooler is not running"
kill -INT "$background"
wait "$background"
status=$?
background=""
[ $status -eq 130 ] || fail "exit status $status, expected 130 (ended by SIGINT)"
if [ -n "$spooler" ] && kill -0 "$spooler" 2>/dev/null; then
  fail "the spooler $spooler outlived the program"
  kill "$spooler"
fi
page=$(saved_pages "$dir")
[ -n "$page" ] && cmp -s "$page" "$reference" || fail "the page was not saved as printed"
grep -qF "     $page" "$dir/out" || fail "the last screen does not name the saved file"
says "$dir/out" 'was stopped because the program was ended by SIGINT (Ctrl-C)' ||
  fail "the last screen does not say why"
[ $failures -eq $before ] && echo "ok   $scenario"

# A spooler that fails with escape sequences and NUL bytes in its message:
# the screen shows them as \xNN and not one reaches standard output raw.
scenario="spooler message with escape sequences"
before=$failures
dir=$work/escapes
standin "$dir" "cat > /dev/null
printf 'lp: \\033[2J\\033]0;owned\\007\\000 gone\\n' >&2
exit 1"
(cd "$dir" && PATH="$dir/bin:$PATH" timeout 60 "$program" < "$work/undelivered" > out 2> err)
status=$?
[ $status -eq 0 ] || fail "exit status $status"
says "$dir/out" 'lp: \x1b[2J\x1b]0;owned\x07\x00 gone' ||
  fail "the screen does not show the message with its control characters visible"
[ "$(tr -dc '\000\007\033' < "$dir/out" | wc -c)" -eq 0 ] || fail "control bytes reached the output"
[ -n "$(saved_pages "$dir")" ] || fail "the page was not saved"
[ $failures -eq $before ] && echo "ok   $scenario"

# Typed names that hold escape sequences and control characters: a window
# title (ESC ] 2 ; ... BEL), a screen clear, a form feed, a bell.  Each is
# kept as the "?" a terminal shows for it, so none reaches standard output or
# the page, which still ends in its one form feed.
scenario="control characters in the typed names"
before=$failures
dir=$work/typed
mkdir "$dir"
printf '%s\n' x x 2 1 $'12/20\f/26' $'\e]2;owned\aSmith, J.\e[2J' $'Well\a 7\t\x7f' \
  5000 4500 1.5 64 76 D 1 15 y n n y 0 0 > "$dir/answers"
(cd "$dir" && RODPUMP_PRINTER="$dir/page" timeout 60 "$program" < "$dir/answers" > out 2> err)
status=$?
[ $status -eq 0 ] || fail "exit status $status"
# Every byte but a printable one and the line ends: none on standard output,
# only the final form feed on the page.
[ "$(tr -d '\n -~' < "$dir/out" | wc -c)" -eq 0 ] ||
  fail "control bytes reached standard output: $(tr -d '\n -~' < "$dir/out" | od -An -c | head -2)"
[ "$(tr -d '\r\n -~' < "$dir/page" | od -An -c | tr -d ' ')" = '\f' ] ||
  fail "the page holds control bytes: $(tr -d '\r\n -~' < "$dir/page" | od -An -c | head -2)"
for shown in '?]2;owned?Smith, J.?[2J' '12/20?/26' 'Well? 7??'; do
  grep -qF -- "$shown" "$dir/out" || fail "standard output does not show \"$shown\""
  grep -qF -- "$shown" "$dir/page" || fail "the page does not show \"$shown\""
done
[ $failures -eq $before ] && echo "ok   $scenario"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "printing in stream mode passed"
