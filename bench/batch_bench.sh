#!/usr/bin/env bash
# Batch mode on generated files of many cases: rows per second and peak
# memory (maximum resident set size) for each size, to show that the time
# grows with the rows and the memory does not.
#
# Usage: bench/batch_bench.sh [PATH_TO_RODPUMP] [ROWS ...]
#   defaults: build/rodpump, 100000 and 1000000 rows
# Side by side: RODPUMP_BENCH_PROGRAMS (paths, by spaces) runs each of them
# in turn on the same files, and RODPUMP_BENCH_CPUS (taskset lists, by
# spaces, "all" for no taskset) on each set of processors, so that a build
# before a change and one after, on one core and on all, are measured under
# the same load.  RODPUMP_BENCH_OUTPUT=/dev/null leaves the file system out
# of the figures (the rows are then not counted).
set -euo pipefail
program=${1:-build/rodpump}
shift || true
sizes=("$@")
read -r -a programs <<<"${RODPUMP_BENCH_PROGRAMS:-$program}"
read -r -a cpu_sets <<<"${RODPUMP_BENCH_CPUS:-all}"
output=${RODPUMP_BENCH_OUTPUT:-}
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sweep of stroke lengths (30 to 168 in) and speeds (4 to 20 strokes/min)
# over four rod strings and both unit types: RP 11L, Mills and front-lever
# rows all occur, every one computable.
generate() {
  awk -v rows="$1" 'BEGIN {
    print "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length," \
          "strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing"
    split("76,1.5,D,,anchored|86,1.75,K,,2.875|54,1.25,C,,anchored|97,2.25,S,105000,2.375", s, "|")
    for (i = 0; i < rows; i++) {
      split(s[int(i / 2363) % 4 + 1], r, ",")
      printf "w%d,%d,5000,4500,%s,%d,%d,1,%s,%s,%s,%s\n", i, 1 + int(i / 9452) % 2, r[2],
             30 + i % 139, 4 + int(i / 139) % 17, r[1], r[3], r[4], r[5]
    }
  }'
}

printf '%-24s %8s %10s %10s %12s %14s %12s\n' program cpus rows seconds rows/s "max RSS (KiB)" \
  "output (MB)"
for rows in "${sizes[@]}"; do
  generate "$rows" > "$work/cases.csv"
  for cpus in "${cpu_sets[@]}"; do
    pin=()
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    for prog in "${programs[@]}"; do
      /usr/bin/time -v -o "$work/time" "${pin[@]}" "$prog" --batch "$work/cases.csv" \
        > "${output:-$work/out.csv}"
      seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time")
      rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
      mb=-
      if [ -z "$output" ]; then
        lines=$(($(wc -l < "$work/out.csv") - 1))
        [ "$lines" -eq "$rows" ] || { echo "expected $rows result rows, got $lines" >&2; exit 1; }
        mb=$(awk -v b="$(wc -c < "$work/out.csv")" 'BEGIN { printf "%.1f", b / 1e6 }')
      fi
      printf '%-24s %8s %10d %10s %12.0f %14d %12s\n' "$(basename "$(dirname "$(dirname "$prog")")")/${prog##*/}" \
        "$cpus" "$rows" "$seconds" "$(awk -v r="$rows" -v s="$seconds" \
        'BEGIN { print (s > 0 ? r / s : 0) }')" "$rss" "$mb"
    done
  done
done
