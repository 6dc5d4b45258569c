#!/usr/bin/env bash
# ./run as a user meets it, on a copy of the source tree.  A machine without
# the test packages still builds and starts the program; a missing program
# package or build tool is named with the program's packages only; a line on
# standard error says a build is going on, and nothing is shown once the
# program is up to date; the program runs in the caller's directory.
#
# Usage: run_script.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  echo "--- stderr ---"; cat "$work/err"; echo "--------------"
  failures=$((failures + 1))
}
# The build inside takes a few processors, not every one of the machine
# (nproc, which ./run asks, honours this).
export OMP_NUM_THREADS=4

copy=$work/rodpump
mkdir "$copy"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -

# CMake as installed, except that the CMake packages named in
# HIDDEN_PACKAGES are not found when a build directory is configured.  The
# others are named as found, since CMake keeps the setting in its cache as it
# keeps a search that failed.
real_cmake=$(command -v cmake)
mkdir "$work/bin"
cat >"$work/bin/cmake" <<EOF
#!/bin/sh
settings=""
for p in Curses fmt FastFloat GTest benchmark; do
  case " \$HIDDEN_PACKAGES " in
    *" \$p "*) settings="\$settings -DCMAKE_DISABLE_FIND_PACKAGE_\$p=ON" ;;
    *) settings="\$settings -DCMAKE_DISABLE_FIND_PACKAGE_\$p=OFF" ;;
  esac
done
case " \$* " in *" -S "*) exec "$real_cmake" "\$@" \$settings ;; esac
exec "$real_cmake" "\$@"
EOF
chmod +x "$work/bin/cmake"
export PATH=$work/bin:$PATH

# run_program HIDDEN ARGUMENTS...: ./run from an empty directory of its own.
run_program() {
  local hidden=$1
  shift
  mkdir -p "$work/caller"
  (cd "$work/caller" && HIDDEN_PACKAGES=$hidden "$copy/run" "$@" </dev/null >"$work/out" 2>"$work/err")
}

version_line='^rodpump [0-9]+\.[0-9]+\.[0-9]+$'

# The hiding works: the full build of ./test cannot be configured without them.
if HIDDEN_PACKAGES="GTest benchmark" cmake -S "$copy" -B "$work/full" >/dev/null 2>"$work/err"; then
  fail "the full build was configured with GTest and benchmark hidden"
elif ! grep -q 'apt-get install libgtest-dev libbenchmark-dev' "$work/err"; then
  fail "the full build does not name the test packages"
fi

# A program package missing: only the program's packages are named.
if run_program "Curses GTest benchmark" -V; then
  fail "./run went on without the curses library"
elif ! grep -q 'sudo apt-get install libncurses-dev$' "$work/err"; then
  fail "./run does not name libncurses-dev alone"
else
  echo "ok   a missing program package is named alone"
fi
if run_program "fmt FastFloat GTest benchmark" -V; then
  fail "./run went on without the number-text libraries"
elif ! grep -q 'sudo apt-get install libfmt-dev libfast-float-dev$' "$work/err"; then
  fail "./run does not name libfmt-dev and libfast-float-dev alone"
else
  echo "ok   the missing number-text libraries are named alone"
fi

# Without the test packages, and after that failed first try: the program
# is built, with one line saying so, and started.
start=$(date +%s)
run_program "GTest benchmark" -V
status=$?
echo "     the first build took $(($(date +%s) - start)) s"
if [ $status -ne 0 ] || ! grep -qE "$version_line" "$work/out"; then
  fail "./run -V without the test packages: status $status, output $(cat "$work/out")"
elif [ "$(cat "$work/err")" != "rodpump: building (first run takes a minute) ..." ]; then
  fail "the first build did not say, in one line, that it was building"
else
  echo "ok   built and started without the test packages"
fi

# Up to date: nothing but the program's own output.
start=$(date +%s%N)
run_program "" -V
status=$?
echo "     ./run -V up to date took $((($(date +%s%N) - start) / 1000000)) ms"
if [ $status -ne 0 ] || [ -s "$work/err" ] || ! grep -qE "$version_line" "$work/out"; then
  fail "./run -V when up to date: status $status, something on stderr or no version"
else
  echo "ok   silent when up to date"
fi

# A changed source: built again, and said so.
touch "$copy/src/main.cpp"
run_program "" -V
status=$?
if [ $status -ne 0 ] || [ "$(cat "$work/err")" != "rodpump: building ..." ]; then
  fail "./run after a change: status $status, not the one building line"
else
  echo "ok   a rebuild is announced"
fi

# The caller's directory: a relative FILE is found there.
printf '%s\n' unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing \
  1,5000,4500,1.5,64,15,1,76,D,,anchored >"$work/caller/wells.csv"
run_program "" --batch wells.csv
status=$?
if [ $status -ne 0 ] || ! grep -q '^1,1,5000,4500,1.5,64,15,1,76,D,,anchored,,,true,RP11L,' "$work/out"; then
  fail "./run --batch wells.csv in the caller's directory: status $status"
else
  echo "ok   the program runs in the caller's directory"
fi

# A build tool missing: the program's packages are named, not the tests'.
mkdir "$work/no-compiler"
for tool in bash env dirname awk tr sed cmake make; do
  ln -s "$(command -v "$tool")" "$work/no-compiler/$tool"
done
if PATH=$work/no-compiler "$copy/run" -V >/dev/null 2>"$work/err"; then
  fail "./run went on without g++"
elif ! grep -qx "  sudo apt-get install g++ cmake make libncurses-dev libfmt-dev libfast-float-dev" "$work/err"; then
  fail "./run without g++ does not name the program's packages alone"
else
  echo "ok   a missing build tool is named with the program's packages"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
