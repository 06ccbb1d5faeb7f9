# cmake --install into a scratch prefix, and the installed QEL on its own:
# the layout; qel --version naming the installed tools; qel --batch stamping
# and scanning an upload with the installed PKZIP, PKUNZIP and SCAN (under
# strace, which shows that nothing of the build tree is ever touched); the
# installed qel started in tmux through a symbolic link in another directory,
# reaching its main screen; each man page rendered by man -l, holding every
# option its program's --help lists.
source "$(dirname "$0")/../terminal/tmux_lib.sh"
build=$(cd "$1" && pwd)
prefix="$work/prefix"
cd "$work"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
for file in bin/qel lib/qel/PKZIP lib/qel/PKUNZIP lib/qel/SCAN share/qel/signatures/qel-test.ndb \
  share/man/man1/qel.1 share/man/man1/PKZIP.1 share/man/man1/PKUNZIP.1 share/man/man1/SCAN.1 \
  share/doc/qel/README.md share/doc/qel/verify.html share/doc/qel/MARK.md; do
  [[ -f $prefix/$file ]] || fail "not installed: $file (installed: $(cd "$prefix" && find . -type f))"
done

# --version of each: QEL's version, and what each one uses.
version=$("$prefix/bin/qel" --version) || fail "qel --version"
grep -E "^qel \(QEL\) [0-9]+\.[0-9]+" <<<"$version" >/dev/null || fail "qel --version: $version"
grep -F "libzip " <<<"$version" >/dev/null || fail "qel --version names no libzip: $version"
grep -F "Tools (PKZIP, PKUNZIP, SCAN): $prefix/lib/qel" <<<"$version" >/dev/null || fail "qel --version: $version"
for tool in PKZIP PKUNZIP; do
  shown=$("$prefix/lib/qel/$tool" --version) || fail "$tool --version"
  for library in "libzip " "OpenSSL " "libsodium "; do
    grep -F "$library" <<<"$shown" >/dev/null || fail "$tool --version names no $library: $shown"
  done
done
# With no system daemon and no system databases, SCAN finds its installed test set.
shown=$(env -u QEL_SCAN_DATABASE -u QEL_SCAN_CLAMD_SOCKET "$prefix/lib/qel/SCAN" --version) || fail "SCAN --version"
grep -F "ClamAV engine: " <<<"$shown" >/dev/null || fail "SCAN --version: $shown"
if ! grep -F "system's ClamAV daemon" <<<"$shown" >/dev/null && ! compgen -G "/var/lib/clamav/*.c[vl]d" >/dev/null; then
  grep -F "ONLY QEL's EICAR test set" <<<"$shown" >/dev/null || fail "SCAN --version: $shown"
fi

# The program directory and an upload, one archive with the EICAR test file.
home="$work/home"
mkdir -p "$home" "$work/uploads" "$work/tmp" "$work/scan"
# Comment on, scan on (every file, no report), ad on, sound, date and delay off.
printf '"3.0","Yes","COMMENT.TXT","Yes","Yes","Yes","Yes","No","Yes","BBSAD.TXT","No","No"\r\n' >"$home/QEL.CFG"
printf 'Night Owl BBS\r\n' >"$home/COMMENT.TXT"
printf 'Call Night Owl BBS!\r\n' >"$home/BBSAD.TXT"
python3 - "$work/uploads" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/GAME.ZIP", "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("README.TXT", b"A small upload.\r\n")
with zipfile.ZipFile(sys.argv[1] + "/EICAR.ZIP", "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("EICAR.COM", ("X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + "EICAR-STANDARD-"
                                   "ANTIVIRUS-TEST-FILE!$H+H*").encode("ascii"))
PY
run_env=(env QEL_HOME="$home" QEL_BOARD_NAME="Night Owl BBS" TMPDIR="$work/tmp" QEL_SCAN_ENGINE=clamscan
  QEL_SCAN_DATABASE="$prefix/share/qel/signatures" QEL_SCAN_RUNTIME_DIR="$work/scan" PATH=/usr/bin:/bin)

# qel --batch with the installed tools; strace -f records every file any of
# them opens or runs.
trace=()
if strace -f -qq -o /dev/null true 2>/dev/null; then
  # LeakSanitizer (in the test build) cannot work under ptrace.
  trace=(strace -f -qq -e trace=%file,execve -o "$work/trace" env ASAN_OPTIONS=detect_leaks=0)
else
  echo "note: strace cannot trace here; the batch run is not checked for build-tree paths"
fi
status=0
"${trace[@]}" "${run_env[@]}" "$prefix/bin/qel" --batch --allow-test-signatures "$work/uploads" </dev/null >"$work/out" 2>"$work/err" || status=$?
[[ $status == 1 ]] || fail "qel --batch: status $status, expected 1 (infected): $(cat "$work/out" "$work/err")"
grep -F "GAME.ZIP: stamped, ad added, comment set, clean" "$work/out" >/dev/null || fail "batch: $(cat "$work/out" "$work/err")"
grep -F "EICAR.ZIP: INFECTED" "$work/out" >/dev/null || fail "batch: $(cat "$work/out" "$work/err")"
tested=$("$prefix/lib/qel/PKUNZIP" -t "$work/uploads/GAME.ZIP") || fail "PKUNZIP -t: $tested"
grep -F "Authentic files Verified!  Board: Night Owl BBS" <<<"$tested" >/dev/null || fail "PKUNZIP -t: $tested"
if ((${#trace[@]} > 0)); then
  grep -F "$prefix/lib/qel/SCAN" "$work/trace" >/dev/null || fail "the trace shows no installed SCAN"
  if grep -F "$build" "$work/trace" >"$work/touched"; then
    fail "the installed programs touched the build tree: $(head -5 "$work/touched")"
  fi
fi

# Through a symbolic link in another directory, on a terminal: the main screen.
mkdir -p "$work/bin"
ln -s "$prefix/bin/qel" "$work/bin/qel"
start_pane tmux-256color "$(printf '%q ' "${run_env[@]}" "$work/bin/qel" "$work/uploads")"
wait_for "Awaiting Command"
row_text 8 | grep -F "║ Total files found = 2" >/dev/null || fail "row 8: $(row_text 8)"
keys 8
wait_for "Files NOT processed!"
keys x
wait_for "EXITED=0"

# Each man page renders, and holds every option --help lists: the words
# beginning with - or / at the head of --help's indented lines.
for page in qel PKZIP PKUNZIP SCAN; do
  program="$prefix/bin/qel"
  [[ $page == qel ]] || program="$prefix/lib/qel/$page"
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" >"$work/$page.txt" 2>"$work/$page.err" || fail "man -l $page.1: $(cat "$work/$page.err")"
  [[ ! -s $work/$page.err ]] || fail "man -l $page.1 warns: $(cat "$work/$page.err")"
  grep -E "^NAME" "$work/$page.txt" >/dev/null || fail "$page.1 renders no NAME: $(head "$work/$page.txt")"
  options=$("$program" --help | grep -oE '^ +[-/][^ ,]+(, [-/][^ ,]+)*' | tr ',' '\n' | tr -d ' ' | sort -u)
  [[ -n $options ]] || fail "$page --help lists no options"
  while read -r option; do
    grep -F -- "$option" "$work/$page.txt" >/dev/null || fail "$page.1 lacks $option, which --help lists"
  done <<<"$options"
done
echo "PASS"
