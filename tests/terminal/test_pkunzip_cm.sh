#!/usr/bin/env bash
# PKUNZIP -cm on a real 80x25 terminal: CP437 text shown with its glyphs and
# control bytes made harmless, a pause after each screenful (any key goes on,
# a cursor key too; Escape or Q stops), a last pause at the end, and the
# terminal's modes given back.
source "$(dirname "$0")/tmux_lib.sh"
tools=$1/tools
mkdir -p "$work/text"
cd "$work/text"

python3 - <<'PY'
lines = [b'\xc9' + b'\xcd' * 20 + b'\xbb Line %02d \x1b[31m' % i for i in range(1, 101)]
open('long.txt', 'wb').write(b'\r\n'.join(lines) + b'\r\n\x1aafter the end of file')
open('short.txt', 'wb').write(b'one\r\ntwo\r\n')
PY
zip -q text.zip long.txt short.txt

# view NAME: PKUNZIP shows the member in a fresh pane.
view() {
  start_pane tmux-256color bash -c "'cd $work/text && exec $tools/PKUNZIP -cm text.zip $1'"
}
shows() { screen_text | grep -F -- "$1" >/dev/null; }

# Q stops after the second page.
view LONG.TXT
wait_for "-- More --"
shows "╔════════════════════╗ Line 01 ←[31m" || fail "glyphs of the first line"
shows "Line 24" || fail "first page ends with line 24"
shows "Line 25" && fail "first page shows no more than 24 lines"
keys Space
wait_for "Line 48"
keys q
wait_for "EXITED=0"
shows "Line 49" && fail "Q stops before the next page"
expect_terminal_restored

# A cursor key goes on; Escape stops.
view long.txt
wait_for "-- More --"
keys Down
wait_for "Line 48"
keys Escape
wait_for "EXITED=0"
shows "Line 49" && fail "Escape stops before the next page"

# The text ends at byte 26, and the end waits for a key.
view short.txt
wait_for "-- End --"
shows "EXITED=" && fail "the end waits for a key"
keys x
wait_for "EXITED=0"
view long.txt
wait_for "-- More --"
for _ in 1 2 3 4; do keys Space; sleep 0.3; done
wait_for "-- End --"
shows "after the end of file" && fail "byte 26 ends the text"
shows "Line 100" || fail "last line shown"
echo "PASS"
