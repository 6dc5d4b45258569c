#!/usr/bin/env bash
# `cmake --install` as the README gives it, into a prefix of its own: the
# program and its man page land in bin/ and share/man/man1/, the program is
# stripped of its symbols and debug information and still answers, and the
# program in the build tree keeps the debug information of its build type.
#
# Usage: install.sh BUILD_DIR BUILD_TYPE
# Exits 77 (skipped) without readelf.
set -u
build=$1
build_type=$2
command -v readelf >/dev/null || { echo "skipped: no readelf"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# debug_sections FILE: the names of FILE's debug and symbol table sections.
debug_sections() {
  readelf -SW "$1" | grep -oE '\.(debug_[a-z_]+|symtab)\b' | sort -u | tr '\n' ' '
}

if ! cmake --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1; then
  cat "$work/log"
  fail "cmake --install failed"
fi
installed=$work/prefix/bin/rodpump
if [ ! -x "$installed" ]; then
  fail "no program at bin/rodpump"
else
  left=$(debug_sections "$installed")
  if [ -n "$left" ]; then fail "the installed program keeps $left"; else echo "ok   stripped"; fi
  if command -v file >/dev/null && ! file "$installed" | grep -q ', stripped'; then
    fail "file does not call it stripped: $(file "$installed")"
  fi
  if ! "$installed" --version | grep -qxE 'rodpump [0-9]+\.[0-9]+\.[0-9]+'; then
    fail "the installed program does not answer --version"
  else
    echo "ok   the installed program answers --version"
  fi
  echo "     $(stat -c %s "$build/rodpump") bytes in the build tree, $(stat -c %s "$installed") installed"
fi
[ -f "$work/prefix/share/man/man1/rodpump.1" ] || fail "no man page at share/man/man1/rodpump.1"

case $build_type in
  RelWithDebInfo | Debug)
    if ! debug_sections "$build/rodpump" | grep -q '\.debug_info'; then
      fail "the $build_type program in the build tree has lost its debug information"
    else
      echo "ok   the $build_type program in the build tree keeps its debug information"
    fi
    ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
