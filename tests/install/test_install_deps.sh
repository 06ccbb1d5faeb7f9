# scripts/install-deps as a user who is not root and has no sudo: it names the
# missing packages and the one command to run as root, and exits non-zero,
# never with a bare "command not found". Its sections: only those asked for
# are checked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A copy of the script beside a list of one installed and two missing packages.
mkdir -p "$work/scripts" "$work/bin"
cp "$here/../../scripts/install-deps" "$work/scripts/"
cat >"$work/scripts/packages.txt" <<'LIST'
# a list like QEL's
[runtime]
bash
qel-missing-runtime-package
[test]
qel-missing-test-package   # a comment
LIST
# A PATH with what the script needs and no sudo, whatever this machine has.
for program in bash env sed id dpkg-query cat dirname; do ln -s "$(command -v "$program")" "$work/bin/$program"; done
chmod -R a+rX "$work"

run() {
  local user=(env)
  [[ $(id -u) != 0 ]] || user=(runuser -u nobody --)
  status=0
  "${user[@]}" env -i PATH="$work/bin" bash "$work/scripts/install-deps" "$@" >"$work/out" 2>&1 || status=$?
  out=$(cat "$work/out")
}

run
[[ $status != 0 ]] || fail "exit status 0 with packages missing: $out"
grep -F "command not found" <<<"$out" >/dev/null && fail "a bare error: $out"
grep -F "apt-get install --no-install-recommends qel-missing-runtime-package qel-missing-test-package" <<<"$out" >/dev/null ||
  fail "no command to run as root: $out"
grep -F "as root" <<<"$out" >/dev/null || fail "does not say to run it as root: $out"

run runtime
grep -F "qel-missing-test-package" <<<"$out" >/dev/null && fail "runtime alone asked for a test package: $out"
grep -F "install --no-install-recommends qel-missing-runtime-package" <<<"$out" >/dev/null || fail "runtime: $out"
echo "PASS"
