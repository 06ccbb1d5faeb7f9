# Command 1 on a real terminal: the demo file area, with a damaged archive
# added, processed with the shipped PKZIP (ad, comment, old date and the
# one-second delay on). The first run has no key and no board name: a
# caution says both, with the new key's fingerprint, before the run goes
# on. Then the status panel read back while the run works, the virus scan's
# log with SCAN's output, the EICAR finding with its mark withdrawn and the
# damaged archive not scanned, the closing prompt, the outcome line naming
# the infection and exit status 0. Afterwards the EICAR archive has no mark
# and the others verify, QEL.LOG and VIRUS.RPT say the same, and nothing
# unpacked is left.
source "$(dirname "$0")/tmux_lib.sh"
build="$1"
qel="$build/qel"
"$here/../../scripts/make-demo" "$work/demo"
home="$work/demo/home"
files="$work/demo/files"
# Comment on, scan on with a report, sound on, ad on, old date kept, delay on.
printf '"3.0","Yes","COMMENT.TXT","Yes","No","No","No","Yes","Yes","BBSAD.TXT","Yes","Yes"\r\n' >"$home/QEL.CFG"
python3 - "$files/DAMAGED.ZIP" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("GAME.EXE", b"MZ damaged " * 100)
data = bytearray(open(sys.argv[1], "rb").read())
data[45] ^= 0xFF  # inside the member's deflated data
open(sys.argv[1], "wb").write(data)
EOF

start_pane tmux-256color env -u QEL_BOARD_NAME QEL_HOME="$home" QEL_SIGNING_KEY="$work/QELMARK.KEY" \
  QEL_SCAN_ENGINE=clamscan QEL_SCAN_DATABASE="$build/tools/signatures" QEL_SCAN_RUNTIME_DIR="$work/scan" \
  SHELL=/bin/sh "$qel" "$files"

wait_for "Awaiting Command"
row_text 8 | grep -F "Total files found = 6" >/dev/null || fail "row 8: $(row_text 8)"
# What QEL sends to the terminal from here on, for its bells.
tm pipe-pane -t qel -O "cat >>$work/bytes"
keys 1

# The board's identity before the first stamp: the key made now, with its
# fingerprint, and no board name; any key goes on.
wait_for "Caution - New signing key made for this board!" 20
fingerprint=$(QEL_SIGNING_KEY="$work/QELMARK.KEY" "$build/tools/PKZIP" '-!f' 2>/dev/null | sed -n 's/^Fingerprint: //p')
[[ -n $fingerprint ]] || fail "no key was made"
screen_text | grep -F "=> $work/QELMARK.KEY" >/dev/null || fail "the key's path is not shown"
screen_text | grep -F "Fingerprint: $fingerprint" >/dev/null || fail "the fingerprint is not shown"
screen_text | grep -F "Caution - No board name is set!" >/dev/null || fail "the board name is not asked for"
screen_text | grep -F "QEL_BOARD_NAME" >/dev/null || fail "no word on how to set the board name"
keys x

# The panel while the run works (each archive is followed by a second's pause).
wait_for "Processing files" 20
row_text 22 | grep -F "█ Status: Processing files     [ESC to abort]" >/dev/null || fail "row 22: $(row_text 22)"
wait_for "Authenticity Verification:  Completed" 20
row_text 16 | grep -E "^█ +Current File :  (ARTPACK|DAMAGED |EICARTST|MO~WPAQS|NEWSLTR |TETRIS  )" >/dev/null ||
  fail "row 16: $(row_text 16)"
row_text 20 | grep -F "McAfee's Virus SCANning  :  Active" >/dev/null || fail "row 20: $(row_text 20)"
expect_cell 18 32 "C fg=9 bg=4"

# The scan log.
wait_for "Performing virus SCAN on 6 .ZIP files....." 30
wait_for "Virus SCAN completed!" 180
wait_for "Press Any Key" 10
screen_text | grep -Fx "INFECTED: EICARTST.ZIP - mark withdrawn" >/dev/null || fail "no finding listed"
screen_text | grep -F "NOT SCANNED: DAMAGED.ZIP - PKUNZIP: " >/dev/null || fail "the damaged archive is not named"
[[ $(screen_text | grep -c "NOT SCANNED") == 1 ]] || fail "another archive was not scanned"
screen_text | grep -F "»  Press Any Key «" >/dev/null || screen_text | grep -F "» Press Any Key «" >/dev/null ||
  fail "no closing prompt"
[[ -d "$files/QEL-DIR" ]] && fail "QEL-DIR left behind"
keys x

# The main screen again with the outcome: the infection outweighs the
# damaged archive's failed steps.
wait_for "Task Completed - 1 of 6 INFECTED!" 20
row_text 22 | grep -F "█ Status: Task Completed - 1 of 6 INFECTED!           »" >/dev/null || fail "row 22: $(row_text 22)"
row_text 8 | grep -F "Total files found = 6" >/dev/null || fail "row 8 after the scan: $(row_text 8)"
keys x
wait_for EXITED=0
expect_terminal_restored

# Every signal one bell, none merged or lost: 2 for the caution (its two
# beeps), 12 in the run (each archive's start and its comment step), 1
# before the scan, 7 in the scan log (one per archive and the closing
# prompt) and 1 with the outcome.
sleep 0.3
bells=$(python3 -c "import sys; print(open(sys.argv[1], 'rb').read().count(b'\a'))" "$work/bytes")
[[ $bells == 23 ]] || fail "$bells bells, expected 23"

# What the run left: marked archives with the ad, the EICAR one without its
# mark, the log, the report naming each archive.
for archive in "$files"/*.ZIP "$files"/*.zip; do
  [[ -e $archive && $archive != */DAMAGED.ZIP ]] || continue
  python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).getinfo('BBSAD.TXT')" "$archive" || fail "no ad in $archive"
  status=0
  out=$("$build/tools/PKUNZIP" -t "$archive" 2>&1) || status=$?
  if [[ $archive == */EICARTST.ZIP ]]; then
    [[ $status == 3 ]] || fail "PKUNZIP -t $archive: status $status: $out"
    grep -F "No authenticity mark" <<<"$out" >/dev/null || fail "EICARTST.ZIP still carries a mark: $out"
    continue
  fi
  [[ $status == 0 ]] || fail "PKUNZIP -t $archive: $out"
  grep -F "Authentic files Verified!" <<<"$out" >/dev/null || fail "no mark in $archive: $out"
done
grep -F "Work directory: C:\\" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG: $(cat "$home/QEL.LOG")"
grep -Fx "INFECTED: EICARTST.ZIP - mark withdrawn" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG lacks the finding"
grep -F "Found: " "$files/VIRUS.RPT" >/dev/null || fail "VIRUS.RPT: $(cat "$files/VIRUS.RPT")"
python3 - "$files/VIRUS.RPT" <<'EOF' || fail "VIRUS.RPT: $(cat "$files/VIRUS.RPT")"
import re, sys
blocks = re.split(r"^Archive: ", open(sys.argv[1], encoding="latin-1").read(), flags=re.M)[1:]
by_name = {block.split("\n", 1)[0].rsplit("\\", 1)[1]: block for block in blocks}
assert sorted(by_name) == ["ARTPACK.ZIP", "DAMAGED.ZIP", "EICARTST.ZIP", "MO~WPAQS.ZIP", "NEWSLTR.ZIP", "TETRIS.ZIP"], by_name
assert "Result: VIRUS FOUND" in by_name["EICARTST.ZIP"]
damaged = by_name["DAMAGED.ZIP"]
assert damaged.split("\n")[1].startswith("NOT SCANNED: PKUNZIP: ") and "clean" not in damaged, damaged
EOF

# A second area, and Escape typed while the first archive is worked on: the
# key waits for QEL (no program of the run reads the terminal), the run stops
# after that archive, no scan follows, and the outcome says so.
"$here/../../scripts/make-demo" "$work/second"
cp "$home/QEL.CFG" "$work/second/home/QEL.CFG"
start_pane tmux-256color env QEL_HOME="$work/second/home" QEL_SIGNING_KEY="$work/QELMARK.KEY" \
  QEL_BOARD_NAME=NightOwl SHELL=/bin/sh "$qel" "$work/second/files"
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
