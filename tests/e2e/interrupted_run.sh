#!/usr/bin/env bash
# SIGTERM or SIGINT in the middle of a CSV run: the output ends after its
# last whole row, the card folder holds the cards of exactly the rows
# written (no temporary file left), and the process ends by the signal.
# Also with the reader waiting on a pipe that stays open.
# Usage: interrupted_run.sh PROGRAM
set -uo pipefail
program=$1
d=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  exec 3>&- 2>/dev/null
  rm -rf "$d"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

header=id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing
rows() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++)
    printf "w%d,1,5000,4500,1.5,%d,%d,1,76,D,,anchored\n", i, 30 + i % 100, 5 + i % 15 }'
}
{ echo "$header"; rows 200000; } >"$d/wells.csv"

# Every line has the header's fields, and the last ends with its line end.
whole_rows() {
  local out=$1
  test "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' || fail "$2: the output ends inside a row"
  awk -F, 'NR == 1 { n = NF } NF != n { bad = NR } END { exit bad ? 1 : 0 }' "$out" ||
    fail "$2: a row of another number of fields"
}

for signal in TERM INT; do
  number=$(kill -l "$signal")
  cards=$d/cards-$signal out=$d/out-$signal err=$d/err-$signal
  mkdir "$cards"
  : >"$out"  # there before the program opens it, for the loop below
  env --default-signal="$signal" "$program" --batch --wave --cards "$cards" "$d/wells.csv" \
    >"$out" 2>"$err" &
  pid=$!
  # Until some rows are out, then the signal.
  for _ in $(seq 100); do
    [ "$(wc -l <"$out")" -gt 200 ] && break
    sleep 0.1
  done
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  pid=""
  test "$status" -eq $((128 + number)) || fail "SIG$signal: status $status, not $((128 + number))"
  written=$(($(wc -l <"$out") - 1))
  test "$written" -gt 0 -a "$written" -lt 200000 || fail "SIG$signal: $written rows written"
  whole_rows "$out" "SIG$signal"
  grep -q "stopped by SIG$signal; the output holds the $written rows before it" "$err" ||
    fail "SIG$signal: $(cat "$err")"
  # The card files are those the card_file column names, two of each, and nothing else.
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "card_file") c = i; next }
           $c != "" { print $c ".csv"; print $c ".svg" }' "$out" | sort >"$d/named"
  find "$cards" -mindepth 1 -printf '%f\n' | sort >"$d/present"
  test "$(wc -l <"$d/named")" -eq $((2 * written)) || fail "SIG$signal: rows without cards"
  cmp -s "$d/named" "$d/present" ||
    fail "SIG$signal: cards not those of the rows written: $(diff "$d/named" "$d/present" | head -5)"
done

# A design run with the wave model, in the middle of a long list of wells,
# each with as many designs as it solves with the wave model: the rows of the
# wells written so far, whole.
{
  echo id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,top,stroke_lengths,min_spm,max_spm,spm_step,allow_mills
  for i in $(seq 400); do
    echo "long$i,1,3000,2500,1,anchored,D,10,100,20;30;40;50;60;70;80,2,30,0.2,true"
  done
} >"$d/wells-design.csv"
: >"$d/out-design"
"$program" --design --wave "$d/wells-design.csv" >"$d/out-design" 2>"$d/err-design" &
pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$d/out-design")" -gt 20 ] && break
  sleep 0.1
done
kill -s TERM "$pid"
wait "$pid"
status=$?
pid=""
test "$status" -eq 143 || fail "--design --wave: status $status"
test "$(wc -l <"$d/out-design")" -lt 40001 || fail "--design --wave: the run was not stopped"
whole_rows "$d/out-design" "--design --wave"
grep -q "stopped by SIGTERM" "$d/err-design" || fail "--design --wave: $(cat "$d/err-design")"

# The reader waits for more rows on a pipe that stays open: the signal still
# ends the run at once.
mkfifo "$d/pipe"
: >"$d/out"
"$program" --batch "$d/pipe" >"$d/out" 2>"$d/err" &
pid=$!
exec 3>"$d/pipe"
{ echo "$header"; rows 50; } >&3
for _ in $(seq 100); do
  [ "$(wc -l <"$d/out")" -gt 50 ] && break
  sleep 0.1
done
test "$(wc -l <"$d/out")" -eq 51 || fail "the rows before the pause are not out"
kill -s TERM "$pid"
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "a waiting reader: the run went on"
wait "$pid"
status=$?
pid=""
exec 3>&-
test "$status" -eq 143 || fail "a waiting reader: status $status"
whole_rows "$d/out" "a waiting reader"
echo "ok"
