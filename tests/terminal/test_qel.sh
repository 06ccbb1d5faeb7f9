# QEL itself on a real terminal: a first start answered through the
# configuration dialogue, the main screen, the ZIP list (command 5), a change
# of work directory to a host path (command 3), the settings page (space),
# the shell (command 7) and the exit without processing (command 8) with status 0.
source "$(dirname "$0")/tmux_lib.sh"
qel="$1/qel"
"$here/../../scripts/make-demo" "$work/demo"
mkdir -p "$work/other"
for name in ONE TWO; do python3 -c "import zipfile,sys; zipfile.ZipFile(sys.argv[1], 'w').writestr('$name.TXT', 'x')" "$work/other/$name.ZIP"; done
home="$work/demo/home"

start_pane tmux-256color env QEL_HOME="$home" SHELL=/bin/sh "$qel" "$work/demo/files"

# First start: no QEL.CFG.
wait_for "Unable to locate QEL.CFG configuration file"
expect_row 4 "             Please configure QEL before proceeding"
keys x
wait_for "Configurations Menu"
keys y
sleep 0.2
keys -l " comment.txt "
keys Enter y
sleep 0.2
keys -l "bbsad.txt"
keys Enter
for answer in y n y n; do keys "$answer"; sleep 0.1; done
wait_for "Are all parameters correct"
expect_row 8 "█  [1] File to add as ZIP comment................. COMMENT.TXT                 █"
expect_row 12 "█     (a) Allow Memory Checking................... N/A                         █"
keys Enter
wait_for "* Configuration file saved *"
printf '"3.0","Yes","COMMENT.TXT","No","","","","Yes","Yes","BBSAD.TXT","Yes","No"\r\n' >"$work/expected.cfg"
cmp -s "$work/expected.cfg" "$home/QEL.CFG" || fail "QEL.CFG holds: $(od -c "$home/QEL.CFG")"
keys x

# The main screen on the demo files.
wait_for "Awaiting Command"
row_text 8 | grep -F "║ Total files found = 5" >/dev/null || fail "row 8: $(row_text 8)"
row_text 9 | grep -F "║ Files selected    = 5" >/dev/null || fail "row 9: $(row_text 9)"
expect_cell 8 72 "5 fg=9 bg=4"
expect_cell 22 11 "A fg=11 bg=4"
row_text 14 | grep -F "Add ZIP comment file    =  COMMENT.TXT" >/dev/null || fail "row 14: $(row_text 14)"

# Command 5: the list, then back.
keys 5
wait_for "Press Any Key  «"
row_text 1 | grep -E '^  Current Directory: ░▒▓█C:\\.*\\DEMO\\FILES█▓▒░$' >/dev/null || fail "row 1: $(row_text 1)"
expect_row 5 " ARTPACK .ZIP  EICARTST.ZIP  MO~WPAQS.ZIP  NEWSLTR .ZIP  TETRIS  .ZIP"
expect_row 9 "                         »  Press Any Key  «"
keys x
wait_for "Awaiting Command"

# Space: the second settings page.
keys Space
wait_for "BBS ad file to insert   =  BBSAD.TXT"

# Command 3 with a host path: the new directory's two archives.
keys 3
wait_for "Enter FULL pathname of new directory"
keys -l "$work/other"
keys Enter
wait_for "Total files found = 2"
row_text 9 | grep -F "Files selected    = 2" >/dev/null || fail "row 9: $(row_text 9)"
row_text 10 | grep -F "Keep old ZIP file date" >/dev/null || fail "the settings page did not stay: $(row_text 10)"

# Command 7: the operator's shell runs under the box that says how to leave.
keys 7
wait_for "Type 'EXIT' to return to QEL"
sleep 0.5
keys -l "echo SHELL-RAN"
keys Enter
for _ in $(seq 50); do screen_text | grep -qx "SHELL-RAN" && break; sleep 0.1; done
screen_text | grep -qx "SHELL-RAN" || fail "the shell did not run the command"
expect_row 3 "█        Type 'EXIT' to return to QEL          █"
keys -l "EXIT"
keys Enter
wait_for "Awaiting Command"

# Command 8: the outcome, a key, and status 0.
keys 8
wait_for "Exiting program - Files NOT processed!"
row_text 22 | grep -F "█ Status: Exiting program - Files NOT processed!      »" >/dev/null || fail "row 22: $(row_text 22)"
expect_cell 22 10 "  fg=11 bg=4"
expect_cell 22 75 "« fg=15 bg=4"
keys x
wait_for EXITED=0
expect_terminal_restored
echo "qel ok"
