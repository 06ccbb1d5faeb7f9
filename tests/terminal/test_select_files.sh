# Command 2 in the real qel at 80x25: the selective-processing screen, a few
# moves and tags, Enter, and the main screen's "Files selected" read back;
# command 5 then lists exactly the tagged names.
source "$(dirname "$0")/tmux_lib.sh"
qel="$1/qel"
home="$work/home"
files="$work/files"
mkdir -p "$home" "$files"
printf '"3.0","No","","No","","","","Yes","No","","Yes","No"\r\n' >"$home/QEL.CFG"
for name in ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT; do
  python3 -c "import zipfile,sys; zipfile.ZipFile(sys.argv[1], 'w').writestr('README.TXT', 'x')" "$files/$name.ZIP"
done

start_pane tmux-256color env QEL_HOME="$home" SHELL=/bin/sh "$qel" "$files"
wait_for "Awaiting Command"
row_text 9 | grep -F "Files selected    = 6" >/dev/null || fail "row 9: $(row_text 9)"

keys 2
wait_for "Selective File Processing"
wait_for "Exiting and re-entering the Selection screen"
expect_row 5 "                           Selective File Processing"
# The box of six rows: frame on rows 9-16, the bar on the first name.
row_text 9 | grep -F "╒══════════════╤═╕" >/dev/null || fail "row 9: $(row_text 9)"
row_text 10 | grep -F "│ ALPHA.ZIP    │↓│" >/dev/null || fail "row 10: $(row_text 10)"
row_text 16 | grep -F "╘══════════════╧═╛" >/dev/null || fail "row 16: $(row_text 16)"
expect_cell 10 60 "A fg=0 bg=7"
expect_cell 11 60 "B fg=15 bg=5"
expect_cell 17 57 "░ fg=4 bg=0"

# Down, tag BRAVO; Down twice, tag DELTA; the bar stays on DELTA.
keys Down Space Down Down Space
for _ in $(seq 50); do row_text 13 | grep -F "│►DELTA.ZIP    │" >/dev/null && break; sleep 0.1; done
row_text 11 | grep -F "│►BRAVO.ZIP    │" >/dev/null || fail "row 11: $(row_text 11)"
row_text 13 | grep -F "│►DELTA.ZIP    │" >/dev/null || fail "row 13: $(row_text 13)"
row_text 12 | grep -F "│ CHARLIE.ZIP  │" >/dev/null || fail "row 12: $(row_text 12)"
expect_cell 13 60 "D fg=0 bg=7"
expect_cell 11 60 "B fg=15 bg=5"

keys Enter
wait_for "Awaiting Command"
row_text 8 | grep -F "Total files found = 6" >/dev/null || fail "row 8: $(row_text 8)"
row_text 9 | grep -F "Files selected    = 2" >/dev/null || fail "row 9: $(row_text 9)"

keys 5
wait_for "Press Any Key  «"
expect_row 5 " BRAVO   .ZIP  DELTA   .ZIP"
keys x
wait_for "Awaiting Command"

keys 8
wait_for "Exiting program - Files NOT processed!"
keys x
wait_for EXITED=0
expect_terminal_restored
echo "select files ok"
