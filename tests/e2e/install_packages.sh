#!/usr/bin/env bash
# ./run and ./test on a fresh copy of the source tree with packages missing,
# under a package manager of the test's own on the PATH: dpkg reports the
# packages it is told are missing, apt-get and sudo write down what they are
# asked and "install" by taking a package off that list, id -u answers root or
# not, and CMake and CTest write down that the build ran.  Checked: what is
# installed and how (apt-get as root, sudo -n otherwise), what is said on
# standard error, that the build follows the install, and the apt-get line
# where nothing can be installed.  Nothing real is installed.  Once, at the
# end, the real CMake builds the program after such an install, and ./run
# starts it.
#
# Usage: install_packages.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  echo "--- stderr ---"; cat "$work/err"; echo "--- calls ---"; cat "$work/calls"; echo "-------------"
  failures=$((failures + 1))
}
# The real build inside takes a few processors, not every one of the machine
# (nproc, which ./run asks, honours this).
export OMP_NUM_THREADS=4
unset DEBIAN_FRONTEND

# The tree as a clone has it: the files under version control, or without
# git every file but the build directories.
copy=$work/rodpump
mkdir "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - --no-recursion) | tar -C "$copy" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi

real_cmake=$(command -v cmake)
bin=$work/bin
mkdir "$bin"
export STUB_STATE=$work REAL_CMAKE=$real_cmake

# dpkg -s PACKAGE...: a block for each package it has, as dpkg prints it, the
# packages in $STUB_STATE/missing unknown, those in $STUB_STATE/removed
# removed with their configuration kept.
cat >"$bin/dpkg" <<'EOF'
#!/bin/bash
[ "$1" = -s ] || { echo "stub dpkg: only -s" >&2; exit 2; }
shift
status=0
for p in "$@"; do
  if grep -qx "$p" "$STUB_STATE/missing"; then
    echo "dpkg-query: package '$p' is not installed and no information is available" >&2
    status=1
  elif grep -qx "$p" "$STUB_STATE/removed"; then
    printf 'Package: %s\nStatus: deinstall ok config-files\nArchitecture: amd64\n\n' "$p"
  else
    printf 'Package: %s\nStatus: install ok installed\nArchitecture: amd64\n\n' "$p"
  fi
done
exit $status
EOF
# apt-get: writes down its arguments, through sudo or not and the debconf
# front end; install takes the packages off both lists (or fails, with
# STUB_APT_FAILS set; update fails with STUB_UPDATE_FAILS).
cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "${STUB_VIA:+$STUB_VIA }apt-get $*${DEBIAN_FRONTEND:+ [DEBIAN_FRONTEND=$DEBIAN_FRONTEND]}" >>"$STUB_STATE/calls"
if [ "$1" = update ] && [ -n "${STUB_UPDATE_FAILS:-}" ]; then
  echo "E: Failed to fetch" >&2
  exit 100
fi
if [ "$1" = install ]; then
  [ -z "${STUB_APT_FAILS:-}" ] || { echo "E: Unable to locate package" >&2; exit 100; }
  for p in "$@"; do
    sed -i "/^$p\$/d" "$STUB_STATE/missing" "$STUB_STATE/removed"
  done
  echo "apt-get: installed"
fi
EOF
# sudo: with STUB_SUDO=nopasswd it runs the command; with password it asks
# for one, which -n refuses, and otherwise takes it as given; with refused
# the user may not use it at all.
cat >"$bin/sudo" <<'EOF'
#!/bin/bash
opts=()
while [ "${1#-}" != "$1" ]; do opts+=("$1"); shift; done
case $STUB_SUDO in
  nopasswd) STUB_VIA="sudo ${opts[*]}" exec "$@" ;;
  password)
    if [ -z "${opts[*]}" ]; then STUB_VIA="sudo (password given)" exec "$@"; fi
    echo "sudo ${opts[*]} $1: a password is required" >>"$STUB_STATE/calls"
    echo "sudo: a password is required" >&2 ;;
  *) echo "sudo ${opts[*]} $1: refused" >>"$STUB_STATE/calls"
    echo "user is not in the sudoers file." >&2 ;;
esac
exit 1
EOF
cat >"$bin/id" <<'EOF'
#!/bin/bash
[ "$1" = -u ] && { echo "$STUB_UID"; exit 0; }
exec /usr/bin/id "$@"
EOF
# cmake: the real one with STUB_CMAKE=real; otherwise it writes down the
# call, and a build leaves a program that says it was built.
cat >"$bin/cmake" <<'EOF'
#!/bin/bash
[ "${STUB_CMAKE:-}" = real ] && exec "$REAL_CMAKE" "$@"
echo "cmake $*" | sed -E 's/-j [0-9]+/-j N/' >>"$STUB_STATE/calls"
case $1 in
  -S) mkdir -p "$4" ;;
  --build) printf '#!/bin/sh\necho "built program: $*"\n' >"$2/rodpump"; chmod +x "$2/rodpump" ;;
esac
EOF
cat >"$bin/ctest" <<'EOF'
#!/bin/bash
echo "ctest $*" | sed -E 's/-j [0-9]+/-j N/' >>"$STUB_STATE/calls"
EOF
chmod +x "$bin"/*
export PATH=$bin:$PATH

# attempt SCRIPT UID SUDO MISSING REMOVED: the script (run or test) from a
# fresh state, with `-V` for ./run, standard input not a terminal.  Sets
# status; the calls are in $work/calls with the copy's path as SRC.
attempt() {
  local script=$1
  rm -rf "$copy/build-run" "$copy/build"
  : >"$work/calls"
  tr ' ' '\n' <<<"$4" >"$work/missing"
  tr ' ' '\n' <<<"$5" >"$work/removed"
  local args=()
  [ "$script" = run ] && args=(-V)
  (cd "$work" && STUB_UID=$2 STUB_SUDO=$3 "$copy/$script" "${args[@]}" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  sed -i "s|$copy|SRC|g" "$work/calls"
}

run_configure="cmake -S SRC -B SRC/build-run -DCMAKE_BUILD_TYPE=Release -DRODPUMP_BUILD_TESTS=OFF -DRODPUMP_BUILD_BENCHMARKS=OFF"
run_build="cmake --build SRC/build-run --target rodpump -j N"
test_calls="cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRODPUMP_BUILD_TESTS=ON -DRODPUMP_BUILD_BENCHMARKS=ON
cmake --build build -j N
ctest --output-on-failure --no-tests=error -j N"
nl=$'\n'

# The cases where the packages get installed and the build follows: the
# script, who runs it, the packages dpkg lacks and those removed with their
# configuration kept, the calls in order and the package lines said.
while IFS='|' read -r name script uid sudo missing removed expected_calls said; do
  attempt "$script" "$uid" "$sudo" "$missing" "$removed"
  expected_calls=${expected_calls//;/$nl}
  if [ "$script" = run ]; then
    expected_calls="$expected_calls$nl$run_configure$nl$run_build"
    expected_out="built program: -V"
  else
    expected_calls="$expected_calls$nl$test_calls"
    expected_out=""
  fi
  what="building the program"
  [ "$script" = test ] && what="building the program and its tests"
  if [ $status -ne 0 ]; then
    fail "$name: status $status"
  elif [ "$(cat "$work/calls")" != "$expected_calls" ]; then
    fail "$name: not the calls expected:$nl$expected_calls"
  elif ! grep -qxF "rodpump: $what needs Debian packages that are not installed:" "$work/err"; then
    fail "$name: does not say what needs the packages"
  elif [ "$(grep '^  ' "$work/err" | sed -E 's/ +/ /g')" != "${said//;/$nl}" ]; then
    fail "$name: the packages said are not:$nl${said//;/$nl}"
  elif ! grep -q '^apt-get: installed$' "$work/err" || grep -q 'apt-get' "$work/out"; then
    fail "$name: apt-get's output is not on standard error alone"
  elif [ "$(grep -v '^apt-get: installed$' "$work/out")" != "$expected_out" ]; then
    fail "$name: the program's output is $(cat "$work/out")"
  else
    echo "ok   $name"
  fi
done <<EOF
./run as root, apt-get itself|run|0|refused|libfmt-dev||apt-get update -qq [DEBIAN_FRONTEND=noninteractive];apt-get install -y -q libfmt-dev [DEBIAN_FRONTEND=noninteractive]| libfmt-dev number text ({fmt})
./run as a user, through sudo -n, program packages only|run|1000|nopasswd|libgtest-dev libncurses-dev make||sudo -n apt-get --version;sudo -n apt-get update -qq;sudo -n apt-get install -y -q make libncurses-dev| make runs the build; libncurses-dev the terminal screens (ncurses)
./run with a package removed but its configuration kept|run|0|refused|libfast-float-dev|libfmt-dev|apt-get update -qq [DEBIAN_FRONTEND=noninteractive];apt-get install -y -q libfmt-dev libfast-float-dev [DEBIAN_FRONTEND=noninteractive]| libfmt-dev number text ({fmt}); libfast-float-dev reading numbers (fast_float)
./test as a user, program and test packages|test|1000|nopasswd|libbenchmark-dev g++ libgtest-dev||sudo -n apt-get --version;sudo -n apt-get update -qq;sudo -n apt-get install -y -q g++ libgtest-dev libbenchmark-dev| g++ the C++ compiler; libgtest-dev the unit tests (GoogleTest); libbenchmark-dev the benchmarks (Google Benchmark)
EOF

# Nothing missing: no package manager asked, and only the build's own line.
attempt run 1000 refused "" ""
if [ $status -ne 0 ] || [ "$(cat "$work/calls")" != "$run_configure$nl$run_build" ]; then
  fail "./run with nothing missing: status $status"
elif [ "$(cat "$work/err")" != "rodpump: building (first run takes a minute) ..." ]; then
  fail "./run with nothing missing said more than that it builds"
else
  echo "ok   nothing missing: no package manager asked"
fi

# Nothing can be installed, or the install fails: the apt-get line of the
# missing packages, and no build.
while IFS='|' read -r name script uid sudo missing expected_calls line; do
  attempt "$script" "$uid" "$sudo" "$missing" ""
  expected_calls=${expected_calls//;/$nl}
  if [ $status -eq 0 ]; then
    fail "$name: went on"
  elif [ "$(cat "$work/calls")" != "$expected_calls" ]; then
    fail "$name: not the calls expected:$nl$expected_calls"
  elif [ "$(grep -A1 -xF 'rodpump needs Debian packages that are not installed. Install them with:' "$work/err")" != \
    "rodpump needs Debian packages that are not installed. Install them with:$nl  sudo apt-get install $line" ]; then
    fail "$name: not the apt-get line of $line"
  else
    echo "ok   $name"
  fi
done <<EOF
not root, sudo wants a password and there is no terminal|run|1000|password|libfmt-dev libgtest-dev|sudo -n apt-get: a password is required|libfmt-dev
not root, sudo refused|test|1000|refused|libgtest-dev cmake|sudo -n apt-get: refused|cmake libgtest-dev
EOF
STUB_APT_FAILS=1 attempt run 0 refused libncurses-dev ""
if [ $status -eq 0 ] || ! grep -qx '  sudo apt-get install libncurses-dev' "$work/err" || grep -q '^cmake' "$work/calls"; then
  fail "a failed apt-get install: status $status"
else
  echo "ok   a failed install stops with the apt-get line"
fi

# The package lists cannot be updated: the install goes on with them.
STUB_UPDATE_FAILS=1 attempt run 0 refused libfmt-dev ""
if [ $status -ne 0 ] || ! grep -qx 'apt-get install -y -q libfmt-dev \[DEBIAN_FRONTEND=noninteractive\]' "$work/calls"; then
  fail "a failed apt-get update: status $status"
elif ! grep -qx 'rodpump: apt-get update failed; installing from the package lists as they are' "$work/err"; then
  fail "a failed apt-get update is not said"
else
  echo "ok   a failed update is said, and the install goes on"
fi

# At a terminal sudo may ask for the password (in a pseudo-terminal of
# script(1), where standard output and error are one): it is asked once the
# -n try failed, and the debconf front end is left alone.
if command -v script >/dev/null; then
  rm -rf "$copy/build-run"
  : >"$work/calls"
  echo libncurses-dev >"$work/missing"
  : >"$work/removed"
  (cd "$work" && STUB_UID=1000 STUB_SUDO=password script -qec "$copy/run -V" /dev/null >"$work/err" 2>&1)
  status=$?
  sed -i "s|$copy|SRC|g; s/\r$//" "$work/calls" "$work/err"
  expected="sudo -n apt-get: a password is required
sudo (password given) apt-get update -qq
sudo (password given) apt-get install -y -q libncurses-dev
$run_configure
$run_build"
  if [ $status -ne 0 ] || [ "$(cat "$work/calls")" != "$expected" ]; then
    fail "sudo at a terminal: status $status, not the calls:$nl$expected"
  elif ! grep -qx 'rodpump: sudo asks for your password to install them' "$work/err" ||
    ! grep -qx 'built program: -V' "$work/err"; then
    fail "sudo at a terminal: not said that sudo asks, or the program did not start"
  else
    echo "ok   at a terminal sudo asks for the password"
  fi
else
  echo "     skipped the terminal case: no script(1)"
fi

# The real build once: libfmt-dev "installed" as root, then CMake configures
# and builds the program and ./run starts it; after that ./run is silent.
export STUB_CMAKE=real
start=$(date +%s)
attempt run 0 refused libfmt-dev ""
echo "     the install and the real build took $(($(date +%s) - start)) s"
if [ $status -ne 0 ] || ! grep -qxE 'rodpump [0-9]+\.[0-9]+\.[0-9]+' "$work/out"; then
  fail "the real build after the install: status $status, output $(cat "$work/out")"
elif [ "$(tail -n 1 "$work/err")" != "rodpump: building (first run takes a minute) ..." ]; then
  fail "the real build did not say it was building after the install"
else
  echo "ok   the real build follows the install and the program starts"
fi
if ! (cd "$work" && STUB_UID=1000 STUB_SUDO=refused "$copy/run" -V </dev/null >"$work/out" 2>"$work/err") || [ -s "$work/err" ] || ! grep -qxE 'rodpump [0-9]+\.[0-9]+\.[0-9]+' "$work/out"; then
  fail "./run up to date after the install was not silent"
else
  echo "ok   silent once installed and built"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
