#!/usr/bin/env bash
# scripts/update-readme-examples.sh on a page of its own: --check finds an
# output that is not what the command prints (and says where), leaves a page
# that is right alone, and the rewrite puts each command's own output under it
# while the text around the blocks, and blocks that are not console blocks,
# stay as they were.  The commands of a page share one folder and one shell.
#
# Usage: readme_examples_script.sh SOURCE_DIR PROGRAM
set -u
source_dir=$1
program=$2
script=$source_dir/scripts/update-readme-examples.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The page as it should read: a status kept for `echo $?`, a file made by one
# command and read by the next, standard error beside standard output, the
# examples folder at hand, and a shell block that is never run.
cat >"$work/right.md" <<'PAGE'
Some text.

```console
$ rodpump --version | cut -d' ' -f1
rodpump
$ rodpump --bogus
rodpump: unknown option "--bogus"; see rodpump --help
$ echo $?
2
$ rodpump --units | head -2 | cut -d, -f1 > units.txt
$ cat units.txt
designation
C-114D-133-54
$ head -c 3 examples/wells.csv; echo
id,
```

```sh
$ rodpump --this-is-not-run
not an output
```
PAGE

# The same page with outputs gone stale: one changed, one missing, one extra.
sed -e 's/^2$/0/' -e '/^designation$/d' -e 's/^rodpump: unknown option.*/&\nan extra line/' \
  "$work/right.md" >"$work/stale.md"
cmp -s "$work/right.md" "$work/stale.md" && fail "the stale page is the same as the right one"

if ! out=$(bash "$script" --check "$program" "$work/right.md" 2>&1); then
  fail "--check refuses a page that is right: $out"
else
  echo "ok   --check takes a page that is right"
fi

cp "$work/stale.md" "$work/checked.md"
out=$(bash "$script" --check "$program" "$work/checked.md" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "--check on a stale page exits $status, not 1"
for line in '-0' '+2' '+designation' '-an extra line'; do
  printf '%s\n' "$out" | grep -qxF -- "$line" || fail "the diff of the stale page lacks \"$line\": $out"
done
cmp -s "$work/checked.md" "$work/stale.md" || fail "--check changed the page"
echo "ok   --check shows each stale output as a diff"

cp "$work/stale.md" "$work/updated.md"
bash "$script" "$program" "$work/updated.md" 2>/dev/null || fail "the rewrite failed"
if ! diff -u "$work/right.md" "$work/updated.md"; then
  fail "the rewritten page is not the right one"
else
  echo "ok   the rewrite gives each command its own output, and nothing else changes"
fi

bash "$script" --check "$work/no-such-program" "$work/right.md" >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "a program that is not there exits $status, not 2"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
