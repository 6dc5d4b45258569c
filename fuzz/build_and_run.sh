#!/usr/bin/env bash
# Builds the fuzzer of the typed-line parsers with clang's libFuzzer and the
# address and undefined-behaviour sanitizers, then runs it for the given number
# of seconds (default 20).  Exits non-zero on a crash, a broken law or a
# sanitizer report; the input that caused it is left in the build folder.
#
# Usage: fuzz/build_and_run.sh [SECONDS]   (FUZZ_BUILD_DIR overrides build/fuzz)
set -eu

seconds=${1:-20}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$out/corpus"

clang++ -std=c++20 -O1 -g -ffp-contract=off \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/src" \
  "$here/typed_input_fuzz.cpp" "$root/src/dialogue/typed_input.cpp" \
  -o "$out/typed_input_fuzz"

# New inputs go to the scratch corpus in the build folder; the seeds in
# fuzz/corpus are only read.
"$out/typed_input_fuzz" -max_total_time="$seconds" -max_len=300 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" "$here/corpus"
