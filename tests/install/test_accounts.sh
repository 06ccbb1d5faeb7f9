# One board, several accounts: the sysop's and the BBS daemon's account, both
# in the board's group, run qel --batch on one upload directory with the one
# program directory (QEL_HOME, the group's, closed to others). The first run
# makes the key readable by the group; both stamp with its fingerprint, one
# after the other and at once; QEL.LOG holds every run's block whole; a third
# account outside the group can read neither the key nor the log. Accounts
# are made with useradd, so this needs root; elsewhere it is skipped.
set -euo pipefail
if [[ $(id -u) != 0 ]]; then
  echo "SKIP: the accounts are made with useradd, which needs root"
  exit 0
fi
build=$(cd "$1" && pwd)
work=$(mktemp -d)
tag=$$
group="qelbbs$tag" sysop="qelsysop$tag" daemon="qelbbsd$tag" stranger="qelother$tag"
cleanup() {
  for user in "$sysop" "$daemon" "$stranger"; do userdel "$user" 2>/dev/null || true; done
  groupdel "$group" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

groupadd "$group"
useradd -M -N -g "$group" -s /bin/sh "$sysop"
useradd -M -N -g "$group" -s /bin/sh "$daemon"
useradd -M -U -s /bin/sh "$stranger"
chmod 755 "$work"
if ! runuser -u "$daemon" -- test -x "$build/qel"; then
  echo "SKIP: the build tree $build cannot be run by other accounts"
  exit 0
fi

# The board's set-up, as the README's install section gives it.
board="$work/board" uploads="$work/uploads"
install -d -m 2770 -g "$group" "$board" "$uploads"
printf '"3.0","Yes","COMMENT.TXT","No","","","","No","Yes","BBSAD.TXT","No","No"\r\n' >"$board/QEL.CFG"
printf 'Night Owl BBS\r\n' >"$board/COMMENT.TXT"
printf 'Call Night Owl BBS!\r\n' >"$board/BBSAD.TXT"
install -m 660 -g "$group" /dev/null "$board/QEL.LOG"
chgrp "$group" "$board"/*
for name in GAME TOOLS; do
  python3 -c "import zipfile,sys; zipfile.ZipFile(sys.argv[1], 'w').writestr('$name.TXT', 'x' * 100)" "$uploads/$name.ZIP"
done
chgrp "$group" "$uploads"/*
chmod 660 "$uploads"/*

# as USER OUTPUT COMMAND...: the command as that account, with the board's settings.
as() {
  local user=$1 output=$2
  shift 2
  runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME=/nonexistent QEL_HOME="$board" \
    QEL_BOARD_NAME="Night Owl BBS" "$@" </dev/null >"$output.out" 2>"$output.err"
}
fingerprint() {
  as "$1" "$work/test" "$build/tools/PKUNZIP" -t "$uploads/GAME.ZIP" || fail "PKUNZIP -t as $1: $(cat "$work/test.out")"
  grep -oE 'Fingerprint: [0-9a-f ]{39}' "$work/test.out"
}

as "$sysop" "$work/sysop" "$build/qel" --batch --no-scan "$uploads" || fail "sysop's run: $(cat "$work/sysop".*)"
[[ $(stat -c %a:%G "$board/QELMARK.KEY") == "640:$group" ]] ||
  fail "the new key is $(stat -c %a:%G "$board/QELMARK.KEY"), not 640:$group: $(cat "$work/sysop.err")"
first=$(fingerprint "$sysop")
as "$daemon" "$work/daemon" "$build/qel" --batch --no-scan "$uploads" || fail "daemon's run: $(cat "$work/daemon".*)"
[[ $(fingerprint "$daemon") == "$first" ]] || fail "the daemon stamped with $(fingerprint "$daemon"), the sysop with $first"

# Both at once.
as "$sysop" "$work/sysop2" "$build/qel" --batch --no-scan "$uploads" &
one=$!
as "$daemon" "$work/daemon2" "$build/qel" --batch --no-scan "$uploads" &
two=$!
wait "$one" || fail "sysop's run at once: $(cat "$work/sysop2".*)"
wait "$two" || fail "daemon's run at once: $(cat "$work/daemon2".*)"
[[ $(fingerprint "$daemon") == "$first" ]] || fail "stamped with another key at once"

# Four blocks, each whole: its heading, its command lines, its count last.
python3 - "$board/QEL.LOG" <<'PY' || fail "QEL.LOG: $(cat "$board/QEL.LOG")"
import sys
blocks = open(sys.argv[1], encoding="latin-1").read().split("=== QEL processing run")
assert blocks[0] == "", "text before the first block"
assert len(blocks) == 5, f"{len(blocks) - 1} blocks"
for block in blocks[1:]:
    lines = block.strip("\n").split("\n")
    assert lines[1].startswith("Work directory: "), block
    # On lanes each archive's steps end with a count of their own.
    assert lines[-1].startswith("Processed ") and lines[-1].endswith(" files, 0 FAILED"), block
    assert sum(int(line.split()[1]) for line in lines if line.startswith("Processed ")) == 2, block
    # One PKZIP call stamps and comments each archive; the first run also
    # makes the board's key (PKZIP -!f) and says so.
    assert sum(line.startswith(("PKZIP -!a", "PKZIP -!ka")) for line in lines) == 2, block
PY

# The third account reads neither.
for file in QELMARK.KEY QEL.LOG; do
  if runuser -u "$stranger" -- cat "$board/$file" >/dev/null 2>&1; then fail "$stranger can read $file"; fi
done
echo "PASS"
