#!/usr/bin/env bash
# PKZIP, PKUNZIP and SCAN stand on the host and DOS floors alone: neither
# their link lines nor the libraries they load name ncursesw (or its tinfo)
# or QEL's screen and terminal library. Nor does any of them need OpenSSL's
# shared libcrypto (its relocations would cost every start of PKZIP; the
# mark's SHA-256 is linked in from the static one), and none offers the
# static one's names to the libraries it loads: the shared libcrypto that
# libzip brings would call into our copy instead of its own. Given the build
# directory.
set -euo pipefail
build=${1:?usage: test_tool_links.sh BUILD_DIR}
status=0
for pair in pkzip:PKZIP pkunzip:PKUNZIP scan:SCAN; do
  folder=${pair%%:*} program=${pair##*:}
  binary="$build/tools/$program"
  [[ -x "$binary" ]] || { echo "FAIL: $binary not built"; exit 1; }
  if needed=$(readelf -d "$binary" | grep -E 'NEEDED.*(ncurses|tinfo|libcrypto)'); then
    echo "FAIL: $program loads: $needed"; status=1
  fi
  if exported=$(readelf --dyn-syms -W "$binary" | awk '$5 != "LOCAL" && $7 != "UND" {print $8}' |
                 grep -E '^(SHA(1|224|256|384|512)_|CRYPTO_|OPENSSL_|ossl_)'); then
    echo "FAIL: $program exports libcrypto's names: $(tr '\n' ' ' <<<"$exported")"; status=1
  fi
  link="$build/tool-builds/$folder/CMakeFiles/$program.dir/link.txt"
  if [[ -f "$link" ]] && grep -qE 'ncurses|tinfo|libqel_toolkit' "$link"; then
    echo "FAIL: $program links: $(grep -oE '[^ ]*(ncurses|tinfo|libqel_toolkit)[^ ]*' "$link" | tr '\n' ' ')"; status=1
  fi
done
[[ $status == 0 ]] && echo "tool links: ok"
exit $status
