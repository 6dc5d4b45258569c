#!/usr/bin/env bash
# Measures the speed figures docs/performance.md quotes and prints them as its
# table: one RP 11L case (in range, and front lever out of range), batch mode
# on one calculating thread, one wave card (full and part-filled barrel) and
# one design well on one core (with designs, and without one), a measured card
# diagnosed, and what --cards adds to --batch --wave on one calculating thread
# (a ratio of two runs side by side).  With --update, the table between the
# speed-table markers of docs/performance.md is replaced by the new one.
#
# Usage: scripts/speed-table.sh [--update] [BUILD]   (BUILD: default build/)
# The benchmarks run several repetitions each and the table gives the median;
# run it on a quiet machine, since other load moves every figure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
update=false
if [ "${1:-}" = --update ]; then update=true; shift; fi
build=${1:-$root/build}
bench=$build/bench/rodpump_bench
[ -x "$bench" ] || { echo "speed-table: no $bench; run ./test first" >&2; exit 2; }

filter='^BM_(ConventionalInRange|FrontLeverOutOfRange|BatchRunOneWorker/100000|WaveWorkedExample/(100|60)|DesignSearchOneWellOneCore|DesignSearchNoDesignOneWellOneCore/every_candidate:0|DiagnoseCard/100|BatchRunWave(Cards)?OneWorker/340)(/real_time)?$'
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_filter="$filter" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json" 2>/dev/null

table=$(python3 - "$json" <<'PY'
import json, sys
# Benchmarks timed in real time carry "/real_time" in their names.
runs = {b["run_name"].removesuffix("/real_time"): b
        for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
def seconds(name):
    b = runs[name]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale
rows = [
    ("one RP 11L case, in range (worked example)", f'{seconds("BM_ConventionalInRange") * 1e9:.0f} ns', "≤ 250 ns"),
    ("one RP 11L case, front lever out of range", f'{seconds("BM_FrontLeverOutOfRange") * 1e9:.0f} ns', "≤ 400 ns"),
    ("batch mode, one calculating thread", f'{100000 / seconds("BM_BatchRunOneWorker/100000") / 1e3:.0f} k rows/s', "≥ 500 k rows/s"),
    ("wave card, worked example, full barrel", f'{seconds("BM_WaveWorkedExample/100") * 1e3:.2f} ms', "≤ 0.5 ms"),
    ("wave card, worked example, 60 % filled", f'{seconds("BM_WaveWorkedExample/60") * 1e3:.1f} ms', "≤ 5 ms"),
    ("design search, one well, one core", f'{seconds("BM_DesignSearchOneWellOneCore") * 1e3:.1f} ms', "≤ 10 ms"),
    ("design search, a well without a design, one core", f'{seconds("BM_DesignSearchNoDesignOneWellOneCore/every_candidate:0") * 1e3:.1f} ms', "≤ 50 ms"),
    ("a measured card diagnosed (400 readings), one core", f'{seconds("BM_DiagnoseCard/100") * 1e3:.3f} ms', "≤ 0.3 ms"),
    ("`--batch --wave --cards` against `--batch --wave`, one calculating thread",
     f'{seconds("BM_BatchRunWaveCardsOneWorker/340") / seconds("BM_BatchRunWaveOneWorker/340"):.2f} ×', "≤ 1.3 ×"),
]
print("| figure | median of 5 | aim |")
print("|---|---|---|")
for name, value, aim in rows:
    print(f"| {name} | {value} | {aim} |")
PY
)
if ! $update; then
  printf '%s\n' "$table"
  exit 0
fi
readme=$root/docs/performance.md
grep -q '<!-- speed-table:begin -->' "$readme" || { echo "speed-table: no markers in $readme" >&2; exit 2; }
python3 - "$readme" "$table" <<'PY'
import sys
path, table = sys.argv[1], sys.argv[2]
text = open(path).read()
begin, end = "<!-- speed-table:begin -->", "<!-- speed-table:end -->"
head, rest = text.split(begin, 1)
_, tail = rest.split(end, 1)
open(path, "w").write(head + begin + "\n" + table + "\n" + end + tail)
PY
printf '%s\n' "$table"
