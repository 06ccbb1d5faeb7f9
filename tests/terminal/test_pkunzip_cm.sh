#!/usr/bin/env bash
# PKUNZIP -cm on a real 80x25 terminal: CP437 text shown with its glyphs and
# control bytes made harmless, a pause after each screenful (any key goes on,
# a cursor key too; Escape or Q stops), a last pause at the end, and the
# terminal's modes given back.
set -euo pipefail
tools=$1/tools
work=$(mktemp -d)
session=qel-cm-$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
lines = [b'\xc9' + b'\xcd' * 20 + b'\xbb Line %02d \x1b[31m' % i for i in range(1, 101)]
open('long.txt', 'wb').write(b'\r\n'.join(lines) + b'\r\n\x1aafter the end of file')
open('short.txt', 'wb').write(b'one\r\ntwo\r\n')
PY
zip -q text.zip long.txt short.txt

screen() { tmux capture-pane -p -t "$session"; }
wait_for() {
  for _ in $(seq 1 100); do
    if screen | grep -q -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1"; screen; exit 1
}
fail() { echo "FAIL: $1"; screen; exit 1; }
start() {
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && '$tools/PKUNZIP' -cm text.zip $1; echo EXIT=\$?; stty -a | grep -q ' echo ' && echo ECHO_ON; sleep 60"
}

# Q stops after the second page.
start LONG.TXT
wait_for "-- More --"
screen | grep -q "╔════════════════════╗ Line 01 ←\[31m" || fail "glyphs of the first line"
screen | grep -q "Line 24" || fail "first page ends with line 24"
screen | grep -q "Line 25" && fail "first page shows no more than 24 lines"
tmux send-keys -t "$session" Space
wait_for "Line 48"
tmux send-keys -t "$session" q
wait_for "EXIT=0"
screen | grep -q "Line 49" && fail "Q stops before the next page"
wait_for "ECHO_ON"

# A cursor key goes on; Escape stops.
start long.txt
wait_for "-- More --"
tmux send-keys -t "$session" Down
wait_for "Line 48"
tmux send-keys -t "$session" Escape
wait_for "EXIT=0"
screen | grep -q "Line 49" && fail "Escape stops before the next page"

# The text ends at byte 26, and the end waits for a key.
start short.txt
wait_for "-- End --"
screen | grep -q "EXIT=" && fail "the end waits for a key"
tmux send-keys -t "$session" x
wait_for "EXIT=0"
start long.txt
wait_for "-- More --"
for _ in 1 2 3 4; do tmux send-keys -t "$session" Space; sleep 0.3; done
wait_for "-- End --"
screen | grep -q "after the end of file" && fail "byte 26 ends the text"
screen | grep -q "Line 100" || fail "last line shown"
echo "PASS"
