#!/usr/bin/env bash
# Times QEL's PKZIP against Info-ZIP's zip on the same archives of about 5,
# 50 and 500 MB, side by side in one run, and prints the ratios (PKZIP time
# divided by zip time; below 1 means PKZIP is faster):
#   - setting a 2 KB CP437 comment: PKZIP -!z (on an archive this board has
#     stamped, as in QEL's run) against zip -z;
#   - adding a small advertisement file: PKZIP -!ka (add, stamp, keep date)
#     against zip adding the same file.
# and two floors, the least such a command can cost:
#   - -!ka against the durable floor: the same archive copied inside the
#     kernel to a temporary file, flushed, renamed over the original and the
#     folder flushed (bench/durable_floor.c, compiled here with cc), which
#     checks, hashes and adds nothing;
#   - -!z against starting an empty program (compiled here too): the
#     difference in milliseconds is what the comment change itself costs.
# Each figure is the median of REPEATS timings (default 6). The commands run
# in turn, each on a fresh copy already on disk (as an upload would be), so
# that a machine whose speed drifts slows both sides alike, and each goes
# first in as many turns as the others.
# With BEFORE=/path/to/an/older/PKZIP the older build runs in the same turns
# and gets its own columns: a change is measured side by side with its base.
# Usage: [SIZES="5 50 500"] [REPEATS=6] [BEFORE=PKZIP] [BENCH_DIR=DIR] bench/pkzip_vs_infozip.sh [BUILD_DIR]
#   (BUILD_DIR defaults to build/, built as a release build when missing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
if [[ ! -x $build/tools/PKZIP ]]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 2 --target PKZIP >/dev/null
fi
pkzip=$(cd "$build/tools" && pwd)/PKZIP
before=${BEFORE:+$(realpath "$BEFORE")}
sizes=${SIZES:-5 50 500}
repeats=${REPEATS:-6}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/pkzip-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cc -O2 -o floor "$top/bench/durable_floor.c"
printf 'int main(void) { return 0; }\n' > empty.c && cc -O2 -o empty empty.c
export QEL_SIGNING_KEY=$work/QELMARK.KEY QEL_BOARD_NAME="Bench BBS"

SIZES=$sizes python3 - <<'PY'
import os, random
random.seed(7)
words = [b'board', b'file', b'archive', b'modem', b'sysop', b'door', b'node', b'baud', b'upload', b'ansi']
def text(size):
    out = bytearray()
    while len(out) < size:
        out += b' '.join(random.choice(words) for _ in range(12)) + b'\r\n'
    return bytes(out[:size])
sample = text(1000 * 1024)
for total in map(int, os.environ['SIZES'].split()):
    folder = 'content%d' % total
    os.makedirs(folder)
    for i in range(total):
        # half incompressible, half text: each file adds about 1 MB to the archive
        with open(os.path.join(folder, 'F%03d.BIN' % i), 'wb') as f:
            f.write(os.urandom(820 * 1024) + sample[i % 1000:] + sample[:i % 1000])
art = bytearray()
for i in range(40):
    art += b'\x1b[1;3%dm' % (i % 8) + bytes([0xb0 + i % 3]) * 30 + b' Bench BBS \xc9\xcd\xbb\r\n'
open('comment.txt', 'wb').write(bytes(art[:2048]))
open('BBSAD.TXT', 'wb').write(b'Call Bench BBS, 24 hours, 14400 baud!\r\n' * 10)
PY
for total in $sizes; do (cd content$total && zip -q -r "../base$total.zip" . && cd .. && rm -rf content$total); done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Runs "$@" and appends its time in microseconds to the array named by $1;
# the clock is bash's own, so no program is started to read it.
timed() {
  local -n into=$1
  shift
  local t0=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null
  local t1=${EPOCHREALTIME/[.,]/}
  into+=($((10#$t1 - 10#$t0)))
}

# One timing of each command on its own fresh copy: a.zip for PKZIP, c.zip
# for the older PKZIP, b.zip for zip.
comment_ours() { timed pz "$pkzip" -!z a.zip < comment.txt; }
comment_old() { timed bz "$before" -!z c.zip < comment.txt; }
comment_theirs() { timed iz zip -q -z b.zip < comment.txt; }
add_ours() { timed pa "$pkzip" -!ka a.zip BBSAD.TXT; }
add_old() { timed ba "$before" -!ka c.zip BBSAD.TXT; }
add_theirs() { timed ia zip -q b.zip BBSAD.TXT; }
add_floor() { timed fa ./floor d.zip; }
start_empty() { timed ez ./empty; }
sides=(ours theirs floor)
[[ -z $before ]] || sides+=(old)

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)"
if [[ -n $before ]]; then
  printf '%-9s %-30s %9s %9s %9s %7s %7s\n' "archive" "operation" "PKZIP ms" "before ms" "other ms" "ratio" "before"
else
  printf '%-9s %-30s %9s %9s %7s\n' "archive" "operation" "PKZIP ms" "other ms" "ratio"
fi
echo "(other: zip, the durable floor or the empty program, as the operation says)"
for total in $sizes; do
  base=base$total.zip
  size=$(awk -v b="$(stat -c %s "$base")" 'BEGIN { printf "%.1f", b / 1000000 }')
  cp "$base" stamped.zip && "$pkzip" -!kd stamped.zip QEL.PRO >/dev/null 2>&1
  # Each PKZIP changes the comment of an archive it stamped itself: an older
  # one does not know a newer mark's version and would rewrite it whole.
  [[ -z $before ]] || { cp "$base" before.zip && "$before" -!kd before.zip QEL.PRO >/dev/null 2>&1; }
  pz=() bz=() iz=() pa=() ba=() ia=() fa=() ez=()
  for turn in $(seq "$repeats"); do
    # The place in the turn shows in the times: the first command after the
    # copies and the sync ran slower at 5 and 50 MB and faster at 500 MB
    # (the later ones meet the disk still busy with the earlier ones'
    # writes), so which one goes first rotates from turn to turn.
    first=$((turn % ${#sides[@]}))
    order=("${sides[@]:first}" "${sides[@]:0:first}")
    cp stamped.zip a.zip; cp "$base" b.zip; [[ -z $before ]] || cp before.zip c.zip; sync
    for side in "${order[@]}"; do
      if [[ $side == floor ]]; then start_empty; else "comment_$side"; fi
    done
    cp "$base" a.zip; cp "$base" b.zip; cp "$base" d.zip; [[ -z $before ]] || cp "$base" c.zip; sync
    for side in "${order[@]}"; do "add_$side"; done
  done
  rm -f a.zip b.zip c.zip d.zip
  for row in "comment: -!z vs zip -z|pz|bz|iz" "add + stamp: -!ka vs zip|pa|ba|ia"; do
    IFS="|" read -r label ours old theirs <<<"$row"
    declare -n oursRef=$ours oldRef=$old theirsRef=$theirs
    o=$(median "${oursRef[@]}"); t=$(median "${theirsRef[@]}")
    if [[ -n $before ]]; then
      b=$(median "${oldRef[@]}")
      awk -v s="${size} MB" -v l="$label" -v o="$o" -v b="$b" -v t="$t" \
        'BEGIN { printf "%-9s %-30s %9.1f %9.1f %9.1f %7.3f %7.3f\n", s, l, o / 1000, b / 1000, t / 1000, o / t, b / t }'
    else
      awk -v s="${size} MB" -v l="$label" -v o="$o" -v t="$t" \
        'BEGIN { printf "%-9s %-30s %9.1f %9.1f %7.3f\n", s, l, o / 1000, t / 1000, o / t }'
    fi
    unset -n oursRef oldRef theirsRef
  done
  # The floors: -!ka : the durable floor, and -!z less an empty program's start.
  f=$(median "${fa[@]}"); e=$(median "${ez[@]}"); o=$(median "${pa[@]}"); z=$(median "${pz[@]}")
  if [[ -n $before ]]; then
    b=$(median "${ba[@]}"); bzm=$(median "${bz[@]}")
    awk -v s="${size} MB" -v o="$o" -v b="$b" -v f="$f" \
      'BEGIN { printf "%-9s %-30s %9.1f %9.1f %9.1f %7.3f %7.3f\n", s, "-!ka vs durable floor", o / 1000, b / 1000, f / 1000, o / f, b / f }'
    awk -v s="${size} MB" -v o="$z" -v b="$bzm" -v e="$e" \
      'BEGIN { printf "%-9s %-30s %9.1f %9.1f %9.1f %+7.2f %+7.2f  (ms over the empty program)\n", s, "-!z vs empty program", o / 1000, b / 1000, e / 1000, (o - e) / 1000, (b - e) / 1000 }'
  else
    awk -v s="${size} MB" -v o="$o" -v f="$f" \
      'BEGIN { printf "%-9s %-30s %9.1f %9.1f %7.3f\n", s, "-!ka vs durable floor", o / 1000, f / 1000, o / f }'
    awk -v s="${size} MB" -v o="$z" -v e="$e" \
      'BEGIN { printf "%-9s %-30s %9.1f %9.1f %+7.2f  (ms over the empty program)\n", s, "-!z vs empty program", o / 1000, e / 1000, (o - e) / 1000 }'
  fi
  rm -f "$base" stamped.zip before.zip
done
