# The terminal is given back as it was found: on a normal exit, when a
# signal ends the program, and around a child program that takes the
# terminal (after which the screen is repainted). Not started on a
# terminal, qel says so in one line and exits with status 2.
source "$(dirname "$0")/tmux_lib.sh"
probe="$1/screen_probe"

start_pane tmux-256color "$probe"
wait_for "KEYS 0:"
[[ $(pane_flag alternate_on) == 1 ]] || fail "the screen is not on the alternate screen"
keys C-q
expect_terminal_restored
wait_for EXITED=0

for signal in TERM HUP INT QUIT SEGV; do
  start_pane tmux-256color "$probe" "$work/pid"
  wait_for "KEYS 0:"
  keys a
  wait_row 24 "KEYS 1: 97"
  kill -s "$signal" "$(cat "$work/pid")"
  expect_terminal_restored
  wait_for "EXITED=$((128 + $(kill -l "$signal")))"
done

# A child gets the terminal in its normal modes, on the screen QEL drew (as a
# DOS program wrote over the same screen); Ctrl-C meant for it leaves the
# program running; afterwards the whole screen is back.
start_pane tmux-256color "$probe"
wait_for "KEYS 0:"
keys C-r
wait_for "CHILD RAN - press Enter"
expect_row 2 '█ ░▒▓█ Q.E.L. - ZIP Archive Preparation for Bulletin Boards          v3.0 █▓▒░ █'
keys h i Enter
wait_for "KEYS 1: 18"
expect_row 2 '█ ░▒▓█ Q.E.L. - ZIP Archive Preparation for Bulletin Boards          v3.0 █▓▒░ █'
expect_row 5 '░▒▓█     ↑↓→←      ╔═╗│─     B D C'
expect_cell 5 1 "░ fg=11 bg=4"
keys C-r
wait_for "CHILD RAN - press Enter"
keys C-c
wait_for "KEYS 2: 18"
keys x
wait_row 24 "KEYS 3: 120"
keys C-q
expect_terminal_restored

status=0
"$1/qel" </dev/null >"$work/out" 2>"$work/err" || status=$?
[[ $status == 2 ]] || fail "qel without a terminal exited with $status"
[[ $(wc -l <"$work/err") == 1 && ! -s $work/out ]] || fail "qel without a terminal wrote: $(cat "$work/err" "$work/out")"
echo "restore ok"
