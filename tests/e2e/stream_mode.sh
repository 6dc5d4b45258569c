#!/usr/bin/env bash
# Runs rodpump with standard input and output redirected, as a script or a
# pipe would, and checks the exit status and what it writes.  Every run is
# bounded in time: a program that waits for input that cannot come fails.
#
# Usage: stream_mode.sh PATH_TO_RODPUMP
set -u
# The last command of a pipeline runs in this shell, so run() can count failures.
shopt -s lastpipe

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME EXPECTED_STATUS STDOUT_PATTERN STDERR_PATTERN < input
# The status is a bash regular expression ("0|1"); the patterns are grep -E,
# "-" means that stream must be empty and "any" accepts whatever it holds.
run() {
  local name=$1 expected=$2 out_pattern=$3 err_pattern=$4
  timeout 60 "$program" >"$work/out" 2>"$work/err"
  local status=$?
  status_of_last_run=$status
  local ok=1
  if [ "$status" -eq 124 ]; then
    echo "FAIL $name: still running after 60 s"
    ok=0
  elif ! [[ $status =~ ^($expected)$ ]]; then
    echo "FAIL $name: exit status $status, expected $expected"
    ok=0
  fi
  for stream in out err; do
    local pattern=$out_pattern
    [ $stream = err ] && pattern=$err_pattern
    if [ "$pattern" = "any" ]; then
      :
    elif [ "$pattern" = "-" ]; then
      if [ -s "$work/$stream" ]; then
        echo "FAIL $name: std$stream should be empty"
        ok=0
      fi
    elif ! grep -qE -- "$pattern" "$work/$stream"; then
      echo "FAIL $name: std$stream does not match /$pattern/"
      ok=0
    fi
  done
  if [ $ok -eq 0 ]; then
    failures=$((failures + 1))
    echo "--- stdout (last 40 lines) ---"
    tail -n 40 "$work/out"
    echo "--- stderr ---"
    cat "$work/err"
    echo "--------------"
  else
    echo "ok   $name"
  fi
}

ended='rodpump: the input ended before the program did'
separator='^-{80}$'

printf 'x\nx\n0\n' | run "keys to the main menu and 0" 0 'Main menu' -
printf 'x\r\nx\r\n0\r\n' | run "lines ended by CR LF" 0 '0-Exit program' -
printf 'x\nx\n0' | run "last line without a line end" 0 'Main menu' -
printf 'xyz\nxyz\n0 and the rest\n' | run "a key is the first character of its line" 0 'Main menu' -
printf '\n\n4\nA\n0\n' | run "Enter keys, then menu keys that show the menu again" 0 'Main menu' -
printf 'x\nx\n0\n' | run "every screen ends with a separator line" 0 "$separator" -
: | run "empty input" 1 'This program runs for Valid API rod strings' "$ended"
printf 'x\nx\n' | run "input ends at the main menu" 1 'Select' "$ended"
printf 'x\nx\n1\n' | run "input ends in the rod percentage pages" 1 '.' "$ended"
printf 'x\nx\n2\n1\n' | run "input ends at a typed answer" 1 '.' "$ended"

# A standard input that cannot be read is not one that ended: the reason
# goes with it, and the status is 2, after the first screen.
run "closed standard input" 2 'This program runs for Valid API rod strings' \
  '^rodpump: cannot read standard input: Bad file descriptor$' <&-
run "a folder as standard input" 2 'This program runs for Valid API rod strings' \
  '^rodpump: cannot read standard input: Is a directory$' < "$work"

# A case left half typed: "0" (or Enter) as the pump depth goes back to the
# main menu at once; past that question, Enter answers each of the rest and
# "0" in the settings menu goes back.  The last "0" ends the program only at
# the main menu; anywhere else it would be an answer, and the input would end.
printf 'x\nx\n2\n1\n1/2/25\nSmith\nWell 7\n0\n0\n' | run "0 as the pump depth leaves the case" 0 'Enter Depth of Pump' -
printf 'x\nx\n3\n1\n\n\n\n\n0\n' | run "Enter as the pump depth leaves the case" 0 'Enter Depth of Pump' -
printf 'x\nx\n2\n1\nd\no\nw\n5000\n\n\n\n\n\n\n\n\n0\n0\n' |
  run "Enter through the rest, then 0 in the settings menu" 0 'Input parameter settings' -

# Hostile input: it may end the program only through the end of input (or "0"
# by chance), never by a crash or a hang.
head -c 2000000 /dev/zero | tr '\0' 'x' | run "one line of two million characters" 1 '.' "$ended"
head -c 3000 /dev/zero | tr '\0' '\n' | run "three thousand empty lines" 1 '.' "$ended"
printf 'x\nx\n2\n1\n%s\n' '1e99999' '&H' '&HFFFFFFFFFFFFFFFFFFFF' '"' '""x' ',' '-' '.' 'D' '1D+' \
  $'\t' $'\x1b' $'\x7f' $'\xff\xfe' '9e38' '-9e38' '1,2' |
  run "malformed answers at the prompts" 1 '.' "$ended"

# A long pseudo-random session: lines of digits, signs, points, letters,
# commas, quotes and blanks, the same on every run.
awk 'BEGIN {
  srand(1);
  alphabet = "0123456789012345678901234567890123456789+-.,E D&HOxyn\"  ";
  print "x"; print "x";
  for (i = 0; i < 20000; i++) {
    n = int(rand() * rand() * 12);
    line = "";
    for (j = 0; j < n; j++) line = line substr(alphabet, int(rand() * length(alphabet)) + 1, 1);
    print line;
  }
}' | run "twenty thousand pseudo-random lines" '0|1' '.' any
# Whichever way that run ended, a non-zero status must come with the reason.
if [ "$status_of_last_run" -ne 0 ] && ! grep -qF "$ended" "$work/err"; then
  echo "FAIL pseudo-random lines: status $status_of_last_run without the end-of-input message"
  failures=$((failures + 1))
fi

# Standard output that cannot be written: a full disk, a closed stream, a pipe
# whose reader has gone.  Each mode says so in one line on standard error and
# ends with status 2.  The interactive session gets endless answers ("x"
# shows the main menu again and again), so it ends only if it stops at the
# first screen it cannot write.  With SIGPIPE at its default action (a
# pipeline such as "rodpump < answers | head") the signal ends the program,
# as it ends any filter whose reader has gone: nothing is said, the shell
# sees 128 + 13, and there is no terminal to restore on plain streams.
header=unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing
printf '%s\n' "$header" 1,5000,4500,1.5,64,15,1,76,D,,anchored >"$work/wells.csv"
cannot_write='rodpump: cannot write to standard output:'

# unwritable MODE HOW: runs the mode (session, help, version or batch) with
# its standard output made unwritable in that way (full, closed, gone: a pipe
# whose reader has gone with SIGPIPE ignored, gone-default: the same with
# SIGPIPE at its default action), leaving the status in $status and standard
# error in $work/err.
unwritable() {
  local mode=$1 how=$2 arguments=()
  case $mode in
    help) arguments=(--help) ;;
    version) arguments=(-V) ;;
    batch) arguments=(--batch "$work/wells.csv") ;;
  esac
  (
    if [ "$mode" = session ]; then exec < <(yes x 2>/dev/null); else exec </dev/null; fi
    case $how in
      full) exec timeout 20 "$program" "${arguments[@]}" >/dev/full 2>"$work/err" ;;
      closed) exec timeout 20 "$program" "${arguments[@]}" >&- 2>"$work/err" ;;
      gone | gone-default)
        if [ "$how" = gone ]; then trap '' PIPE; else trap - PIPE; fi
        # The reader takes one byte and goes; for the help, which is written
        # at once, it has gone before the program starts.
        if [ "$mode" = session ]; then
          timeout 20 "$program" "${arguments[@]}" 2>"$work/err" | head -c 1 >/dev/null
        else
          mkfifo "$work/fifo"
          exec 3<>"$work/fifo"
          exec 4>"$work/fifo"
          exec 3<&-
          timeout 20 "$program" "${arguments[@]}" 2>"$work/err" >&4
        fi
        exit "${PIPESTATUS[0]}"
        ;;
    esac
  )
  status=$?
  rm -f "$work/fifo"
}

# mode | how standard output cannot be written | status | standard error
# ("-" for nothing)
while read -r mode how expected message; do
  unwritable "$mode" "$how"
  name="$mode with standard output $how"
  [ "$message" = - ] && message=""
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL $name: exit status $status, expected $expected"
    failures=$((failures + 1))
  elif [ "$(cat "$work/err")" != "$message" ]; then
    echo "FAIL $name: standard error is not \"$message\""
    echo "--- stderr ---"; cat "$work/err"; echo "--------------"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done <<CASES
session full          2   $cannot_write No space left on device
session closed        2   $cannot_write Bad file descriptor
session gone          2   $cannot_write Broken pipe
session gone-default  141 -
help    full          2   $cannot_write No space left on device
help    closed        2   $cannot_write Bad file descriptor
help    gone          2   $cannot_write Broken pipe
help    gone-default  141 -
version full          2   $cannot_write No space left on device
version closed        2   $cannot_write Bad file descriptor
version gone          2   $cannot_write Broken pipe
version gone-default  141 -
batch   full          2   rodpump: cannot write the results: No space left on device
batch   closed        2   rodpump: cannot write the results: Bad file descriptor
batch   gone          2   rodpump: cannot write the results: Broken pipe
batch   gone-default  141 -
CASES

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
