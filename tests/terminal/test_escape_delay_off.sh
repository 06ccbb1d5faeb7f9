# Command 1 with the delay off, on a real terminal: an Escape typed while
# PKZIP works on an archive waits for QEL and is seen right after that
# archive, with no pause to give it time. A stand-in PKZIP on PATH (which
# wins over the shipped one) notes each call and takes a second, so that
# the Escape lands inside a known archive. The bells QEL sends are counted
# from the pane's output: each signal is one bell, none merged.
source "$(dirname "$0")/tmux_lib.sh"
build="$1"
qel="$build/qel"

mkdir -p "$work/bin" "$work/home" "$work/files"
cat >"$work/bin/PKZIP" <<EOF
#!/bin/sh
echo "\$*" >>"$work/calls"
sleep 1
EOF
chmod +x "$work/bin/PKZIP"
# The board's key and name are set, so that no caution comes before the run.
QEL_SIGNING_KEY="$work/home/QELMARK.KEY" "$build/tools/PKZIP" '-!f' >/dev/null 2>&1
printf 'Night Owl BBS\r\n' >"$work/home/COMMENT.TXT"
printf 'Call Night Owl BBS!\r\n' >"$work/home/BBSAD.TXT"
# Comment on, scan off, sound on, ad off, old date not kept, delay off.
printf '"3.0","Yes","COMMENT.TXT","No","No","No","Yes","Yes","No","BBSAD.TXT","No","No"\r\n' >"$work/home/QEL.CFG"
for name in A B C; do
  python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').writestr('R.TXT', 'r')" "$work/files/$name.ZIP"
done

# start_run: qel on the file area with its output piped to a file, then command 1.
start_run() {
  rm -f "$work/calls" "$work/bytes"
  start_pane tmux-256color env QEL_HOME="$work/home" QEL_BOARD_NAME=NightOwl PATH="$work/bin:$PATH" \
    SHELL=/bin/sh "$qel" "$work/files"
  wait_for "Awaiting Command"
  tm pipe-pane -t qel -O "cat >>$work/bytes"
  keys 1
}

# wait_call TEXT: waits until PKZIP has been called with TEXT on its command line.
wait_call() {
  local waited=0
  until grep -F -- "$1" "$work/calls" >/dev/null 2>&1; do
    sleep 0.05
    waited=$((waited + 1))
    ((waited < 200)) || fail "PKZIP was not called with '$1'"
  done
}

bells() { python3 -c "import sys; print(open(sys.argv[1], 'rb').read().count(b'\a'))" "$work/bytes"; }

# The Escape is typed during each archive's last PKZIP call, the comment
# step, after which nothing reads the keyboard before the ESC test.

# Escape during archive 1 of 3: both steps of archive 1, then the stop.
# Bells: archive 1's two signals and the abort's two beeps.
start_run
wait_call "-!z A.ZIP"
keys Escape
wait_for "User aborted - Files NOT processed!" 20
[[ $(cat "$work/calls") == $'-!d A.ZIP QEL.PRO\n-!z A.ZIP' ]] || fail "calls: $(cat "$work/calls")"
keys x
wait_for EXITED=0
sleep 0.3
[[ $(bells) == 4 ]] || fail "bells for a stopped run: $(bells), expected 4"

# Escape during the last archive: the run completes, and the outcome's
# closing prompt flushes the Escape and waits for a key of its own.
rm "$work/files/C.ZIP"
start_run
wait_call "-!z B.ZIP"
keys Escape
wait_for "Task Completed - 2 files processed!" 20
sleep 1.5
screen_text | grep -F "EXITED=" >/dev/null && fail "the Escape answered the closing prompt"
keys x
wait_for EXITED=0
sleep 0.3
[[ $(bells) == 5 ]] || fail "bells for two archives: $(bells), expected 5"
echo "escape with the delay off ok"
