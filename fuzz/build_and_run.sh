#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and the address and
# undefined-behaviour sanitizers (a CMake build of its own, -DRODPUMP_FUZZ=ON),
# then runs each for the given number of seconds (default 20).  Exits non-zero
# on a crash, a broken law or a sanitizer report; the input that caused it is
# left in the build folder.
#
# Usage: fuzz/build_and_run.sh [SECONDS]   (FUZZ_BUILD_DIR overrides build/fuzz)
set -eu

seconds=${1:-20}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRODPUMP_FUZZ=ON -DRODPUMP_SANITIZE=ON -DRODPUMP_BUILD_TESTS=OFF \
  -DRODPUMP_BUILD_BENCHMARKS=OFF >/dev/null
targets="typed_input_fuzz csv_reader_fuzz batch_run_fuzz"
cmake --build "$out" -j "$jobs" --target $targets >/dev/null

# New inputs go to a scratch corpus in the build folder; the seeds in
# fuzz/corpus/<target> are only read.
status=0
for target in $targets; do
  mkdir -p "$out/corpus/$target"
  log="$out/$target.log"
  if "$out/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$out/$target-" "$out/corpus/$target" "$here/corpus/$target" >"$log" 2>&1; then
    result=passed
  else
    result=FAILED
    status=1
    tail -40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: $result, ${runs:-0} runs in ${seconds} s"
done
exit $status
