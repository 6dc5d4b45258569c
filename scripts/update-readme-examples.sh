#!/usr/bin/env bash
# Runs every command of the README's console blocks and writes what each
# prints under it, so the README shows what the program says today.
#
# A console block is a fenced block opened by ```console.  In it, a line
# starting with "$ " is a command; the lines after it, up to the next command
# or the end of the block, are what it prints (standard output and standard
# error together, as a terminal shows them).  The commands of a file run one
# after another in one shell, in a fresh folder holding a copy of examples/,
# with `rodpump` on the PATH; so a command may use what an earlier one made,
# and `echo $?` gives the status of the command before it.
#
# Usage: scripts/update-readme-examples.sh [--check] [PROGRAM [FILE...]]
#   PROGRAM  the rodpump to run (default: build/rodpump, else build-run/rodpump)
#   FILE     the Markdown files (default: README.md)
#   --check  change nothing: print a diff of what differs and exit 1 if any does
# Exit status: 0 when every file is (or now is) up to date, 1 when --check
# found a difference, 2 on a usage error.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=false
if [ "${1:-}" = --check ]; then check=true; shift; fi
program=${1:-}
[ $# -gt 0 ] && shift
if [ -z "$program" ]; then
  for p in "$root/build/rodpump" "$root/build-run/rodpump"; do
    [ -x "$p" ] && { program=$p; break; }
  done
fi
[ -n "$program" ] && [ -x "$program" ] || {
  echo "update-readme-examples: no rodpump to run; build it (./run --version) or name it" >&2
  exit 2
}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
[ $# -gt 0 ] || set -- "$root/README.md"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$program" "$work/bin/rodpump"

status=0
for file in "$@"; do
  [ -f "$file" ] || { echo "update-readme-examples: no file $file" >&2; exit 2; }
  # The commands, in order, as one script: before each, a marker line with
  # its number (the status of the command before kept across it).
  awk '
    /^```console[[:space:]]*$/ { inside = 1; next }
    inside && /^```/ { inside = 0; next }
    inside && /^\$ / {
      n++
      printf "__s=$?; printf \"\\036%d\\n\"; (exit $__s)\n{ %s\n} 2>&1\n", n, substr($0, 3)
    }
    END { print "printf \"\\036end\\n\"" }
  ' "$file" >"$work/commands.sh"
  rm -rf "$work/run"
  mkdir "$work/run"
  cp -R "$root/examples" "$work/run/examples"
  (cd "$work/run" && PATH="$work/bin:$PATH" LC_ALL=C.UTF-8 bash "$work/commands.sh" >"$work/printed" 2>&1 </dev/null) || true
  # The file again, each command's lines replaced by what it printed now.
  awk -v printed="$work/printed" '
    BEGIN {
      while ((getline line < printed) > 0) {
        if (line ~ /^\036/) { current = substr(line, 2); continue }
        out[current] = out[current] line "\n"
      }
    }
    /^```console[[:space:]]*$/ { inside = 1; print; next }
    inside && /^```/ { inside = 0; skipping = 0; print; next }
    inside && /^\$ / { n++; print; printf "%s", out[n ""]; skipping = 1; next }
    inside && skipping { next }
    { print }
  ' "$file" >"$work/new.md"
  if $check; then
    if ! diff -u --label "$file (as written)" --label "$file (as the program prints it)" \
        "$file" "$work/new.md"; then
      status=1
    fi
  elif ! cmp -s "$file" "$work/new.md"; then
    cp "$work/new.md" "$file"
    echo "update-readme-examples: $file rewritten" >&2
  fi
done
if $check && [ "$status" -ne 0 ]; then
  echo "update-readme-examples: the README's commands print something else now;" \
    "scripts/update-readme-examples.sh rewrites their output" >&2
fi
exit "$status"
