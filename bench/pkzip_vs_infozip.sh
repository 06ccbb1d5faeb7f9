#!/usr/bin/env bash
# Times QEL's PKZIP against Info-ZIP's zip on the same archives of 5 MB and
# 50 MB, side by side in one run, and prints the ratios (PKZIP time divided
# by zip time; below 1 means PKZIP is faster):
#   - setting a 2 KB CP437 comment: PKZIP -!z (on an archive this board has
#     stamped, as in QEL's run) against zip -z;
#   - adding a small advertisement file: PKZIP -!ka (add, stamp, keep date)
#     against zip adding the same file.
# Each figure is the median of 5 timings, every one on a fresh copy.
# Usage: bench/pkzip_vs_infozip.sh [BUILD_DIR]   (default: build/, built when missing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
if [[ ! -x $build/tools/PKZIP ]]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j 2 --target PKZIP >/dev/null
fi
pkzip=$build/tools/PKZIP
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QEL_SIGNING_KEY=$work/QELMARK.KEY QEL_BOARD_NAME="Bench BBS"
repeats=5

python3 - <<'PY'
import os, random
random.seed(7)
words = [b'board', b'file', b'archive', b'modem', b'sysop', b'door', b'node', b'baud', b'upload', b'ansi']
def text(size):
    out = bytearray()
    while len(out) < size:
        out += b' '.join(random.choice(words) for _ in range(12)) + b'\r\n'
    return bytes(out[:size])
for total in (5, 50):
    folder = 'content%d' % total
    os.makedirs(folder)
    for i in range(total):
        # half incompressible, half text: each file adds about 1 MB to the archive
        with open(os.path.join(folder, 'F%03d.BIN' % i), 'wb') as f:
            f.write(os.urandom(820 * 1024) + text(1000 * 1024))
art = bytearray()
for i in range(40):
    art += b'\x1b[1;3%dm' % (i % 8) + bytes([0xb0 + i % 3]) * 30 + b' Bench BBS \xc9\xcd\xbb\r\n'
open('comment.txt', 'wb').write(bytes(art[:2048]))
open('BBSAD.TXT', 'wb').write(b'Call Bench BBS, 24 hours, 14400 baud!\r\n' * 10)
PY
for total in 5 50; do (cd content$total && zip -q -r "../base$total.zip" .); done

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-8s %-34s %10s %10s %7s\n' "archive" "operation" "PKZIP ms" "zip ms" "ratio"
for total in 5 50; do
  base=base$total.zip
  size=$(awk -v b="$(stat -c %s "$base")" 'BEGIN { printf "%.1f", b / 1000000 }')
  cp "$base" stamped.zip && "$pkzip" -!kd stamped.zip QEL.PRO >/dev/null 2>&1
  declare -a pz=() iz=() pa=() ia=()
  for _ in $(seq $repeats); do
    cp stamped.zip a.zip; cp "$base" b.zip; sync
    t0=$(now); "$pkzip" -!z a.zip < comment.txt >/dev/null; t1=$(now)
    zip -q -z b.zip < comment.txt >/dev/null; t2=$(now)
    pz+=($(( (t1 - t0) / 1000 ))); iz+=($(( (t2 - t1) / 1000 )))  # microseconds
    cp "$base" a.zip; cp "$base" b.zip; sync
    t0=$(now); "$pkzip" -!ka a.zip BBSAD.TXT >/dev/null; t1=$(now)
    zip -q b.zip BBSAD.TXT; t2=$(now)
    pa+=($(( (t1 - t0) / 1000 ))); ia+=($(( (t2 - t1) / 1000 )))
  done
  for row in "comment: -!z vs zip -z|pz|iz" "add + stamp: -!ka vs zip (add)|pa|ia"; do
    IFS="|" read -r label ours theirs <<<"$row"
    declare -n oursRef=$ours theirsRef=$theirs
    o=$(median "${oursRef[@]}"); t=$(median "${theirsRef[@]}")
    awk -v s="${size} MB" -v l="$label" -v o="$o" -v t="$t" \
      'BEGIN { printf "%-8s %-34s %10.1f %10.1f %7.2f\n", s, l, o / 1000, t / 1000, o / t }'
    unset -n oursRef theirsRef
  done
done
