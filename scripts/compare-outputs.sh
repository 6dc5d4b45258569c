#!/usr/bin/env bash
# Shows that a change to the source tree left the program's behaviour as it
# was.  Builds rodpump at commit REF and from WORKTREE (uncommitted changes
# included), each in a temporary build directory, feeds both the same inputs
# and compares every output byte for byte:
#   - the stream-mode sessions in compare-sessions/*.txt: standard output,
#     standard error, exit status and the pages printed to RODPUMP_PRINTER;
#   - batch mode on the README's worked example, on a file of awkward CSV,
#     on a bad header and a missing file, and on a generated sweep of 10000
#     cases, in both modes: standard output, standard error, exit status;
#   - batch mode with the wave model (--batch --wave) on a few cases, good
#     and bad, and the design search (--design) on small grids: wells with
#     designs, without one, with a bad row, and in the extended mode;
#   - the examples/ folder's well lists with their card sheets and points
#     (--batch --wave --cards, --diagnose --cards) and --design --wave;
#   - the command line's own answers (--help, --version, usage errors).
# One line per compared output; for a difference, the first lines of a
# unified diff follow it.
#
# Usage: scripts/compare-outputs.sh REF [WORKTREE]
#   REF       a commit of WORKTREE's repository (a hash, a branch, HEAD~3, ...)
#   WORKTREE  the source tree to compare; by default the repository that holds
#             this script
#
# A session file is a header of lines starting with "#", then one answer per
# line exactly as the program reads it (an empty line is Enter).  Header
# lines:
#   # expect: TEXT    standard output must contain TEXT; a session that loses
#                     its way and ends early is caught instead of being
#                     compared as identical
#   # status: N       the exit status the session must end with
#   # printer: lost   the printer file lies in a missing directory and the
#                     current directory is removed, so the page can be neither
#                     printed nor saved
# Any other header line describes the session.
#
# Exit status: 0 every output identical and every session reached what it
# expects; 1 an output differs or a session missed what it expects; 2 a usage
# error or a failed build.
set -euo pipefail

usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^$/p' "${BASH_SOURCE[0]}" | sed '$d'
}

if [ $# -eq 1 ] && { [ "$1" = "-h" ] || [ "$1" = "--help" ]; }; then
  usage
  exit 0
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  usage >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sessions=$here/compare-sessions
ref=$1
if [ $# -eq 2 ]; then
  worktree=$2
else
  worktree=$(git -C "$here" rev-parse --show-toplevel)
fi
if ! worktree_path=$(cd "$worktree" 2>/dev/null && pwd) || [ ! -f "$worktree_path/CMakeLists.txt" ]; then
  echo "compare-outputs: $worktree is not a source tree with a CMakeLists.txt" >&2
  exit 2
fi
worktree=$worktree_path
if ! ref_commit=$(git -C "$worktree" rev-parse --verify --quiet "$ref^{commit}"); then
  echo "compare-outputs: $ref is not a commit of the repository at $worktree" >&2
  exit 2
fi

# The machine is shared: at most this many compiler processes at a time.
jobs=6
# Long enough for any run on a loaded machine; a run that waits for input
# that cannot come is stopped and shows up as status 124.
run_timeout=20

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rodpump-compare.XXXXXX")
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

# build NAME SOURCE: configures and builds the rodpump target of SOURCE in
# $tmp/build-NAME; prints the path of the program.
build() {
  local name=$1 source=$2 build_dir=$tmp/build-$1 log=$tmp/build-$1.log
  local option
  for option in RODPUMP_BUILD_TESTS RODPUMP_BUILD_BENCHMARKS; do
    if ! grep -q "option($option" "$source/CMakeLists.txt"; then
      echo "compare-outputs: note: $name: CMakeLists.txt has no option $option" >&2
    fi
  done
  if ! cmake -S "$source" -B "$build_dir" -DRODPUMP_BUILD_TESTS=OFF \
    -DRODPUMP_BUILD_BENCHMARKS=OFF >"$log" 2>&1 ||
    ! cmake --build "$build_dir" --target rodpump -j "$jobs" >>"$log" 2>&1; then
    echo "compare-outputs: the build of $name failed; the end of its log:" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
  # The program is at the top of the build tree today; a new layout may put
  # it elsewhere.
  local program=$build_dir/rodpump
  if [ ! -x "$program" ]; then
    program=$(find "$build_dir" -type f -name rodpump -perm -u+x -print -quit)
  fi
  if [ -z "$program" ]; then
    echo "compare-outputs: the build of $name left no rodpump program" >&2
    return 1
  fi
  echo "$program"
}

started=$SECONDS
echo "reference:     $ref ($ref_commit)"
echo "working tree:  $worktree"
mkdir "$tmp/ref-src"
git -C "$worktree" archive "$ref_commit" | tar -x -C "$tmp/ref-src"
echo "building the reference and the working tree (-j$jobs) ..."
ref_program=$(build reference "$tmp/ref-src") || exit 2
work_program=$(build "working tree" "$worktree") || exit 2
echo "built in $((SECONDS - started)) s"
echo

# Every run starts in a fresh directory at the same path, so a path the
# program writes (the printer file, a saved page) is the same for both.
place=$tmp/place
inputs=$tmp/inputs
mkdir "$inputs"
failed=0
problems=()

# run_program PROGRAM KEEP INPUT PRINTER ARGS...: runs PROGRAM with INPUT on
# standard input and ARGS; keeps standard output, standard error, the exit
# status and the printed pages (when there are any) as KEEP.stdout,
# KEEP.stderr, KEEP.status and KEEP.printer.  PRINTER is "file" or "lost".
run_program() {
  local program=$1 keep=$2 input=$3 printer=$4
  shift 4
  mkdir -p "$(dirname "$keep")"
  rm -rf "$place"
  mkdir "$place" "$place/cards"
  local directory=$place printer_setting=$place/printer.txt
  if [ "$printer" = lost ]; then
    directory=$place/removed
    printer_setting=no-such-directory/page.txt
    mkdir "$directory"
  fi
  local status=0
  (
    cd "$directory"
    if [ "$printer" = lost ]; then rmdir "$directory"; fi
    exec timeout "$run_timeout" env -i PATH="$PATH" LC_ALL=C TZ=UTC \
      RODPUMP_PRINTER="$printer_setting" "$program" "$@"
  ) <"$input" >"$keep.stdout" 2>"$keep.stderr" || status=$?
  echo "$status" >"$keep.status"
  if [ -e "$place/printer.txt" ]; then cp "$place/printer.txt" "$keep.printer"; fi
  # The folder "cards" (relative to the run's directory) is there for --cards; the files a
  # run wrote into it are kept as KEEP.cards/.
  if [ -d "$place/cards" ]; then
    rmdir "$place/cards" 2>/dev/null || mv "$place/cards" "$keep.cards"
  fi
  # A page saved as undelivered would mean the printer file failed.
  local left=() entry
  for entry in "$place"/* "$place"/.[!.]*; do
    if [ -e "$entry" ] && [ "$entry" != "$place/printer.txt" ]; then left+=("${entry##*/}"); fi
  done
  if [ ${#left[@]} -gt 0 ]; then
    problems+=("${keep#"$tmp"/}: the run left files behind: ${left[*]}")
  fi
}

# compare LABEL REF_FILE WORK_FILE [status]: one line for the pair, with the
# size of the working tree's file (or, for an exit status, its value); a diff
# if they differ.
compare() {
  local label=$1 ref_file=$2 work_file=$3 kind=${4:-bytes}
  if [ ! -e "$ref_file" ] || [ ! -e "$work_file" ]; then
    local only=reference
    [ -e "$work_file" ] && only="working tree"
    printf '%-60s %15s  DIFFERENT (only the %s has it)\n' "$label" "" "$only"
    failed=1
    return
  fi
  local size ref_size
  if [ "$kind" = status ]; then
    size="exit $(cat "$work_file")"
    ref_size="exit $(cat "$ref_file")"
  else
    size="$(wc -c <"$work_file") bytes"
    ref_size="$(wc -c <"$ref_file") bytes"
  fi
  if cmp -s "$ref_file" "$work_file"; then
    printf '%-60s %15s  identical\n' "$label" "$size"
  else
    printf '%-60s %15s  DIFFERENT (reference: %s)\n' "$label" "$size" "$ref_size"
    diff -u --label "reference $label" --label "working tree $label" "$ref_file" "$work_file" |
      head -n 24 | sed 's/^/    /' || true
    failed=1
  fi
}

# run_both NAME INPUT PRINTER ARGS...: runs both programs alike and compares
# what they wrote.
run_both() {
  local name=$1 input=$2 printer=$3
  shift 3
  run_program "$ref_program" "$tmp/ref/$name" "$input" "$printer" "$@"
  run_program "$work_program" "$tmp/work/$name" "$input" "$printer" "$@"
  local stream
  for stream in stdout stderr; do
    compare "$name $stream" "$tmp/ref/$name.$stream" "$tmp/work/$name.$stream"
  done
  compare "$name status" "$tmp/ref/$name.status" "$tmp/work/$name.status" status
  if [ -e "$tmp/ref/$name.printer" ] || [ -e "$tmp/work/$name.printer" ]; then
    compare "$name printed pages" "$tmp/ref/$name.printer" "$tmp/work/$name.printer"
  fi
  if [ -d "$tmp/ref/$name.cards" ] || [ -d "$tmp/work/$name.cards" ]; then
    local card
    while IFS= read -r card; do
      compare "$name cards/$card" "$tmp/ref/$name.cards/$card" "$tmp/work/$name.cards/$card"
    done < <(ls "$tmp/ref/$name.cards" "$tmp/work/$name.cards" 2>/dev/null | grep -v -e '^$' -e ':$' |
      sort -u)
  fi
  local status
  status=$(cat "$tmp/work/$name.status")
  if [ "$status" = 124 ]; then problems+=("$name: still running after $run_timeout s"); fi
}

# expect_status NAME N: the working tree's run NAME ended with status N.
expect_status() {
  local status
  status=$(cat "$tmp/work/$1.status")
  if [ "$status" != "$2" ]; then problems+=("$1: exit status $status, expected $2"); fi
}

# --- Stream-mode sessions -------------------------------------------------

session_count=0
for file in "$sessions"/*.txt; do
  [ -e "$file" ] || break
  session=$(basename "$file" .txt)
  header_lines=$(awk '!/^#/ { print NR - 1; found = 1; exit } END { if (!found) print NR }' "$file")
  header=$(head -n "$header_lines" "$file")
  tail -n +"$((header_lines + 1))" "$file" >"$inputs/$session.answers"
  expected_status=$(sed -n 's/^# status: *//p' <<<"$header")
  printer="file"
  if grep -qx '# printer: lost' <<<"$header"; then printer=lost; fi
  if [ -z "$expected_status" ] || ! grep -q '^# expect: ' <<<"$header"; then
    echo "compare-outputs: $file needs a \"# status:\" line and at least one \"# expect:\" line" >&2
    exit 2
  fi

  run_both "session/$session" "$inputs/$session.answers" "$printer"
  expect_status "session/$session" "$expected_status"
  while IFS= read -r text; do
    if ! grep -qF -- "$text" "$tmp/work/session/$session.stdout"; then
      problems+=("session/$session: the output never shows \"$text\"")
    fi
  done < <(sed -n 's/^# expect: //p' <<<"$header")
  session_count=$((session_count + 1))
done
if [ "$session_count" -eq 0 ]; then
  echo "compare-outputs: no sessions in $sessions" >&2
  exit 2
fi

# --- Batch mode -----------------------------------------------------------

wells=$sessions/readme-wells.csv
run_both "batch/readme-example" /dev/null file --batch "$wells"
expect_status "batch/readme-example" 1
run_both "batch/readme-example-stdin" "$wells" file --batch
expect_status "batch/readme-example-stdin" 1
run_both "batch/readme-example-extended" /dev/null file --mode extended --batch "$wells"
expect_status "batch/readme-example-extended" 1

# Fields as files from other programs have them: a byte order mark, CR LF,
# the columns in another order and case, quotes, blanks around fields, empty
# lines, short and long rows, numbers that are no well's, a last line without
# its end.
{
  printf '\357\273\277'
  printf '%s\r\n' \
    'Tubing, ROD_TYPE ,rod_number,specific_gravity,strokes_per_minute,stroke_length,plunger_diameter,fluid_level,pump_depth,unit_type,tensile_strength,ID' \
    'anchored,d,76,1,15,64,1.5,4500,5000,1,,"quoted, with a comma"' \
    '4.0,s,86,0.9,10,100,1.75,6000,7000,2,95000,"say ""hi"""' \
    '' \
    ' 2.875 , C , 54 , 1.05 , 12 , 74 , 2.25 , 3000 , 4000 , 1 , , blanks around fields' \
    'anchored,K,1010,1,8,168,4.75,9000,9000,1,,pump at the fluid level' \
    'anchored,D,76,1,inf,64,1.5,4500,5000,1,,infinite speed' \
    'anchored,D,76,nan,15,64,1.5,4500,5000,1,,gravity not a number' \
    'anchored,D,76,1,15,64,1.5,4500,,1,,missing depth' \
    'anchored,D,76,1,15,64,1.5,4500,5000,1' \
    'anchored,D,76,1,15,64,1.5,4500,5000,1,,too,many,fields' \
    'anchored,D,76,1,15,64,1.5,4500,5000,3,,unit type 3' \
    'anchored,D,76,1,15,64,1.5,0.001,0.001,1,,a very shallow pump' \
    'anchored,D,76,1,15,64,1.5,4500,5000,1,,"an unclosed quote'
  printf '%s' 'anchored,D,76,1,15,64,1.5,4500,5000,1,,last row without a line end'
} >"$inputs/awkward.csv"
run_both "batch/awkward-csv" "$inputs/awkward.csv" file --batch

printf '%s\n' 'id,unit_type,pump_depth,pressure' '1,1,5000,100' >"$inputs/bad-header.csv"
run_both "batch/bad-header" "$inputs/bad-header.csv" file --batch
expect_status "batch/bad-header" 2
run_both "batch/missing-file" /dev/null file --batch "$inputs/no-such-file.csv"
expect_status "batch/missing-file" 2

# A sweep over every rod number and plunger of the table and the other
# inputs, the same file on every run.  Each cycle has its own period, so the
# combinations mix; every 97th row is broken in one of nine ways, and the
# rod and plunger pairs that are no row of the table are errors as well.
LC_ALL=C awk -v rows=10000 'BEGIN {
  np = split("1.06 1.25 1.5 1.75 2 2.25 2.5 2.75 3.25 3.75 4.75", plunger, " ")
  nr = split("44 54 55 64 65 66 75 76 77 85 86 87 88 96 97 98 99 107 108 109 1010", rod, " ")
  ng = split("K C D S", grade, " ")
  nt = split("anchored 1.9 2.375 2.875 3.5 4.0 4.5", tubing, " ")
  ns = split("24 30 36 42 48 54 64 74 86 100 120 144 168", stroke, " ")
  print "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length," \
        "strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing"
  for (i = 0; i < rows; i++) {
    unit = 1 + int(i / 5) % 2
    depth = 1500 + (i * 37 % 64) * 150
    level = int(depth * (100 - i * 53 % 71) / 100)
    d = plunger[1 + i % np]
    r = rod[1 + int(i / np) % nr]
    s = stroke[1 + i * 7 % ns]
    n = 4 + (i * 11 % 33) / 2
    g = sprintf("%.2f", 0.7 + (i * 3 % 9) * 0.05)
    type = grade[1 + int(i / 3) % ng]
    strength = type == "S" ? 80000 + (i % 9) * 5000 : (i % 13 == 0 ? 100000 : "")
    t = tubing[1 + int(i / 17) % nt]
    if (i % 97 == 42) {
      kind = int(i / 97) % 9
      if (kind == 0) level = depth + 100
      if (kind == 1) r = 74
      if (kind == 2) s = 0
      if (kind == 3) n = -5
      if (kind == 4) t = 2
      if (kind == 5) type = "X"
      if (kind == 6) { type = "S"; strength = "" }
      if (kind == 7) g = "abc"
      if (kind == 8) depth = "1e39"
    }
    printf "w%d,%d,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", i + 1, unit, depth, level, d, s, n, g, r,
      type, strength, t
  }
}' >"$inputs/sweep.csv"
run_both "batch/sweep-10000" /dev/null file --batch "$inputs/sweep.csv"
expect_status "batch/sweep-10000" 1
run_both "batch/sweep-10000-extended" "$inputs/sweep.csv" file --mode extended --batch -
expect_status "batch/sweep-10000-extended" 1
for run in sweep-10000 sweep-10000-extended; do
  lines=$(wc -l <"$tmp/work/batch/$run.stdout")
  if [ "$lines" -ne 10001 ]; then
    problems+=("batch/$run: $lines lines of output, expected a header and 10000 rows")
  fi
done

# --- Batch mode with the wave model ----------------------------------------

cat >"$inputs/wave.csv" <<'CSV'
id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing,damping,pump_fillage
A-15,1,5000,4500,1.5,64,15,1,76,D,,anchored,,
A-25 front lever,2,5000,4500,1.5,64,25,1,76,D,,anchored,0.2,0.7
free tubing,1,6000,5000,1.75,86,10,0.9,86,K,,2.875,,0.5
B-1,1,5000,4500,1.5,64,15,1,74,D,,anchored,,
bad damping,1,5000,4500,1.5,64,15,1,76,D,,anchored,-1,
CSV
run_both "batch-wave/mixed" "$inputs/wave.csv" file --batch --wave
expect_status "batch-wave/mixed" 1
run_both "batch-wave/mixed-extended" /dev/null file --mode extended --batch --wave "$inputs/wave.csv"
expect_status "batch-wave/mixed-extended" 1

# --- The design search -------------------------------------------------------

cat >"$inputs/design.csv" <<'CSV'
id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,max_peak_torque,stroke_lengths,min_spm,max_spm,spm_step,top,rank_by
N15,1,5000,4500,1,anchored,D,150,,48;64;86,8,16,4,12,
front,2,6000,5500,1,anchored,D,200,400000,,10,14,1,5,polished_rod_horsepower
far,1,5000,4500,1,anchored,D,1000000,,64,10,12,1,,
bad,1,5000,4500,1,anchored,D,150,,,8,16,0,,
deep,1,9000,8000,1,2.875,K,300,,100;144,6,10,2,30,peak_load
CSV
run_both "design/small-grids" "$inputs/design.csv" file --design
expect_status "design/small-grids" 1
run_both "design/small-grids-extended" /dev/null file --mode extended --design "$inputs/design.csv"
expect_status "design/small-grids-extended" 1

# --- The examples, with their card sheets and points ------------------------
# Card files of a well list are named relative to the list, so the examples are copied whole.

cp -r "$worktree/examples" "$inputs/examples"
ex=$inputs/examples
run_both "examples/wave-cards" /dev/null file --batch --wave "$ex/wave-wells.csv" --cards cards
expect_status "examples/wave-cards" 0
run_both "examples/unit-wells-cards" /dev/null file --batch --wave --unit-file "$ex/units.csv" \
  "$ex/unit-wells.csv" --cards cards
run_both "examples/deviated-cards" /dev/null file --batch --wave "$ex/deviated-wells.csv" \
  --cards cards
run_both "examples/diagnose-cards" /dev/null file --diagnose "$ex/measured-wells.csv" --cards cards
expect_status "examples/diagnose-cards" 1
run_both "examples/design-wave" /dev/null file --design --wave "$ex/design-request.csv"

# --- The command line -------------------------------------------------------

run_both "command-line/help" /dev/null file --help
expect_status "command-line/help" 0
run_both "command-line/version" /dev/null file --version
expect_status "command-line/version" 0
run_both "command-line/unknown-option" /dev/null file --bogus
expect_status "command-line/unknown-option" 2
run_both "command-line/mode-without-batch" /dev/null file --mode extended
expect_status "command-line/mode-without-batch" 2

# --- Verdict ----------------------------------------------------------------

echo
echo "$session_count sessions, batch and command-line runs compared in $((SECONDS - started)) s"
if [ ${#problems[@]} -gt 0 ]; then
  echo "Some inputs did not do what they are written to do, so they prove nothing:"
  printf '  %s\n' "${problems[@]}"
fi
if [ "$failed" -ne 0 ]; then
  echo "RESULT: the outputs of the working tree and of $ref are NOT the same"
  exit 1
fi
if [ ${#problems[@]} -gt 0 ]; then
  echo "RESULT: the outputs agree, but the inputs above must be fixed before they count"
  exit 1
fi
echo "RESULT: every output of the working tree is identical to that of $ref"
