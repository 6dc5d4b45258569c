#!/usr/bin/env bash
# The command line as a user meets it: each row gives the arguments, the exit
# status, and what standard output and standard error must show (grep -E; "-"
# for an empty stream).  Standard input is empty so a mistaken interactive run
# ends at once instead of waiting.
#
# Usage: command_line.sh PATH_TO_RODPUMP
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  local expected=$1 out_pattern=$2 err_pattern=$3
  shift 3
  timeout 20 "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
  local status=$? ok=1
  [ "$status" -eq "$expected" ] || { echo "FAIL [$*]: status $status, expected $expected"; ok=0; }
  for stream in out err; do
    local pattern=$out_pattern
    [ $stream = err ] && pattern=$err_pattern
    if [ "$pattern" = "-" ]; then
      [ -s "$work/$stream" ] && { echo "FAIL [$*]: std$stream should be empty"; ok=0; }
    elif ! grep -qE -- "$pattern" "$work/$stream"; then
      echo "FAIL [$*]: std$stream does not match /$pattern/"
      ok=0
    fi
  done
  if [ $ok -eq 1 ]; then echo "ok   [$*]"; else
    failures=$((failures + 1))
    echo "--- stdout ---"; cat "$work/out"; echo "--- stderr ---"; cat "$work/err"
  fi
}

check 0 '^Usage: rodpump \[--help\] \[--version\]$' - --help
check 0 'RP 11L' - --help
check 0 '^rodpump [0-9]+\.[0-9]+\.[0-9]+$' - --version
check 2 - 'unrecognised argument "--bogus"' --bogus
check 2 - '^Usage: rodpump' --bogus
check 2 - 'unrecognised argument "extra"' extra
check 2 - 'unrecognised argument ""' ''
check 2 - 'unrecognised argument "-h"' -h
check 2 - 'unrecognised argument "--version"' --help --version
check 2 - 'unrecognised argument "--help"' --help --help
check 2 - 'unrecognised argument "x"' --version x

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
