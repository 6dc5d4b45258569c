#!/usr/bin/env bash
# ./run builds the Release program, on a copy of the source tree: a
# build-run/ left by an earlier ./run, configured as RelWithDebInfo, is
# configured again as Release; the program has no debug information; and
# the README's `cmake --install build-run --prefix ...` installs it stripped.
#
# Usage: run_release.sh SOURCE_DIR
# Exits 77 (skipped) without readelf.
set -u
source_dir=$1
command -v readelf >/dev/null || { echo "skipped: no readelf"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The build inside takes a few processors, not every one of the machine
# (nproc, which ./run asks, honours this).
export OMP_NUM_THREADS=4

copy=$work/rodpump
mkdir "$copy"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -

debug_sections() {
  readelf -SW "$1" | grep -oE '\.(debug_[a-z_]+|symtab)\b' | sort -u | tr '\n' ' '
}

# build-run/ as an earlier ./run left it: RelWithDebInfo, and an empty marker.
cmake -S "$copy" -B "$copy/build-run" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRODPUMP_BUILD_TESTS=OFF -DRODPUMP_BUILD_BENCHMARKS=OFF >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
touch "$copy/build-run/configured-by-run"

(cd "$work" && "$copy/run" -V </dev/null >"$work/out" 2>"$work/err")
status=$?
if [ $status -ne 0 ] || ! grep -qxE 'rodpump [0-9]+\.[0-9]+\.[0-9]+' "$work/out"; then
  fail "./run -V: status $status; stderr: $(cat "$work/err")"
elif [ "$(cat "$work/err")" != "rodpump: building with new settings (this takes a minute) ..." ]; then
  fail "./run did not say in one line that it builds again: $(cat "$work/err")"
else
  echo "ok   the old build directory is built again"
fi
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$copy/build-run/CMakeCache.txt"; then
  fail "build-run/ is not configured as Release: $(grep CMAKE_BUILD_TYPE: "$copy/build-run/CMakeCache.txt")"
else
  echo "ok   configured as Release"
fi
left=$(debug_sections "$copy/build-run/rodpump" | sed 's/\.symtab //')
[ -z "$left" ] || fail "the Release program has $left"

# Up to date now: started at once, with nothing on standard error.
(cd "$work" && "$copy/run" -V </dev/null >"$work/out" 2>"$work/err")
[ $? -eq 0 ] && [ ! -s "$work/err" ] || fail "the second ./run -V was not silent: $(cat "$work/err")"

cmake --install "$copy/build-run" --prefix "$work/prefix" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cmake --install build-run failed"; }
installed=$work/prefix/bin/rodpump
left=$(debug_sections "$installed")
if [ -n "$left" ]; then fail "the installed program keeps $left"; else
  echo "ok   installed stripped: $(stat -c %s "$installed") bytes"
fi
"$installed" --version | grep -qxE 'rodpump [0-9]+\.[0-9]+\.[0-9]+' ||
  fail "the installed program does not answer --version"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
