# cpack -G DEB in the build tree: the package holds what cmake --install puts
# in place, under /usr, and nothing of the tests or the build; it names its
# libraries and ClamAV as dependencies; the qel it holds runs.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(tail -20 "$work/cpack.log")"
packages=("$work"/out/qel_*.deb)
[[ ${#packages[@]} == 1 && -f ${packages[0]} ]] || fail "no qel_*.deb: $(ls "$work/out")"
deb=${packages[0]}

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
for file in /usr/bin/qel /usr/lib/qel/PKZIP /usr/lib/qel/PKUNZIP /usr/lib/qel/SCAN \
  /usr/share/qel/signatures/qel-test.ndb /usr/share/qel/signatures/qel-test.hdb /usr/share/qel/signatures/qel-test.hsb \
  /usr/share/man/man1/qel.1 /usr/share/man/man1/PKZIP.1 /usr/share/man/man1/PKUNZIP.1 /usr/share/man/man1/SCAN.1 \
  /usr/share/doc/qel/README.md /usr/share/doc/qel/verify.html /usr/share/doc/qel/MARK.md; do
  grep -Fx "$file" "$work/files" >/dev/null || fail "$file not in the package: $(cat "$work/files")"
done
# Nothing else: no test program, probe, benchmark, library or build file.
if grep -vE '^/usr/(bin/qel|lib/qel/(PKZIP|PKUNZIP|SCAN)|share/qel/signatures/qel-test\.[a-z]+|share/man/man1/(qel|PKZIP|PKUNZIP|SCAN)\.1|share/doc/qel/(README\.md|LICENSE|verify\.html|MARK\.md))$' \
  "$work/files" >"$work/extra"; then
  fail "the package holds more: $(cat "$work/extra")"
fi

control=$(dpkg-deb -f "$deb")
depends=$(grep '^Depends:' <<<"$control") || fail "no Depends: $control"
# OpenSSL is not among them: its SHA-256 is linked in, and the libcrypto
# libzip uses comes with libzip's own package.
for needed in libzip libsodium libncursesw clamav; do
  grep -F "$needed" <<<"$depends" >/dev/null || fail "Depends lacks $needed: $depends"
done
grep -E '^Recommends:.*clamav-daemon' <<<"$control" >/dev/null || fail "clamav-daemon not recommended: $control"

dpkg-deb -x "$deb" "$work/root"
version=$("$work/root/usr/bin/qel" --version) || fail "the packaged qel --version: $version"
grep -F "Tools (PKZIP, PKUNZIP, SCAN): $work/root/usr/lib/qel" <<<"$version" >/dev/null || fail "qel --version: $version"
"$work/root/usr/lib/qel/PKZIP" --version >/dev/null || fail "the packaged PKZIP --version"
echo "PASS"
