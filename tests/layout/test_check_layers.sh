#!/usr/bin/env bash
# The floor check: passes on a tree whose includes point down, fails and
# names both files on an include that points up or into an unknown folder.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/toolkit/screen" "$tree/state" "$tree/screens"
printf '#include <string>\n' >"$tree/toolkit/screen/Console.h"
printf '#include "toolkit/screen/Console.h"\n' >"$tree/state/App.h"
printf '#include "state/App.h"\n#include "MainScreen.h"\n' >"$tree/screens/MainScreen.cpp"
"$check" "$tree" || { echo "FAIL: a downward tree was refused"; exit 1; }

printf '#include "screens/MainScreen.h"\n' >>"$tree/state/App.h"
if out=$("$check" "$tree" 2>&1); then echo "FAIL: an upward include passed"; exit 1; fi
grep -q 'state/App.h includes screens/MainScreen.h' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }

sed -i '$d' "$tree/state/App.h"
mkdir -p "$tree/misc" && printf '\n' >"$tree/misc/Stray.h"
if out=$("$check" "$tree" 2>&1); then echo "FAIL: an unknown folder passed"; exit 1; fi
grep -q 'misc/Stray.h' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }
echo "check-layers: ok"
