# Helpers for the terminal tests: a private tmux server at 80x25, typing and
# reading the screen back. Source it; call start_pane first.
set -euo pipefail

export LANG=C.UTF-8 LC_ALL=C.UTF-8
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
socket_base="qel-test-$$-$RANDOM"
panes=0
socket="$socket_base-0"
work=$(mktemp -d)
# The servers' sockets live in the scratch folder and go with it.
export TMUX_TMPDIR="$work"

# The panes' commands run under bash whatever the user's login shell is
# (tmux would start them with it, and dash behaves differently after Ctrl-C).
printf 'set -g default-shell /bin/bash\n' >"$work/tmux.conf"
tm() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }

cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  tm capture-pane -p -t qel >&2 2>/dev/null || true
  exit 1
}

# start_pane TERM COMMAND...: runs the command in a fresh 80x25 pane.
start_pane() {
  local term=$1
  shift
  # A fresh server each time: a server that is still shutting down cannot
  # take a new session.
  tm kill-server 2>/dev/null || true
  rm -f "$work"/modes.*
  panes=$((panes + 1))
  socket="$socket_base-$panes"
  # The terminal modes before and after the command, for comparison.
  tm new-session -d -x 80 -y 25 -s qel \
    "ulimit -c 0; stty -g > $work/modes.before; env TERM=$term $*; echo EXITED=\$?; stty -g > $work/modes.after; exec sleep 300"
  tm set-option -g window-size manual
  tm resize-window -t qel -x 80 -y 25
}

screen_text() { tm capture-pane -p -t qel; }
screen_sgr() { tm capture-pane -p -e -t qel; }
row_text() { screen_text | sed -n "$1p"; }

# wait_for TEXT [SECONDS]: waits until TEXT shows anywhere on the screen.
wait_for() {
  local text=$1 limit=${2:-10} waited=0
  until screen_text | grep -F -- "$text" >/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    ((waited < limit * 10)) || fail "timed out waiting for '$text'"
  done
}

# wait_row ROW TEXT [SECONDS]: waits until the row reads exactly TEXT.
wait_row() {
  local limit=${3:-10} waited=0
  until [[ $(row_text "$1" | sed 's/[[:space:]]*$//') == "$2" ]]; do
    sleep 0.1
    waited=$((waited + 1))
    ((waited < limit * 10)) || fail "timed out waiting for row $1 to read '$2'"
  done
}

# expect_row ROW TEXT: the row's text, trailing blanks dropped.
expect_row() {
  local got
  got=$(row_text "$1" | sed 's/[[:space:]]*$//')
  [[ $got == "$2" ]] || fail "row $1: expected '$2', got '$got'"
}

# expect_cell ROW COLUMN DESCRIPTION: see cell_look.py for the description.
expect_cell() {
  local got
  got=$(screen_sgr | python3 "$here/cell_look.py" "$1" "$2")
  [[ $got == "$3" ]] || fail "cell ($1,$2): expected '$3', got '$got'"
}

keys() { tm send-keys -t qel "$@"; }

# pane_flag NAME: a tmux format variable of the pane, e.g. alternate_on.
pane_flag() { tm display-message -p -t qel "#{$1}"; }

# expect_terminal_restored: modes as before, normal screen, cursor shown.
expect_terminal_restored() {
  wait_for EXITED=
  for _ in $(seq 50); do [[ -s $work/modes.after ]] && break; sleep 0.1; done
  cmp -s "$work/modes.before" "$work/modes.after" ||
    fail "terminal modes differ: $(cat "$work/modes.before") vs $(cat "$work/modes.after")"
  [[ $(pane_flag alternate_on) == 0 ]] || fail "still on the alternate screen"
  [[ $(pane_flag cursor_flag) == 1 ]] || fail "cursor left hidden"
}
