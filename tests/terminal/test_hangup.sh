# QEL ends when its terminal goes or the operator types Ctrl-C: Ctrl-C at
# the "No ZIP files" directory loop (which has no other way out) ends QEL
# with status 130 and the terminal restored; closing the window while the
# shell of command 7 runs leaves no qel behind.
source "$(dirname "$0")/tmux_lib.sh"
qel="$1/qel"
mkdir -p "$work/home" "$work/empty" "$work/files"
printf '"3.0","No","","No","","","","No","No","","No","No"\r\n' >"$work/home/QEL.CFG"
python3 -c "import zipfile,sys; zipfile.ZipFile(sys.argv[1], 'w').writestr('A.TXT', 'x')" "$work/files/ONE.ZIP"

start_pane tmux-256color env QEL_HOME="$work/home" "$qel" "$work/empty"
wait_for "No ZIP files in current directory!"
keys x
wait_for "Enter FULL pathname of new directory"
keys C-c
expect_terminal_restored
screen_text | grep -F 'EXITED=130' >/dev/null || fail "Ctrl-C: $(screen_text | grep EXITED=)"
screen_text | grep -F 'qel: ended by Ctrl-C' >/dev/null || fail "Ctrl-C said nothing"

start_pane tmux-256color env QEL_HOME="$work/home" SHELL=/bin/sh bash -c "'echo \$\$ > $work/qel.pid; exec $qel $work/files'"
wait_for "Awaiting Command"
pid=$(cat "$work/qel.pid")
keys 7
wait_for "Type 'EXIT' to return to QEL"
sleep 0.5
kill -0 "$pid" || fail "qel ended before the hang-up"
tm kill-window -t qel
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill -9 "$pid"
  fail "qel still runs 3 s after its terminal went"
fi
echo "hangup ok"
