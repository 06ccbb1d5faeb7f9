# Command 1 on a real terminal: the demo file area processed with the
# shipped PKZIP (ad, comment, old date and the one-second delay on), the
# status panel read back while the run works, the virus scan's log with
# SCAN's output and the EICAR finding, the closing prompt, the outcome line
# and exit status 0. Afterwards every archive carries the mark, QEL.LOG
# holds the run and nothing unpacked is left.
source "$(dirname "$0")/tmux_lib.sh"
build="$1"
qel="$build/qel"
"$here/../../scripts/make-demo" "$work/demo"
home="$work/demo/home"
files="$work/demo/files"
# Comment on, scan on with a report, sound on, ad on, old date kept, delay on.
printf '"3.0","Yes","COMMENT.TXT","Yes","No","No","No","Yes","Yes","BBSAD.TXT","Yes","Yes"\r\n' >"$home/QEL.CFG"

start_pane tmux-256color env QEL_HOME="$home" QEL_SIGNING_KEY="$work/QELMARK.KEY" \
  QEL_SCAN_ENGINE=clamscan QEL_SCAN_DATABASE="$build/tools/signatures" QEL_SCAN_RUNTIME_DIR="$work/scan" \
  SHELL=/bin/sh "$qel" "$files"

wait_for "Awaiting Command"
row_text 8 | grep -F "Total files found = 5" >/dev/null || fail "row 8: $(row_text 8)"
# What QEL sends to the terminal from here on, for its bells.
tm pipe-pane -t qel -O "cat >>$work/bytes"
keys 1

# The panel while the run works (each archive is followed by a second's pause).
wait_for "Processing files" 20
row_text 22 | grep -F "█ Status: Processing files     [ESC to abort]" >/dev/null || fail "row 22: $(row_text 22)"
wait_for "Authenticity Verification:  Completed" 20
row_text 16 | grep -E "^█ +Current File :  (ARTPACK|EICARTST|MO~WPAQS|NEWSLTR |TETRIS  )" >/dev/null ||
  fail "row 16: $(row_text 16)"
row_text 20 | grep -F "McAfee's Virus SCANning  :  Active" >/dev/null || fail "row 20: $(row_text 20)"
expect_cell 18 32 "C fg=9 bg=4"

# The scan log.
wait_for "Performing virus SCAN on 5 .ZIP files....." 30
wait_for "Virus SCAN completed!" 180
wait_for "Press Any Key" 10
screen_text | grep -F "INFECTED: EICARTST.ZIP" >/dev/null || fail "no finding listed"
screen_text | grep -F "NOT SCANNED" >/dev/null && fail "an archive was not scanned"
screen_text | grep -F "»  Press Any Key «" >/dev/null || screen_text | grep -F "» Press Any Key «" >/dev/null ||
  fail "no closing prompt"
[[ -d "$files/QEL-DIR" ]] && fail "QEL-DIR left behind"
keys x

# The main screen again with the outcome.
wait_for "Task Completed - 5 files processed!" 20
row_text 22 | grep -F "█ Status: Task Completed - 5 files processed!         »" >/dev/null || fail "row 22: $(row_text 22)"
row_text 8 | grep -F "Total files found = 5" >/dev/null || fail "row 8 after the scan: $(row_text 8)"
keys x
wait_for EXITED=0
expect_terminal_restored

# Every signal one bell, none merged or lost: 10 in the run (each archive's
# start and its comment step), 1 before the scan, 6 in the scan log (one per
# archive and the closing prompt) and 1 with the outcome.
sleep 0.3
bells=$(python3 -c "import sys; print(open(sys.argv[1], 'rb').read().count(b'\a'))" "$work/bytes")
[[ $bells == 18 ]] || fail "$bells bells, expected 18"

# What the run left: marked archives with the ad, the log, the report.
for archive in "$files"/*.ZIP "$files"/*.zip; do
  [[ -e $archive ]] || continue
  out=$("$build/tools/PKUNZIP" -t "$archive" 2>&1) || fail "PKUNZIP -t $archive: $out"
  grep -F "Authentic files Verified!" <<<"$out" >/dev/null || fail "no mark in $archive: $out"
  python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).getinfo('BBSAD.TXT')" "$archive" || fail "no ad in $archive"
done
grep -F "Work directory: C:\\" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG: $(cat "$home/QEL.LOG")"
grep -F "INFECTED: EICARTST.ZIP" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG lacks the finding"
grep -F "Found: " "$files/VIRUS.RPT" >/dev/null || fail "VIRUS.RPT: $(cat "$files/VIRUS.RPT")"

# A second area, and Escape typed while the first archive is worked on: the
# key waits for QEL (no program of the run reads the terminal), the run stops
# after that archive, no scan follows, and the outcome says so.
"$here/../../scripts/make-demo" "$work/second"
cp "$home/QEL.CFG" "$work/second/home/QEL.CFG"
start_pane tmux-256color env QEL_HOME="$work/second/home" QEL_SIGNING_KEY="$work/QELMARK.KEY" \
  SHELL=/bin/sh "$qel" "$work/second/files"
wait_for "Awaiting Command"
keys 1
wait_for "Processing files" 20
keys Escape
wait_for "User aborted - Files NOT processed!" 20
screen_text | grep -F "Performing virus SCAN" >/dev/null && fail "a scan followed the stopped run"
keys x
wait_for EXITED=0
out=$("$build/tools/PKUNZIP" -t "$work/second/files/ARTPACK.ZIP" 2>&1) || fail "the first archive was not processed: $out"
"$build/tools/PKUNZIP" -t "$work/second/files/TETRIS.ZIP" >/dev/null 2>&1 && fail "the run went on to the last archive"
echo "processing ok"
