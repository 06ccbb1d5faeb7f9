# qel --batch with the real qel, PKZIP, PKUNZIP and SCAN (EICAR test
# signatures, allowed for the test) on a scratch file area, as a BBS upload
# hook and cron call it:
# without a terminal, standard input from /dev/null. Output is read with
# Python's json module, archives with Info-ZIP's unzip, Python's zipfile and
# PKUNZIP -t. TMPDIR is private to the test, so that a scratch directory
# left behind is seen.
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
build=$(cd "$1" && pwd)
qel="$build/qel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

home="$work/home"
mkdir -p "$home" "$work/tmp" "$work/scan"
# Comment on, scan on with a report, sound off, ad on, old date kept, no delay.
printf '"3.0","Yes","COMMENT.TXT","Yes","No","No","No","No","Yes","BBSAD.TXT","Yes","No"\r\n' >"$home/QEL.CFG"
printf 'Night Owl BBS - 9600 baud\r\n' >"$home/COMMENT.TXT"
printf 'Call Night Owl BBS!\r\n' >"$home/BBSAD.TXT"
export QEL_HOME="$home" QEL_SIGNING_KEY="$work/QELMARK.KEY" QEL_BOARD_NAME="Night Owl BBS" TMPDIR="$work/tmp"
export QEL_SCAN_ENGINE=clamscan QEL_SCAN_DATABASE="$build/tools/signatures" QEL_SCAN_RUNTIME_DIR="$work/scan"
# The board's key is there already, so that a run has nothing to say about it.
"$build/tools/PKZIP" '-!f' >/dev/null 2>&1 || fail "PKZIP -!f"

# make_zip PATH [--eicar] [--diz HEX] [--members N]: a small archive; the
# EICAR test file is put together here, never stored whole.
make_zip() {
  python3 - "$@" <<'EOF'
import sys, zipfile
path, rest = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("README.TXT", b"A small upload.\r\n")
    archive.writestr("DOCS/MANUAL.DOC", b"manual " * 50)
    if "--eicar" in rest:
        archive.writestr("EICAR.COM", ("X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + "EICAR-STANDARD-"
                                       "ANTIVIRUS-TEST-FILE!$H+H*").encode("ascii"))
    if "--diz" in rest:
        archive.writestr("FILE_ID.DIZ", bytes.fromhex(rest[rest.index("--diz") + 1]))
EOF
}

# batch ARGS...: qel --batch in a session of its own, no terminal, stdin from
# /dev/null; sets out, err and status.
batch() {
  status=0
  setsid "$qel" --batch --allow-test-signatures "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# check_processed ARCHIVE...: valid for unzip, marked for PKUNZIP -t, the
# comment set and exactly one copy of the ad file.
check_processed() {
  local archive tested
  for archive in "$@"; do
    unzip -tq "$archive" >/dev/null || fail "unzip -t $archive"
    tested=$("$build/tools/PKUNZIP" -t "$archive" 2>&1) || fail "PKUNZIP -t $archive: $tested"
    grep -F "Authentic files Verified!" <<<"$tested" >/dev/null || fail "no mark in $archive: $tested"
    python3 - "$archive" <<'EOF' || fail "comment or ad file of $archive"
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
assert archive.comment == b"Night Owl BBS - 9600 baud\r\n", archive.comment
names = [info.filename.upper() for info in archive.infolist()]
assert names.count("BBSAD.TXT") == 1, names
assert archive.read("BBSAD.TXT") == b"Call Night Owl BBS!\r\n"
EOF
  done
}

no_scratch_left() {
  [[ -z $(ls -A "$work/tmp") ]] || fail "scratch left behind: $(ls -A "$work/tmp")"
}

# One upload with a long mixed-case host name, by its host path.
mkdir -p "$work/uploads"
upload="$work/uploads/Cool Game Deluxe Edition v1.2.zip"
make_zip "$upload"
batch "$upload"
[[ $status == 0 ]] || fail "one upload: status $status: $out $err"
[[ $out == "$upload: stamped, ad added, comment set, clean" ]] || fail "one upload: $out"
[[ -z $err ]] || fail "one upload wrote errors: $err"
check_processed "$upload"
no_scratch_left
grep -F "Work directory: C:\\" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG: $(cat "$home/QEL.LOG")"
grep -F "Virus scan completed" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG lacks the scan"

# A directory of three archives, one of which holds the EICAR test file:
# that one is scanned first and never stamped.
area="$work/area"
mkdir -p "$area"
make_zip "$area/ARCADE.ZIP"
make_zip "$area/EICAR.ZIP" --eicar
make_zip "$area/tools.zip"
cp -p "$area/EICAR.ZIP" "$work/EICAR.before"
batch "$area"
[[ $status == 1 ]] || fail "infected directory: status $status: $out $err"
[[ $(wc -l <<<"$out") == 3 ]] || fail "three lines expected: $out"
grep -Fx "$area/ARCADE.ZIP: stamped, ad added, comment set, clean" <<<"$out" >/dev/null || fail "ARCADE: $out"
grep -Fx "$area/tools.zip: stamped, ad added, comment set, clean" <<<"$out" >/dev/null || fail "tools: $out"
grep -Fx "$area/EICAR.ZIP: INFECTED (QEL.Test.EICAR.Body.UNOFFICIAL), not stamped" <<<"$out" \
  >/dev/null || fail "EICAR: $out"
check_processed "$area/ARCADE.ZIP" "$area/tools.zip"
cmp -s "$area/EICAR.ZIP" "$work/EICAR.before" || fail "EICAR.ZIP was changed"
grep -F "INFECTED: EICAR.ZIP" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG lacks the finding"
no_scratch_left

# A missing path and a file that is no ZIP archive among good ones, by DOS
# path as well as by host path: reported, and the good ones processed.
mixed="$work/mixed"
mkdir -p "$mixed"
make_zip "$mixed/GOOD1.ZIP"
make_zip "$mixed/GOOD2.ZIP"
printf 'just text\n' >"$mixed/NOTES.ZIP"
QEL_DRIVES="C=/;D=$work" batch "$mixed/GOOD1.ZIP" "$work/missing.zip" "$mixed/NOTES.ZIP" 'd:\mixed\good2.zip'
[[ $status == 2 ]] || fail "missing and non-ZIP: status $status: $out $err"
grep -Fx "$mixed/GOOD1.ZIP: stamped, ad added, comment set, clean" <<<"$out" >/dev/null || fail "GOOD1: $out"
grep -Fx "$mixed/GOOD2.ZIP: stamped, ad added, comment set, clean" <<<"$out" >/dev/null || fail "GOOD2: $out"
grep -Fx "$work/missing.zip: NOT PROCESSED (not found)" <<<"$out" >/dev/null || fail "missing: $out"
grep -Fx "$mixed/NOTES.ZIP: NOT PROCESSED (not a ZIP archive)" <<<"$out" >/dev/null || fail "NOTES: $out"
grep -F "qel: $work/missing.zip: not found" <<<"$err" >/dev/null || fail "stderr: $err"
[[ $(cat "$mixed/NOTES.ZIP") == "just text" ]] || fail "NOTES.ZIP was changed"
check_processed "$mixed/GOOD1.ZIP" "$mixed/GOOD2.ZIP"

# --json: one object per archive, the description of a CP437 FILE_ID.DIZ
# converted to UTF-8 with its control bytes dropped.
json_area="$work/json"
mkdir -p "$json_area"
# "Caf\x82 \x84 BBS" CR LF "\x1a" "line two\x07" CR LF
make_zip "$json_area/DIZ.ZIP" --diz 436166822084204242530d0a1a6c696e652074776f070d0a
make_zip "$json_area/PLAIN.ZIP"
make_zip "$json_area/VIRUS.ZIP" --eicar
batch --json "$json_area" "$work/missing.zip"
[[ $status == 1 ]] || fail "json: status $status: $err"
python3 - "$work/out" "$json_area" "$work/missing.zip" <<'EOF' || fail "json: $out"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
objects = [json.loads(line) for line in lines]
assert len(objects) == 4, objects
by_path = {o["path"]: o for o in objects}
area = sys.argv[2]
diz = by_path[area + "/DIZ.ZIP"]
assert diz["description"] == "Café ä BBS\r\nline two\r\n", repr(diz["description"])
assert diz["status"] == 0 and diz["stamp"] == "completed" and diz["advertisement"] is True, diz
assert diz["comment"] == "set" and diz["scan"] == "clean" and diz["findings"] == [], diz
assert diz["dos_path"].endswith("\\JSON\\DIZ.ZIP"), diz
assert "description" not in by_path[area + "/PLAIN.ZIP"]
virus = by_path[area + "/VIRUS.ZIP"]
assert virus["status"] == 1 and virus["scan"] == "infected" and virus["stamp"] == "withheld", virus
assert virus["findings"] == ["QEL.Test.EICAR.Body.UNOFFICIAL"], virus
missing = by_path[sys.argv[3]]
assert missing["processed"] is False and missing["status"] == 2 and missing["error"] == "not found", missing
EOF

# Standard input closed and no terminal at all: the same run.
status=0
setsid "$qel" --batch --no-scan "$json_area/PLAIN.ZIP" <&- >"$work/out" 2>"$work/err" || status=$?
[[ $status == 0 ]] || fail "stdin closed: status $status: $(cat "$work/err")"
grep -Fx "$json_area/PLAIN.ZIP: stamped, ad added, comment set, scan off" "$work/out" >/dev/null ||
  fail "stdin closed: $(cat "$work/out")"

# Two runs started at once on the same directory (two nodes): both succeed,
# and every archive ends up valid, marked, commented, with one ad file.
nodes="$work/nodes"
mkdir -p "$nodes"
for i in 1 2 3 4 5 6; do make_zip "$nodes/UPLOAD$i.ZIP"; done
status1=0
status2=0
setsid "$qel" --batch --allow-test-signatures "$nodes" </dev/null >"$work/out1" 2>"$work/err1" &
first=$!
setsid "$qel" --batch --allow-test-signatures "$nodes" </dev/null >"$work/out2" 2>"$work/err2" &
second=$!
wait $first || status1=$?
wait $second || status2=$?
[[ $status1 == 0 && $status2 == 0 ]] ||
  fail "two nodes: $status1 $status2: $(cat "$work/out1" "$work/err1" "$work/out2" "$work/err2")"
[[ $(grep -c ", clean$" "$work/out1") == 6 && $(grep -c ", clean$" "$work/out2") == 6 ]] ||
  fail "two nodes: $(cat "$work/out1" "$work/out2")"
check_processed "$nodes"/*.ZIP
no_scratch_left
[[ -z $(find "$nodes" -name '.*') ]] || fail "temporary files left: $(ls -A "$nodes")"

# SIGTERM while a run works: it ends by SIGTERM after the program at work,
# every archive stays valid and no scratch directory is left.
many="$work/many"
mkdir -p "$many"
for i in $(seq 1 40); do make_zip "$many/FILE$i.ZIP"; done
setsid "$qel" --batch --allow-test-signatures "$many" </dev/null >"$work/out" 2>"$work/err" &
run=$!
for _ in $(seq 1 100); do
  [[ -n $(ls -A "$work/tmp") ]] && break
  sleep 0.05
done
sleep 0.5
kill -TERM $run
status=0
wait $run || status=$?
[[ $status == 143 ]] || fail "SIGTERM: status $status: $(cat "$work/err")"
grep -Fx "qel: stopped by SIGTERM" "$work/err" >/dev/null || fail "SIGTERM: $(cat "$work/err")"
grep -F "NOT PROCESSED (stopped by SIGTERM)" "$work/out" >/dev/null || fail "the run did not stop: $(cat "$work/out")"
for archive in "$many"/*.ZIP; do unzip -tq "$archive" >/dev/null || fail "SIGTERM left $archive damaged"; done
[[ -z $(find "$many" -name '.*') ]] || fail "temporary files left: $(ls -A "$many")"
no_scratch_left
grep -iF "stopped by SIGTERM after" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG: $(tail -5 "$home/QEL.LOG")"

# A missing comment file: a warning that names it by its host path.
mv "$home/COMMENT.TXT" "$work/COMMENT.TXT"
batch --no-scan "$upload"
grep -Fx "qel: ZIP comment file $home/COMMENT.TXT not found: comments are cleared this run" <<<"$err" >/dev/null ||
  fail "no comment file: $err"
mv "$work/COMMENT.TXT" "$home/COMMENT.TXT"

# QEL.CFG that cannot be used, and wrong command lines: status 64 and a
# message; the file is neither deleted nor rewritten.
printf '"2.0","Yes"\r\n' >"$home/QEL.CFG"
batch "$upload"
[[ $status == 64 ]] || fail "old QEL.CFG: status $status"
# Files of the program directory by their host paths, not DOS aliases.
grep -F "qel: $home/QEL.CFG is not a QEL 3.0 configuration" <<<"$err" >/dev/null || fail "old QEL.CFG: $err"
[[ $(cat "$home/QEL.CFG") == $'"2.0","Yes"\r' ]] || fail "QEL.CFG was changed"
rm "$home/QEL.CFG"
batch "$upload"
[[ $status == 64 && $err == "qel: $home/QEL.CFG not found; run qel on a terminal to make one" ]] ||
  fail "no QEL.CFG: $status $err"
for line in "--batch" "--batch --frobnicate $upload" "--json $upload"; do
  status=0
  # shellcheck disable=SC2086
  setsid "$qel" $line </dev/null >/dev/null 2>"$work/err" || status=$?
  [[ $status == 64 ]] || fail "'qel $line': status $status"
  grep -F "qel --help" "$work/err" >/dev/null || fail "'qel $line': $(cat "$work/err")"
done
help=$(setsid "$qel" --help </dev/null) || fail "--help failed"
grep -F "64  a wrong command line, or no usable QEL.CFG" <<<"$help" >/dev/null || fail "--help: $help"
no_scratch_left
echo "batch ok"
