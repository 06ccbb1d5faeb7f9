#!/usr/bin/env bash
# The end-to-end benchmark: qel --batch against the script a careful sysop
# writes by hand, on 50 realistic uploads, with one warm ClamAV daemon that
# both sides use and whose cache is off (DisableCache), as for new uploads.
#   A  the sysop's script: per upload unzip -tqq, zip the ad, zip -z (the
#      comment from a file), unzip into a temporary folder, clamdscan
#      --fdpass on it, remove the folder;
#   B  qel --batch, scan on, SCAN pointed at the same daemon
#      (QEL_SCAN_CLAMD_SOCKET);
#   C  qel --batch --no-scan;
#   D  the durable floor: a plain loop that runs, per archive, a small C
#      program (bench/durable_floor.c): one copy inside the kernel, fsync,
#      rename and the directory fsynced.
# Everything is generated at run time (bench/make_uploads.py: 50 uploads of
# about 136 MB zipped and 1,326 members, and 300,000 signatures), in a work
# folder removed at the end. Each side runs on fresh copies of the uploads,
# the sides take turns (each goes first as often as the others), and each
# figure is the median of REPEATS turns. Printed: the medians, B/A and C/D.
#   PROFILE=1   one more turn of B with each of PKZIP, PKUNZIP and SCAN run
#               through a timing stand-in: where B's time goes
#   SCAN_PHASE_BEFORE=OLD_BUILD_DIR
#               also times command 1's scan phase (bench/ScanPhaseBench, from
#               the test build build-test/ or QEL_BENCH_TEST_BUILD) with the
#               PKUNZIP and SCAN of an older build against this build's
#   SCAN_BEFORE=PATH/TO/OLD/SCAN
#               also times SCAN alone, one call per unpacked folder deepest
#               first as QEL calls it, this build's SCAN against the old one
# Usage: [REPEATS=3] [PROFILE=1] [SCAN_BEFORE=SCAN] [SCAN_PHASE_BEFORE=DIR] [BENCH_DIR=DIR]
#        [QEL_BENCH_BUILD=DIR] bench/batch_vs_sysop.sh
#   (QEL_BENCH_BUILD defaults to build/, built as a release build when
#   missing; clamdscan, the [bench] packages, are installed when missing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QEL_BENCH_BUILD:-$top/build}
repeats=${REPEATS:-3}
"$top/scripts/install-deps" bench
if [[ ! -x $build/qel || ! -x $build/tools/SCAN ]]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 2 --target qel PKZIP PKUNZIP SCAN >/dev/null
fi
build=$(cd "$build" && pwd)
qel=$build/qel
scan_before=${SCAN_BEFORE:+$(realpath "$SCAN_BEFORE")}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/batch-bench.XXXXXX")
clamd_pid=""
finish() {
  if [[ -n $clamd_pid ]]; then
    kill "$clamd_pid" 2>/dev/null || true
    wait "$clamd_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
cd "$work"
mkdir -p tmp home bin
cc -O2 -o bin/durable_floor "$top/bench/durable_floor.c"

echo "Generating the uploads and the signatures..."
python3 "$top/bench/make_uploads.py" uploads db
zipped=$(du -cb uploads/*.ZIP | awk 'END { printf "%.1f", $1 / 1000000 }')
members=$(for z in uploads/*.ZIP; do zipinfo -1 "$z"; done | grep -vc '/$')

# The daemon, with its own configuration and socket here, its cache off.
cat >clamd.conf <<EOF
LocalSocket $work/clamd.sock
LocalSocketMode 600
FixStaleSocket yes
Foreground yes
DatabaseDirectory $work/db
LogFile $work/clamd.log
DisableCache yes
EOF
clamd --config-file="$work/clamd.conf" >clamd.out 2>&1 &
clamd_pid=$!
echo "Loading the signatures into clamd..."
until clamdscan --config-file="$work/clamd.conf" --ping 1 >/dev/null 2>&1; do
  kill -0 "$clamd_pid" 2>/dev/null || { cat clamd.out clamd.log >&2; echo "clamd did not start" >&2; exit 1; }
  sleep 0.2
done
# Its most threads, from its STATS ("THREADS: live 1  idle 0 max 10 ...").
threads=$(python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(b"zSTATS\0")
reply = b""
while not reply.endswith(b"\0"):
    part = s.recv(4096)
    if not part:
        break
    reply += part
print(reply.decode().split(" max ")[1].split()[0])' "$work/clamd.sock")

# QEL's settings: comment on, scan on (every file, no memory line, no
# report), no sound, ad on, no old date, no delay; what the sysop adds too.
printf '"3.0","Yes","COMMENT.TXT","Yes","Yes","Yes","Yes","No","Yes","BBSAD.TXT","No","No"\r\n' >home/QEL.CFG
printf 'Uploaded to Bench BBS - call 555-0199, 24 hours!\r\n' >home/COMMENT.TXT
printf 'Call Bench BBS, 24 hours, 14400 baud!\r\n' >home/BBSAD.TXT
export QEL_HOME=$work/home QEL_SIGNING_KEY=$work/QELMARK.KEY QEL_BOARD_NAME="Bench BBS"
export QEL_SCAN_CLAMD_SOCKET=$work/clamd.sock TMPDIR=$work/tmp

cat >sysop.sh <<'EOF'
# The sysop's own upload script: test, ad, comment, unpack, scan, clean up.
set -u
conf=$1 ad=$2 comment=$3
shift 3
for upload in "$@"; do
  unzip -tqq "$upload" || continue
  zip -q -j "$upload" "$ad"
  zip -q -z "$upload" <"$comment"
  folder=$(mktemp -d)
  unzip -qq "$upload" -d "$folder"
  clamdscan --config-file="$conf" --fdpass "$folder" >/dev/null || echo "$upload: clamdscan status $?" >&2
  rm -rf "$folder"
done
EOF

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Runs "$@" and appends its time in microseconds to the array named by $1;
# a command that fails ends the benchmark.
timed() {
  local -n into=$1
  shift
  local t0=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null || { echo "failed with status $?: $*" >&2; exit 1; }
  local t1=${EPOCHREALTIME/[.,]/}
  into+=($((10#$t1 - 10#$t0)))
}
fresh() { rm -rf "$1" && cp -r uploads "$1" && sync; }

side_A() { fresh a && timed ta bash sysop.sh "$work/clamd.conf" home/BBSAD.TXT home/COMMENT.TXT a/*.ZIP; }
side_B() { fresh b && timed tb "$qel" --batch b; }
side_C() { fresh c && timed tc "$qel" --batch --no-scan c; }
floor_loop() { local z; for z in "$@"; do bin/durable_floor "$z" || return 1; done; }
side_D() { fresh d && timed td floor_loop d/*.ZIP; }
sides=(A B C D)

# A first turn that is not counted: the key is made, the caches are warm,
# and each side is seen to do its work.
ta=() tb=() tc=() td=()
for side in "${sides[@]}"; do "side_$side"; done
for z in b/*.ZIP; do
  [[ $("$build/tools/PKUNZIP" -t "$z") == *"Authentic files Verified"* ]] || { echo "B: $z not stamped" >&2; exit 1; }
done
[[ $(zipinfo -z a/UPL00.ZIP) == *"Bench BBS"* ]] || { echo "A: no comment" >&2; exit 1; }

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), build $build"
echo "50 uploads, $zipped MB zipped, $members members; 300,000 signatures; clamd ${threads:-?} threads, cache off"
ta=() tb=() tc=() td=()
for turn in $(seq "$repeats"); do
  first=$((turn % ${#sides[@]}))
  for side in "${sides[@]:first}" "${sides[@]:0:first}"; do "side_$side"; done
done
a=$(median "${ta[@]}") b=$(median "${tb[@]}") c=$(median "${tc[@]}") d=$(median "${td[@]}")
awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v n="$repeats" 'BEGIN {
  printf "medians of %d turns, seconds:\n", n
  printf "  A sysop script          %8.2f\n", a / 1e6
  printf "  B qel --batch           %8.2f   B/A %.2f (goal 0.5 or less)\n", b / 1e6, b / a
  printf "  C qel --batch --no-scan %8.2f   C/A %.2f\n", c / 1e6, c / a
  printf "  D durable floor         %8.2f   C/D %.2f (goal 2.0 or less)\n", d / 1e6, c / d
}'

if [[ -n ${PROFILE:-} ]]; then
  # Each program through a stand-in first on PATH, which times the real one.
  cc -O2 -o bin/time_program "$top/bench/time_program.c"
  mkdir -p stand-ins
  for program in PKZIP PKUNZIP SCAN; do ln -sf ../bin/time_program "stand-ins/$program"; done
  rm -f times
  fresh p
  t0=${EPOCHREALTIME/[.,]/}
  QEL_BENCH_TOOLS=$build/tools QEL_BENCH_TIMES=$work/times PATH=$work/stand-ins:$PATH "$qel" --batch p >/dev/null
  t1=${EPOCHREALTIME/[.,]/}
  echo "where B's time goes (one turn, programs timed from outside):"
  awk -v total=$((10#$t1 - 10#$t0)) '
    { step = $1 == "PKZIP" ? ($2 ~ /^-!k?z$/ ? "PKZIP comment" : "PKZIP stamp") : $1
      time[step] += $3; calls[step]++; sum += $3 }
    END {
      for (step in time) printf "  %-16s %5d calls %8.2f s %5.1f %%\n", step, calls[step], time[step] / 1e6, 100 * time[step] / total
      printf "  %-16s %11s %8.2f s %5.1f %%\n", "QEL between them", "", (total - sum) / 1e6, 100 * (total - sum) / total
      printf "  %-16s %11s %8.2f s\n", "whole run", "", total / 1e6
    }' times
fi

if [[ -n $scan_before ]]; then
  # SCAN alone on the uploads' unpacked folders: one call per folder,
  # deepest first, as QEL calls it; the two SCANs take turns.
  rm -rf unpacked && mkdir unpacked
  for z in uploads/*.ZIP; do "$build/tools/PKUNZIP" -dq "$z" "unpacked/$(basename "$z" .ZIP)" >/dev/null; done
  mapfile -t folders < <(find unpacked -depth -type d)
  scan_all() { local program=$1 folder; for folder in "${folders[@]}"; do "$program" "$folder" /NOPAUSE /NOBREAK /A /NOMEM >/dev/null || true; done; }
  sn=() so=()
  for turn in $(seq "$repeats"); do
    if ((turn % 2)); then timed sn scan_all "$build/tools/SCAN"; timed so scan_all "$scan_before"
    else timed so scan_all "$scan_before"; timed sn scan_all "$build/tools/SCAN"; fi
  done
  awk -v n="$(median "${sn[@]}")" -v o="$(median "${so[@]}")" -v f="${#folders[@]}" 'BEGIN {
    printf "SCAN alone, %d calls on the unpacked folders: before %.2f s, now %.2f s, now/before %.2f\n", f, o / 1e6, n / 1e6, n / o }'
fi

if [[ -n ${SCAN_PHASE_BEFORE:-} ]]; then
  # Command 1's scan phase (the engine's virus scan with real PKUNZIP and
  # SCAN, as the full-screen run makes it after its stamps), with the
  # programs of an older build and of this one taking turns.
  phase_bench=${QEL_BENCH_TEST_BUILD:-$top/build-test}/bench/ScanPhaseBench
  [[ -x $phase_bench ]] || cmake --build "${QEL_BENCH_TEST_BUILD:-$top/build-test}" --target ScanPhaseBench >/dev/null
  "$phase_bench" uploads "$(realpath "$SCAN_PHASE_BEFORE")/tools" "$build/tools" "$repeats"
fi
