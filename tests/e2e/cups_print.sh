#!/usr/bin/env bash
# The printed page through a real CUPS spooler onto a PDF printer, as a user
# of a modern printer gets it.  The test starts a scheduler of its own (cupsd
# on a private configuration and a free port on 127.0.0.1, never the
# system's), adds two queues with the generic PDF printer driver that write
# to files, runs the program on redirected streams with the worked example
# and "y" to the print question, and checks that the job made exactly one
# page carrying every line of the report, figures included.  A second run
# with LPDEST set shows that lp's own choice of queue reaches it.  The
# scheduler is stopped by its pid however the test ends.
#
# Usage: cups_print.sh PATH_TO_RODPUMP
# Exit status 77 means CUPS, its filters or poppler-utils are missing and the
# test is skipped.
set -u

program=$1
case $program in /*) ;; *) program=$PWD/$program ;; esac
PATH=$PATH:/usr/sbin:/sbin
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
missing=""
for tool in cupsd lpadmin lp lpstat pdfinfo pdftotext perl; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -r "$ppd" ] || missing="$missing $ppd"
if [ -n "$missing" ]; then
  echo "SKIP: no CUPS spooler to print to (missing:$missing); install cups, cups-filters and poppler-utils"
  exit 77
fi

started=$(date +%s.%N)
work=$(mktemp -d)
cupsd_pid=""
stop_cupsd() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
    cupsd_pid=""
  fi
}
cleanup() {
  stop_cupsd
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "--- scheduler log (last 30 lines) ---"
    tail -n 30 "$work/log/error_log" 2>/dev/null
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "printing through CUPS passed in $(elapsed "$started") s"
  exit 0
}
elapsed() { echo "$(date +%s.%N) $1" | awk '{ printf "%.1f", $1 - $2 }'; }

# Run as root the scheduler hands jobs to its filters as user lp, which must
# reach the spool, its temporary files and the output; run as anyone else it
# does everything as that user.
chmod 755 "$work"
mkdir -p "$work"/{spool,cache,state,log,out,home,reference,run,lpdest}
mkdir -m 1777 "$work/tmp"
cat > "$work/cups-files.conf" <<EOF
ServerRoot $work
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
Printcap $work/printcap
FileDevice Yes
EOF

# A free port: nothing answers on it, and the scheduler could listen on it.
port_is_free() { ! (exec 3<> "/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
scheduler_start=$(date +%s.%N)
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  port_is_free "$port" || continue
  cat > "$work/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" > "$work/log/cupsd-output" 2>&1 &
  cupsd_pid=$!
  export CUPS_SERVER=127.0.0.1:$port
  for _ in $(seq 100); do
    kill -0 "$cupsd_pid" 2>/dev/null || break
    lpstat -r 2>/dev/null | grep -q 'is running' && break 2
    sleep 0.1
  done
  stop_cupsd
done
if [ -z "$cupsd_pid" ]; then
  cat "$work/log/cupsd-output"
  tail -n 20 "$work/log/error_log" 2>/dev/null
  fail "the scheduler could not be started"
  finish
fi
echo "scheduler on 127.0.0.1:$port, pid $cupsd_pid, ready in $(elapsed "$scheduler_start") s"

# lp takes its default queue from the server, not from a user's own
# lpoptions, and not from the caller's environment.
export HOME=$work/home
unset LPDEST PRINTER
for queue in report other; do
  lpadmin -p "$queue" -E -v "file://$work/out/$queue.pdf" -P "$ppd" 2>"$work/log/lpadmin" ||
    { cat "$work/log/lpadmin"; fail "the queue $queue could not be added"; finish; }
done
lpadmin -d report

answers=$work/answers
printf '%s\n' x x 2 1 12/20/26 'Smith, J.' 'Well 7' 5000 4500 1.5 64 76 D 1 15 y n n y 0 0 > "$answers"

# The page as the program prints it, to a file: the text the PDF must hold.
(cd "$work/reference" && RODPUMP_PRINTER="$work/reference/page" timeout 60 "$program" \
  < "$answers" > out 2>&1) || fail "the run that prints to a file failed"

# Waits until the scheduler has no job left to do (lp -s returns once its
# job is queued).  Returns non-zero after 60 s.
wait_for_jobs() {
  for _ in $(seq 600); do
    [ -z "$(lpstat -o 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# The lines of a text without line ends, form feeds, leading and trailing
# blanks, and without empty lines.
text_lines() { tr -d '\r\f' | sed -e 's/^ *//' -e 's/ *$//' -e '/^$/d'; }

# The text of a PDF page made by the CUPS text filter.  That filter embeds
# its font without a map back to characters, so pdftotext gives glyph
# numbers; in the monospaced fonts it picks the ASCII glyphs come in
# character order, so one offset maps them back.  It is found from the first
# letter of the page, the "S" of the operator's name "Smith, J.", and is 0
# for a filter that does write the map.
pdf_text() {
  pdftotext "$1" - | perl -e '
    local $/;
    my $text = <STDIN>;
    my ($first) = $text =~ /([^\n\f])/;
    my $shift = ord("S") - ord($first // "S");
    $text =~ s/([^\n\f])/chr(ord($1) + $shift)/ge;
    print $text;'
}

# Prints through the queue lp chooses and checks the page that comes out.
# check_print NAME PDF [VARIABLE=VALUE...]
check_print() {
  local name=$1 pdf=$2 dir=$work/$1
  shift 2
  local start
  start=$(date +%s.%N)
  (cd "$dir" && env "$@" timeout 60 "$program" < "$answers" > out 2> err)
  local status=$?
  [ $status -eq 0 ] || fail "$name: exit status $status"
  if ls "$dir"/rodpump-page-*.txt >/dev/null 2>&1; then
    fail "$name: the page was saved as undelivered:"
    grep -A3 'not printed' "$dir/out"
  fi
  if ! wait_for_jobs; then
    fail "$name: the job did not finish within 60 s"
    return
  fi
  if [ ! -s "$pdf" ]; then
    fail "$name: the job is done and no PDF came out of it"
    return
  fi
  echo "$name: printed in $(elapsed "$start") s, $(wc -c < "$pdf") bytes of PDF"
  local pages
  pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
  [ "$pages" = 1 ] || fail "$name: the PDF has ${pages:-no} pages, expected 1"
  pdf_text "$pdf" | text_lines > "$dir/pdf-lines"
  text_lines < "$work/reference/page" > "$dir/page-lines"
  if ! diff -u "$dir/page-lines" "$dir/pdf-lines" > "$dir/difference"; then
    fail "$name: the PDF does not carry the lines of the page"
    head -n 40 "$dir/difference"
  fi
  local figures
  for figures in "Smith, J.                                     12/20/26" \
    "Max Stress          24682" \
    "Allowable stress    33371         10/8 =  0" \
    "Peak Torque         178358         7/8 =  1689" \
    "Bbls. @ 80%         179            5/8 =  0" \
    "S/C or Nema D HP    20"; do
    grep -qxF -- "$figures" "$dir/pdf-lines" || fail "$name: the PDF lacks the line \"$figures\""
  done
}

[ -s "$work/reference/page" ] || { fail "no reference page"; finish; }
check_print run "$work/out/report.pdf"
check_print lpdest "$work/out/other.pdf" LPDEST=other
[ "$(grep -c 'Job completed' "$work/log/error_log")" = 2 ] || fail "the scheduler did not complete two jobs"

finish
