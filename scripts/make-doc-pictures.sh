#!/usr/bin/env bash
# Draws the two pictures the README shows, from the program's own sheets:
# docs/card-sheet.png, the predicted card of examples/wave-wells.csv's well
# A-15-gassy (rodpump --batch --wave --cards), and docs/diagnosis-sheet.png,
# the diagnosis of the measured card of examples/measured-wells.csv's well
# F-07 (rodpump --diagnose --cards).  The SVG goes to PNG with rsvg-convert
# (Debian package librsvg2-bin).
#
# Usage: scripts/make-doc-pictures.sh [PROGRAM]
#   PROGRAM  the rodpump to run (default: build/rodpump, else build-run/rodpump)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-}
if [ -z "$program" ]; then
  for p in "$root/build/rodpump" "$root/build-run/rodpump"; do
    [ -x "$p" ] && { program=$p; break; }
  done
fi
[ -n "$program" ] && [ -x "$program" ] || { echo "make-doc-pictures: no rodpump; build it first" >&2; exit 2; }
command -v rsvg-convert >/dev/null || {
  echo "make-doc-pictures: no rsvg-convert; apt-get install librsvg2-bin" >&2
  exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/predicted" "$work/diagnosed"
"$program" --batch --wave --cards "$work/predicted" "$root/examples/wave-wells.csv" >/dev/null
# Diagnosis rows with an error (a card not uploaded yet) give status 1.
"$program" --diagnose --cards "$work/diagnosed" "$root/examples/measured-wells.csv" >/dev/null 2>&1 || [ $? -eq 1 ]
# A white page under the drawing, as on paper; 1000 px wide reads on a screen.
rsvg-convert --width 1000 --keep-aspect-ratio --background-color white \
  -o "$root/docs/card-sheet.png" "$work/predicted/A-15-gassy.svg"
rsvg-convert --width 1000 --keep-aspect-ratio --background-color white \
  -o "$root/docs/diagnosis-sheet.png" "$work/diagnosed/F-07.svg"
ls -l "$root/docs/card-sheet.png" "$root/docs/diagnosis-sheet.png"
