#!/usr/bin/env bash
# The command line as a user meets it: each row gives the exit status, the
# first line of standard output and of standard error (a grep -E pattern the
# whole line must match, or "-" for an empty stream), then the arguments.
# Standard input is empty so a mistaken interactive run ends at once instead
# of waiting.  Nothing here writes more than one line to standard error: a
# usage error names its problem in one line instead of repeating the help.
#
# Usage: command_line.sh PATH_TO_RODPUMP
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  local expected=$1 out_pattern=$2 err_pattern=$3
  shift 3
  timeout 20 "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
  local status=$? ok=1
  [ "$status" -eq "$expected" ] || { echo "FAIL [$*]: status $status, expected $expected"; ok=0; }
  for stream in out err; do
    local pattern=$out_pattern
    [ $stream = err ] && pattern=$err_pattern
    if [ "$pattern" = "-" ]; then
      [ -s "$work/$stream" ] && { echo "FAIL [$*]: std$stream should be empty"; ok=0; }
    elif ! head -n 1 "$work/$stream" | grep -qxE -- "$pattern"; then
      echo "FAIL [$*]: the first line of std$stream is not /$pattern/"
      ok=0
    fi
  done
  if [ "$(wc -l <"$work/err")" -gt 1 ]; then
    echo "FAIL [$*]: more than one line on stderr"
    ok=0
  fi
  if [ $ok -eq 1 ]; then echo "ok   [$*]"; else
    failures=$((failures + 1))
    echo "--- stdout ---"; cat "$work/out"; echo "--- stderr ---"; cat "$work/err"
  fi
}

usage_line='Usage: rodpump \[-h\|--help\] \[-V\|--version\]'
version_line='rodpump [0-9]+\.[0-9]+\.[0-9]+'
see_help='; see rodpump --help'

check 0 "$usage_line" - --help
check 0 "$usage_line" - -h
check 0 "$version_line" - --version
check 0 "$version_line" - -V
check 2 - "rodpump: unknown option \"--bogus\"$see_help" --bogus
check 2 - "rodpump: unknown option \"--bogus\"$see_help" --bogus=1
check 2 - "rodpump: unknown option \"-x\"$see_help" -x
check 2 - "rodpump: unknown option \"-hV\"$see_help" -hV
check 2 - "rodpump: unknown option \"--Help\"$see_help" --Help
check 2 - "rodpump: unexpected argument \"extra\"$see_help" extra
check 2 - "rodpump: unexpected argument \"\"$see_help" ''
check 2 - "rodpump: unexpected argument \"x\"$see_help" --version x
check 2 - "rodpump: unexpected argument \"--help\"$see_help" -- --help
check 2 - "rodpump: unexpected argument \"b.csv\" \(one FILE only\)$see_help" --batch a.csv b.csv
check 2 - "rodpump: options \"--help\" and \"--version\" cannot be combined$see_help" --help --version
check 2 - "rodpump: options \"-h\" and \"-V\" cannot be combined$see_help" -h -V
check 2 - "rodpump: options \"--batch\" and \"--help\" cannot be combined$see_help" --batch --help
check 2 - "rodpump: option \"--help\" given twice$see_help" --help --help
check 2 - "rodpump: option \"-h\" given twice$see_help" --help -h
check 2 - "rodpump: option \"--mode\" given twice$see_help" --batch --mode=rp11l --mode extended
check 2 - "rodpump: option \"--help\" takes no value$see_help" --help=yes
check 2 - "rodpump: option \"--mode\" needs a value: rp11l or extended$see_help" --batch --mode
check 2 - "rodpump: unknown mode \"fast\" \(rp11l or extended\)$see_help" --batch --mode fast
check 2 - "rodpump: unknown mode \"\" \(rp11l or extended\)$see_help" --batch --mode=
check 2 - "rodpump: option \"--mode\" goes with --batch or --design only$see_help" --mode extended
check 2 - "rodpump: option \"--mode\" goes with --batch or --design only$see_help" --mode=rp11l --version
check 2 - "rodpump: option \"--wave\" goes with --batch or --design only$see_help" --wave
check 2 - "rodpump: option \"--cards\" goes with --batch, --design or --diagnose only$see_help" --units --cards cards
check 2 - "rodpump: option \"--wave\" takes no value$see_help" --batch --wave=yes
check 2 - "rodpump: option \"--wave\" given twice$see_help" --batch --wave --wave
check 2 - "rodpump: option \"--cards\" needs --wave$see_help" --batch --cards cards
check 2 - "rodpump: option \"--cards\" needs --wave$see_help" --cards=cards --batch -
check 2 - "rodpump: option \"--cards\" needs --wave$see_help" --design --cards cards
check 2 - "rodpump: option \"--cards\" needs a value: a folder that exists$see_help" --batch --wave --cards
check 2 - "rodpump: option \"--cards\" needs a value: a folder that exists$see_help" --batch --wave --cards=
check 2 - "rodpump: option \"--cards\" given twice$see_help" --batch --wave --cards a --cards=b
# The card folder is checked before the input is read.
check 2 - "rodpump: cannot write the cards into $work/missing: No such file or directory" --batch --wave --cards "$work/missing"
check 2 - "rodpump: cannot write the cards into $work/missing: No such file or directory" --design --wave --cards "$work/missing"
# "--" ends the options: what follows is the FILE even when it begins with "-".
check 2 - "rodpump: cannot read -wells.csv: No such file or directory" --batch -- -wells.csv
check 2 - "rodpump: standard input: no header line \(the input is empty\)" --batch --mode=extended -

# The help describes the method as well as the options.
if ! "$program" --help | grep -q 'RP 11L'; then
  echo "FAIL [--help]: does not name the RP 11L method"
  failures=$((failures + 1))
fi

# Every spelling of the mode chooses it: a case beyond Fo/Skr = 0.5 but
# within 0.6 gets the Mills method only in the RP 11L mode.
printf '%s\n' unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing \
  1,6000,5000,2.5,88,10,1,76,D,,anchored >"$work/wells.csv"
while read -r method arguments; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  got=$("$program" $arguments "$work/wells.csv" 2>&1 |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "method") column = i }
             NR == 2 { print $column }')
  if [ "$got" = "$method" ]; then echo "ok   [$arguments]: $method"; else
    echo "FAIL [$arguments FILE]: method \"$got\", expected $method"
    failures=$((failures + 1))
  fi
done <<'CASES'
Mills  --batch
Mills  --batch --mode rp11l
Mills  --batch --mode=rp11l
RP11L  --batch --mode extended
RP11L  --batch --mode=extended
RP11L  --mode=extended --batch
RP11L  --batch --mode extended --
CASES

# Two runs into one cards folder: while the first holds it (its input still
# open), the second waits a moment and stops before reading anything; the
# first then ends as if alone.
mkdir "$work/shared-cards"
mkfifo "$work/slow.csv"
"$program" --batch --wave --cards "$work/shared-cards" "$work/slow.csv" \
  >"$work/first.out" 2>"$work/first.err" &
first=$!
exec 3>"$work/slow.csv"
head -n 2 "$work/wells.csv" >&3
sleep 0.5
check 2 - "rodpump: cannot write the cards into $work/shared-cards: another run is writing cards there \(give another folder, or wait for that run to end\)" \
  --batch --wave --cards "$work/shared-cards" "$work/wells.csv"
exec 3>&-
wait "$first"
status=$?
if [ "$status" -eq 0 ] && [ -s "$work/shared-cards/1.svg" ] && [ -s "$work/shared-cards/1.csv" ]; then
  echo "ok   [the first run into the shared folder]"
else
  echo "FAIL [the first run into the shared folder]: status $status"
  cat "$work/first.err"
  ls "$work/shared-cards"
  failures=$((failures + 1))
fi

# A unit file read from the cards folder is never replaced by a card whose
# row id gives it its name: the row keeps its figures, its card is not
# written, and the end of the run says why.
mkdir "$work/unit-cards"
"$program" --units | head -n 2 >"$work/unit-cards/u.csv"
cp "$work/unit-cards/u.csv" "$work/units-before.csv"
{
  echo id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,specific_gravity,rod_number,rod_type,tubing,pumping_unit
  echo u,1,5000,4500,1.5,,12,1,76,D,anchored,C-114D-133-54
} >"$work/unit-wells.csv"
"$program" --batch --wave --cards "$work/unit-cards" --unit-file "$work/unit-cards/u.csv" \
  "$work/unit-wells.csv" >"$work/unit-out.csv" 2>"$work/unit-err"
status=$?
if [ "$status" -eq 2 ] && cmp -s "$work/unit-cards/u.csv" "$work/units-before.csv" &&
  [ ! -e "$work/unit-cards/u.svg" ] && grep -q "the unit file .*which this run reads" "$work/unit-err" &&
  [ "$(wc -l <"$work/unit-out.csv")" -eq 2 ]; then
  echo "ok   [a card never replaces the unit file]"
else
  echo "FAIL [a card never replaces the unit file]: status $status"
  cat "$work/unit-err"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
