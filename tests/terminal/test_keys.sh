# Keys typed into the terminal arrive as the right DOS keys, on a
# 256-colour and an 8-colour terminal type: screen_probe shows the count of
# keys and the last one on row 24 ("0:72" is extended key 72, "27" is
# character 27).
source "$(dirname "$0")/tmux_lib.sh"
probe="$1/screen_probe"

# tmux key name, expected DOS key
table=(
  Up 0:72  Down 0:80  Left 0:75  Right 0:77
  PgUp 0:73  PgDn 0:81  Home 0:71  End 0:79  IC 0:82  DC 0:83
  F1 0:59  F5 0:63  F10 0:68  F12 0:134
  Escape 27  Enter 13  BSpace 8  Tab 9  C-c 3
  a 97  Z 90  5 53  é 130
)

for term in tmux-256color screen; do
  start_pane "$term" "$probe"
  wait_for "KEYS 0:"
  count=0
  for ((i = 0; i < ${#table[@]}; i += 2)); do
    keys "${table[i]}"
    count=$((count + 1))
    # Each key on its own, so that Escape is told apart by its pause.
    wait_row 24 "KEYS $count: ${table[i + 1]}" 5
  done

  # Escape straight followed by another key is still Escape, then that key.
  keys Escape x
  wait_row 24 "KEYS $((count + 2)): 120" 5
  keys PgDn Home
  wait_row 24 "KEYS $((count + 4)): 0:71" 5
  # Ctrl-C was a key above (the probe shows it; QEL ends on it); the probe
  # is still running.
  screen_text | grep -F EXITED= >/dev/null && fail "Ctrl-C ended the program"
  keys C-q
  wait_for EXITED=0
done
echo "keys ok"
