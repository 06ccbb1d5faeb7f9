# qel --batch never vouches for an upload that is infected, unscanned or
# unprotected: with the real qel, PKZIP, PKUNZIP and SCAN, on an upload area
# holding a clean archive, the EICAR archive, an archive with the EICAR
# archive inside it and a damaged one.
#  - Nothing but the shipped EICAR test signatures: status 2, nothing
#    stamped, every file byte for byte as it was, one line saying what to install.
#  - The test signatures allowed: the clean one stamped, the others left
#    exactly as they were (no mark, same bytes, same date), status 1; the
#    first run says that it made the key and that no board name is set.
#  - --quarantine: the withheld ones moved there, byte for byte.
#  - A signature set of the test's own (QEL_SCAN_DATABASE): a real verdict.
#  - QEL.LOG that cannot be written, and names with hidden controls.
# The EICAR test file is put together here, never stored whole.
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
# Comment on, scan on (every file, so that an archive inside is scanned too)
# with a report, ad on, old date kept.
printf '"3.0","Yes","COMMENT.TXT","Yes","No","Yes","No","No","Yes","BBSAD.TXT","Yes","No"\r\n' >"$home/QEL.CFG"
printf 'Night Owl BBS\r\n' >"$home/COMMENT.TXT"
printf 'Call Night Owl BBS!\r\n' >"$home/BBSAD.TXT"
# No key and no board name yet.
export QEL_HOME="$home" QEL_SIGNING_KEY="$work/key/QELMARK.KEY" TMPDIR="$work/tmp"
unset QEL_BOARD_NAME QEL_SCAN_CLAMD_SOCKET
export QEL_SCAN_ENGINE=clamscan QEL_SCAN_DATABASE="$build/tools/signatures" QEL_SCAN_RUNTIME_DIR="$work/scan"

# make_area DIR: the four uploads, dated 1994.
make_area() {
  mkdir -p "$1"
  python3 - "$1" <<'EOF'
import io, os, sys, zipfile
area = sys.argv[1]
eicar = ("X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + "EICAR-STANDARD-" + "ANTIVIRUS-TEST-FILE!$H+H*").encode("ascii")
def make(name, members):
    with zipfile.ZipFile(os.path.join(area, name), "w", zipfile.ZIP_DEFLATED) as archive:
        for member, data in members:
            archive.writestr(member, data)
make("CLEAN.ZIP", [("README.TXT", b"A clean upload.\r\n"), ("DOCS/MANUAL.DOC", b"manual " * 50)])
make("EICAR.ZIP", [("README.TXT", b"An upload.\r\n"), ("EICAR.COM", eicar)])
inner = io.BytesIO()
with zipfile.ZipFile(inner, "w") as archive:
    archive.writestr("EICAR.COM", eicar)
make("NESTED.ZIP", [("README.TXT", b"An upload in an upload.\r\n"), ("INNER.ZIP", inner.getvalue())])
make("DAMAGED.ZIP", [("README.TXT", b"damaged " * 100)])
data = bytearray(open(os.path.join(area, "DAMAGED.ZIP"), "rb").read())
data[45] ^= 0xFF  # inside the member's deflated data
open(os.path.join(area, "DAMAGED.ZIP"), "wb").write(data)
for name in os.listdir(area):
    os.utime(os.path.join(area, name), (763000000, 763000000))
EOF
  mkdir -p "$1.before"
  cp -p "$1"/*.ZIP "$1.before/"
}

# unchanged DIR NAME...: byte for byte and with its date, as made.
unchanged() {
  local dir=$1 name
  shift
  for name in "$@"; do
    cmp -s "$dir/$name" "$dir.before/$name" || fail "$name was changed"
    [[ $(stat -c %Y "$dir/$name") == 763000000 ]] || fail "$name has a new date"
  done
}

# no_mark ARCHIVE: PKUNZIP -t finds no mark (or, damaged, none it could check).
no_mark() {
  local tested status=0
  tested=$("$build/tools/PKUNZIP" -t "$1" 2>&1) || status=$?
  grep -F "Authentic files Verified!" <<<"$tested" >/dev/null && fail "$1 carries a mark: $tested"
  [[ $status == 3 || $status == 1 ]] || fail "PKUNZIP -t $1: status $status: $tested"
}

verified() {
  "$build/tools/PKUNZIP" -t "$1" 2>&1 | grep -F "Authentic files Verified!" >/dev/null || fail "$1 carries no mark"
}

# batch ARGS...: qel --batch without a terminal; sets out, err and status.
batch() {
  status=0
  setsid "$qel" --batch "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# Only the shipped test signatures: no archive counts as scanned.
make_area "$work/a"
batch "$work/a"
[[ $status == 2 ]] || fail "test signatures only: status $status: $out $err"
for name in CLEAN DAMAGED EICAR NESTED; do
  grep -Fx "$work/a/$name.ZIP: NOT SCANNED (only the EICAR test signatures are installed), not stamped" \
    <<<"$out" >/dev/null || fail "test signatures only, $name: $out"
done
[[ $(wc -l <<<"$err") == 1 && $err == *"install ClamAV's signatures (run freshclam, or copy main.cvd, daily.cvd and bytecode.cvd"* ]] ||
  fail "test signatures only: standard error: $err"
unchanged "$work/a" CLEAN.ZIP DAMAGED.ZIP EICAR.ZIP NESTED.ZIP
[[ ! -e $work/key/QELMARK.KEY ]] || fail "a run that stamps nothing made a key"
batch --json "$work/a/CLEAN.ZIP"
python3 -c '
import json, sys
o = json.loads(sys.argv[1])
assert o["status"] == 2 and o["stamp"] == "withheld" and o["scan"] == "not scanned", o
assert o["scan_error"] == "only the EICAR test signatures are installed", o
' "$out" || fail "test signatures only, JSON: $out"

# The test signatures allowed: the clean one stamped, the others withheld.
# The first stamp makes the key: said with its path and fingerprint, and
# that no board name is set.
batch --json --allow-test-signatures "$work/a"
[[ $status == 1 ]] || fail "allowed: status $status: $out $err"
fingerprint=$("$build/tools/PKZIP" '-!f' 2>/dev/null | sed -n 's/^Fingerprint: //p')
[[ -n $fingerprint ]] || fail "no key was made"
grep -F "qel: a new signing key was made for this board: $work/key/QELMARK.KEY, fingerprint $fingerprint; back it up" \
  <<<"$err" >/dev/null || fail "the new key was not said: $err"
grep -F "qel: no board name is set, so marks name no board: set QEL_BOARD_NAME" <<<"$err" >/dev/null ||
  fail "the missing board name was not said: $err"
python3 - "$work/out" "$work/a" "$fingerprint" <<'EOF' || fail "allowed, JSON: $out"
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
by_name = {o["path"].rsplit("/", 1)[1]: o for o in objects}
assert [o["path"].rsplit("/", 1)[1] for o in objects] == ["CLEAN.ZIP", "DAMAGED.ZIP", "EICAR.ZIP", "NESTED.ZIP"]
notices = objects[0]["notices"]
assert any(sys.argv[3] in notice for notice in notices) and any("no board name" in n for n in notices), notices
assert all("notices" not in o for o in objects[1:]), objects
assert by_name["CLEAN.ZIP"]["status"] == 0 and by_name["CLEAN.ZIP"]["stamp"] == "completed"
for name in ("EICAR.ZIP", "NESTED.ZIP"):
    o = by_name[name]
    assert o["status"] == 1 and o["scan"] == "infected" and o["stamp"] == "withheld" and o["processed"] is False, o
damaged = by_name["DAMAGED.ZIP"]
assert damaged["status"] == 2 and damaged["scan"] == "not scanned" and damaged["stamp"] == "withheld", damaged
assert damaged["scan_error"].startswith("PKUNZIP: "), damaged
EOF
verified "$work/a/CLEAN.ZIP"
unchanged "$work/a" DAMAGED.ZIP EICAR.ZIP NESTED.ZIP
for name in DAMAGED EICAR NESTED; do no_mark "$work/a/$name.ZIP"; done
# VIRUS.RPT goes to the program directory and names each archive; the
# damaged one is not scanned, and nothing says it is clean.
report="$home/VIRUS.RPT"
[[ ! -e $work/a/VIRUS.RPT ]] || fail "VIRUS.RPT in the upload directory"
for name in CLEAN DAMAGED EICAR NESTED; do
  grep -E "^Archive: C:.*\\\\A\\\\$name\\.ZIP$" "$report" >/dev/null || fail "VIRUS.RPT does not name $name: $(cat "$report")"
done
python3 - "$report" <<'EOF' || fail "VIRUS.RPT: $(cat "$report")"
import re, sys
blocks = re.split(r"^Archive: ", open(sys.argv[1], encoding="latin-1").read(), flags=re.M)[1:]
by_name = {block.split("\n", 1)[0].rsplit("\\", 1)[1]: block for block in blocks}
damaged = by_name["DAMAGED.ZIP"]
assert "NOT SCANNED: PKUNZIP: " in damaged and "Result: clean" not in damaged and "SCAN report" not in damaged, damaged
assert "Result: VIRUS FOUND" in by_name["EICAR.ZIP"] and "Result: VIRUS FOUND" in by_name["NESTED.ZIP"]
assert "Result: clean" in by_name["CLEAN.ZIP"]
EOF
grep -F "PKZIP -!f" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG lacks the key's making"

# --quarantine: the withheld archives moved, byte for byte, into a directory
# made private; the clean one stamped where it is.
make_area "$work/b"
batch --allow-test-signatures --quarantine "$work/quarantine" "$work/b"
[[ $status == 1 ]] || fail "quarantine: status $status: $out $err"
[[ $(stat -c %a "$work/quarantine") == 700 ]] || fail "quarantine mode $(stat -c %a "$work/quarantine")"
for name in DAMAGED EICAR NESTED; do
  [[ ! -e $work/b/$name.ZIP ]] || fail "$name.ZIP is still in the upload directory"
  cmp -s "$work/quarantine/$name.ZIP" "$work/b.before/$name.ZIP" || fail "$name.ZIP changed on its way"
  [[ $(stat -c %Y "$work/quarantine/$name.ZIP") == 763000000 ]] || fail "$name.ZIP has a new date"
  grep -F "$work/b/$name.ZIP: " <<<"$out" | grep -F ", not stamped, moved to $work/quarantine/$name.ZIP" >/dev/null ||
    fail "quarantine, $name: $out"
done
verified "$work/b/CLEAN.ZIP"
grep -F "EICAR.ZIP moved to quarantine: $work/quarantine/EICAR.ZIP" "$home/QEL.LOG" >/dev/null || fail "QEL.LOG lacks the move"

# A signature set of the test's own counts as real: a verdict without
# --allow-test-signatures.
mkdir -p "$work/own"
printf 'Board.Own.Test:0:*:%s\n' "$(printf 'QEL-OWN-SIGNATURE-TEST' | od -An -tx1 | tr -d ' \n')" >"$work/own/board.ndb"
mkdir -p "$work/c"
python3 - "$work/c" <<'EOF'
import sys, zipfile
for name, data in (("CLEAN.ZIP", b"nothing here\r\n"), ("OWN.ZIP", b"MZ QEL-OWN-SIGNATURE-TEST MZ")):
    with zipfile.ZipFile(sys.argv[1] + "/" + name, "w") as archive:
        archive.writestr("PROGRAM.EXE", data)
EOF
QEL_SCAN_DATABASE="$work/own" batch "$work/c"
[[ $status == 1 ]] || fail "own signatures: status $status: $out $err"
grep -Fx "$work/c/OWN.ZIP: INFECTED (Board.Own.Test.UNOFFICIAL), not stamped" <<<"$out" >/dev/null ||
  fail "own signatures: $out"
grep -Fx "$work/c/CLEAN.ZIP: stamped, ad added, comment set, clean" <<<"$out" >/dev/null || fail "own signatures: $out"
[[ $err != *"test signatures"* ]] || fail "own signatures taken for the test set: $err"

# QEL.LOG that cannot be written is said, once; names with C1 and
# bidirectional controls are shown as "?" in the line, escaped in JSON.
mkdir -p "$work/d"
odd=$'cool\u202etxt.exe\xc2\x9b.zip'
python3 - "$work/d/$odd" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    archive.writestr("README.TXT", b"hi")
EOF
mv "$home/QEL.LOG" "$work/QEL.LOG.kept"
mkdir "$home/QEL.LOG"
batch --no-scan "$work/d"
[[ $status == 0 ]] || fail "odd name: status $status: $out $err"
[[ $out == "$work/d/cool?txt.exe?.zip: stamped, ad added, comment set, scan off" ]] || fail "odd name: $out"
[[ $(grep -c "QEL.LOG cannot be written" <<<"$err") == 1 ]] || fail "unwritable QEL.LOG: $err"
batch --no-scan --json "$work/d"
grep -F 'cool\u202etxt.exe\u009b.zip' <<<"$out" >/dev/null || fail "odd name, JSON: $out"
python3 -c '
import json, sys
notices = json.loads(sys.argv[1])["notices"]
assert any(n.startswith("QEL.LOG cannot be written: ") and n.endswith("this run is not logged") for n in notices)
' "$out" || fail "unwritable QEL.LOG, JSON: $out"
echo "scan first ok"
