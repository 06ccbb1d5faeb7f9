# The known screen of screen_probe read back from tmux: glyphs and colours on
# a 256-colour, an 8-colour and a colourless terminal type; the fallback for
# an unknown TERM; the notice on a small terminal and the repaint after it.
source "$(dirname "$0")/tmux_lib.sh"
probe="$1/screen_probe"

banner='█ ░▒▓█ Q.E.L. - ZIP Archive Preparation for Bulletin Boards          v3.0 █▓▒░ █'
glyphs='░▒▓█     ↑↓→←      ╔═╗│─     B D C'

expect_known_screen() {
  wait_for "KEYS 0:"
  expect_row 1 "█$(printf '▀%.0s' $(seq 78))█"
  expect_row 2 "$banner"
  expect_row 3 "█$(printf '▄%.0s' $(seq 78))█"
  expect_row 5 "$glyphs"
  expect_row 24 "KEYS 0:"
}

# DOS colours in terminal order: yellow 14 -> 11, blue 1 -> 4, red 4 -> 1,
# light red 12 -> 9, cyan 3 -> 6, brown 6 -> 3, light grey 7 -> 7.
start_pane tmux-256color "$probe"
expect_known_screen
expect_cell 5 1 "░ fg=11 bg=4"
expect_cell 5 10 "↑ fg=15 bg=1"
expect_cell 5 20 "╔ fg=9 bg=0"
expect_cell 5 30 "B fg=11 bg=0 blink"
expect_cell 5 32 "D fg=0 bg=7"
expect_cell 5 34 "C fg=6 bg=3"
expect_cell 2 3 "░ fg=1 bg=0"
expect_cell 2 7 "  fg=15 bg=1"
expect_cell 2 2 "  fg=12 bg=4"
# The cursor rests just after "KEYS 0:" and is shown; Ctrl-V hides it (and
# is echoed, which moves the cursor to the end of row 24).
[[ $(pane_flag cursor_y),$(pane_flag cursor_x),$(pane_flag cursor_flag) == 23,7,1 ]] ||
  fail "cursor at $(pane_flag cursor_y),$(pane_flag cursor_x) shown $(pane_flag cursor_flag)"
keys C-v
wait_row 24 "KEYS 1: 22"
[[ $(pane_flag cursor_flag) == 0 ]] || fail "the cursor is still shown"

# Eight colours: bright foregrounds are the dark ones in bold.
start_pane screen "$probe"
expect_known_screen
expect_cell 5 1 "░ fg=3 bg=4 bold"
expect_cell 5 10 "↑ fg=7 bg=1 bold"
expect_cell 5 20 "╔ fg=1 bg=0 bold"
expect_cell 5 30 "B fg=3 bg=0 bold blink"
expect_cell 5 32 "D fg=0 bg=7"
expect_cell 5 34 "C fg=6 bg=3"

# No colour: bold for bright, reverse for dark on light, blink.
start_pane vt100 "$probe"
expect_known_screen
expect_cell 5 1 "░ fg=- bg=- bold"
expect_cell 5 30 "B fg=- bg=- bold blink"
expect_cell 5 32 "D fg=- bg=- reverse"
expect_cell 5 34 "C fg=- bg=-"

# An unknown TERM falls back to a common type.
start_pane no-such-terminal-type "$probe"
expect_known_screen

# Too small: a notice, never a garbled screen; large enough again: repainted.
start_pane tmux-256color "$probe"
wait_for "KEYS 0:"
tm resize-window -t qel -x 60 -y 20
wait_for "needs a terminal of at least 80x25"
screen_text | grep -F "Q.E.L." >/dev/null && fail "the screen was drawn on a small terminal"
tm resize-window -t qel -x 100 -y 30
expect_known_screen
expect_cell 5 1 "░ fg=11 bg=4"
echo "screen ok"
