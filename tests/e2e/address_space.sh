#!/usr/bin/env bash
# The address space a CSV run takes follows its data, not its thread count:
# four wells whose searches each list 100000 designs (about 280 MB resident
# while all four are in flight) run within prlimit --as=512M exactly as
# without a limit.  With a malloc arena and a stack of the stack limit's size
# for each calculating thread, the same run reserved over 1 GB and ended for
# want of memory.
# Usage: address_space.sh PROGRAM
set -uo pipefail
program=$1
command -v prlimit >/dev/null || { echo "skipped: no prlimit"; exit 77; }
# AddressSanitizer reserves terabytes of address space for itself.
if ldd "$program" 2>/dev/null | grep -q libasan; then
  echo "skipped: a sanitizer build cannot run under an address space limit"
  exit 77
fi
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A shallow well on every installation of the catalog (each unit's every
# crank hole with every rod string) and 29 speeds: more than 100000 of its
# installations make a design.
{
  echo id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,top,min_spm,max_spm,spm_step,allow_mills
  for id in first second third fourth; do
    echo "$id,1,3000,2500,1,anchored,D,10,100000,2,30,1,true"
  done
} >"$d/wells.csv"

"$program" --design "$d/wells.csv" >"$d/expected" 2>"$d/expected.err" ||
  fail "the run without a limit: status $?: $(cat "$d/expected.err")"
test "$(wc -l <"$d/expected")" -eq 400001 || fail "expected a header and 4 x 100000 designs"

prlimit --as=$((512 * 1024 * 1024)) "$program" --design "$d/wells.csv" >"$d/out" 2>"$d/err"
status=$?
test $status -eq 0 || fail "under prlimit --as=512M: status $status: $(head -c 400 "$d/err")"
test ! -s "$d/err" || fail "under prlimit --as=512M: $(head -c 400 "$d/err")"
cmp -s "$d/expected" "$d/out" || fail "under prlimit --as=512M the output differs"
echo "ok"
