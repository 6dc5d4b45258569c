#!/usr/bin/env bash
# The calculating threads follow the processors the program may run on: under
# taskset -c 0 a CSV run has one calculating thread beside the reading one,
# under taskset -c 0,1 two.  The run reads from a pipe that stays open, so
# its threads can be counted while it waits for rows.
# Usage: processor_threads.sh PROGRAM
set -uo pipefail
program=$1
command -v taskset >/dev/null || { echo "skipped: no taskset"; exit 77; }
# The processors this script may run on, one a line ("0-3,8" as 0 1 2 3 8).
allowed=$(taskset -c -p $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; c++) print c }')
first=$(sed -n 1p <<<"$allowed")
second=$(sed -n 2p <<<"$allowed")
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

# threads_under CPUS MODE: the threads of a run pinned to CPUS (a taskset
# list) once its first row is out, with standard input still open.
threads_under() {
  local list=$1 mode=$2 input=$3 first=$4
  rm -f "$d/in" "$d/out"
  mkfifo "$d/in"
  taskset -c "$list" "$program" "$mode" <"$d/in" >"$d/out" 2>"$d/err" &
  pid=$!
  exec 3>"$d/in"
  printf '%s\n' "$input" >&3
  local i=0
  until grep -q "^$first," "$d/out" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 200 ] || fail "no row after 10 s under taskset -c $list: $(cat "$d/err")"
    sleep 0.05
  done
  ls "/proc/$pid/task" | wc -l
  exec 3>&-
  wait "$pid" || fail "$mode under taskset -c $list: status $?: $(cat "$d/err")"
  pid=""
}

batch_rows=$(printf '%s\n' "$header" "w1,1,5000,4500,1.5,64,15,1,76,D,,anchored")
design_rows=$(printf '%s\n' \
  id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production \
  "w1,1,5000,4500,1,anchored,D,150")

for mode in --batch --design; do
  rows=$batch_rows
  [ "$mode" = --design ] && rows=$design_rows
  n=$(threads_under "$first" "$mode" "$rows" w1) || { echo "$n"; exit 1; }
  [ "$n" -eq 2 ] || fail "$mode under taskset -c $first: $n threads, expected the reading one and one calculating thread"
  echo "$mode under taskset -c $first: $n threads"
done

# Two processors of the mask, when there are two.
if [ -n "$second" ]; then
  n=$(threads_under "$first,$second" --batch "$batch_rows" w1) || { echo "$n"; exit 1; }
  [ "$n" -eq 3 ] || fail "--batch under taskset -c $first,$second: $n threads, expected 3"
  echo "--batch under taskset -c $first,$second: $n threads"
fi
echo "ok"
