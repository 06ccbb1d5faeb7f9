# The command shell on a real terminal: the operator's shell gets the
# terminal, EXIT in any case leaves it, Ctrl-C inside it does not end QEL,
# its final directory becomes QEL's current one, and a program's output is
# printed at the cursor and scrolls the print area.
source "$(dirname "$0")/tmux_lib.sh"
probe="$1/shell_probe"
drive="$work/drive"
mkdir -p "$drive/Uploads"

for shell in /bin/bash /bin/dash; do
  start_pane xterm-256color env -C "$drive" SHELL=$shell QEL_DRIVES=C="$drive" "$probe" "'printf one\\ntwo\\nthree\\nfour\\n'"
  wait_row 24 'DIR C:\ STATUS 0'

  keys C-s
  # The probe's screen goes when the shell has the terminal.
  for ((i = 0; i < 100; i++)); do screen_text | grep -F 'SHELL PROBE' >/dev/null || break; sleep 0.1; done
  sleep 0.5
  keys 'cd Uploads' Enter
  keys 'sleep 30' Enter
  sleep 0.5
  keys C-c
  sleep 0.5
  keys 'eXiT' Enter
  # The shell's own status follows its last command (130 after Ctrl-C).
  wait_for 'DIR C:\UPLOADS STATUS'
  screen_text | grep -F EXITED= >/dev/null && fail "Ctrl-C in the shell ended QEL"

  keys C-o
  wait_row 24 'DIR C:\UPLOADS STATUS 0'
  wait_row 11 'four'
  expect_row 10 'three'
  expect_row 12 ''
  expect_row 1 'SHELL PROBE'

  keys C-q
  expect_terminal_restored
done
echo "shell ok"
