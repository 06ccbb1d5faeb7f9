# Command 6 in the real qel at 80x25 with the shipped PKZIP and PKUNZIP:
# choose an archive, view a member (its text shown, a key returns, the list
# as before), tag one, Escape, confirm, "Done!", the archive list again, and
# Escape to the main screen; the archive then holds the others.
source "$(dirname "$0")/tmux_lib.sh"
qel="$1/qel"
home="$work/home"
files="$work/files"
mkdir -p "$home" "$files"
printf '"3.0","No","","No","","","","Yes","No","","Yes","No"\r\n' >"$home/QEL.CFG"
python3 - "$files" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + '/GAME.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('README.TXT', 'Hello from the readme.\r\nSecond line.\r\n')
    z.writestr('DOCS/MANUAL.DOC', 'The manual.\r\n')
    z.writestr('a b.txt', 'blanks\r\n')
with zipfile.ZipFile(sys.argv[1] + '/OTHER.ZIP', 'w') as z:
    z.writestr('OTHER.TXT', 'x')
PY

start_pane tmux-256color env QEL_HOME="$home" SHELL=/bin/sh "$qel" "$files"
wait_for "Awaiting Command"

keys 6
wait_for "Manipulate highlighted file"
expect_row 4 "                       ░▒▓█▓▒░  Utilities Menu  ░▒▓█▓▒░"
row_text 9 | grep -F "│ GAME.ZIP     │↓│" >/dev/null || fail "row 9: $(row_text 9)"
expect_cell 9 58 "G fg=0 bg=7"

keys Enter
wait_for "Internal files of GAME.ZIP:"
wait_for "VIEW text file"
row_text 11 | grep -F "│ README.TXT    38       " >/dev/null || fail "row 11: $(row_text 11)"
row_text 12 | grep -F "│ MANUAL.DOC    13       " >/dev/null || fail "row 12: $(row_text 12)"
row_text 12 | grep -F " ♦DOCS/MAN" >/dev/null && fail "row 12 shows more than 39 characters: $(row_text 12)"
row_text 10 | grep -F "Filename═════Size═════Date══════Time" >/dev/null || fail "row 10: $(row_text 10)"
list_before=$(screen_text)

# View README.TXT: the text on a cleared screen, then a key, then the list.
keys Enter
wait_for "Hello from the readme."
screen_text | grep -F "Internal files of" >/dev/null && fail "the list is still on screen during the view"
wait_for "-- End --"
keys x
wait_for "Internal files of GAME.ZIP:"
sleep 0.3
[[ $(screen_text) == "$list_before" ]] || fail "the list did not come back as it was"

# Tag DOCS/MANUAL.DOC, leave, confirm.
keys Down Space
for _ in $(seq 50); do row_text 12 | grep -F "│►MANUAL.DOC" >/dev/null && break; sleep 0.1; done
row_text 12 | grep -F "│►MANUAL.DOC" >/dev/null || fail "row 12: $(row_text 12)"
keys Escape
wait_for "Confirm [Y/n]:"
row_text 12 | grep -F " 1 file(s) tagged for deletion from GAME.ZIP" >/dev/null || fail "row 12: $(row_text 12)"
keys y
wait_for "Done!"
row_text 16 | grep -F "* Deleting DOCS/MANUAL.DOC from GAME.ZIP" >/dev/null || fail "row 16: $(row_text 16)"
wait_for "Manipulate highlighted file"
screen_text | grep -F "Done!" >/dev/null && fail "the archive list is drawn afresh"

keys Escape
wait_for "Awaiting Command"
[[ $(cd "$files" && zipinfo -1 GAME.ZIP | tr '\n' '|') == "README.TXT|a b.txt|" ]] || fail "GAME.ZIP holds: $(cd "$files" && zipinfo -1 GAME.ZIP)"
[[ ! -e $files/QELZIP.LIS ]] || fail "QELZIP.LIS left behind"

keys 8
wait_for "Exiting program - Files NOT processed!"
keys x
wait_for EXITED=0
expect_terminal_restored
echo "utilities ok"
