#!/usr/bin/env bash
# The floor check: passes on a tree whose includes point down, fails and
# names both files on an include that points up or into an unknown folder;
# the same for the tools' tree, which is also refused a floor of src/ above
# toolkit/dos and a neighbour's header named without its path; a folder
# without its README fails too.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers"
tree=$(mktemp -d)
house=$(mktemp -d)
trap 'rm -rf "$tree" "$house"' EXIT
# readmes DIR: every folder under DIR gets its README.
readmes() { find "$1" -type d -exec touch {}/README.md \; ; }

mkdir -p "$tree/toolkit/screen" "$tree/state" "$tree/screens"
printf '#include <string>\n' >"$tree/toolkit/screen/Console.h"
printf '#include "toolkit/screen/Console.h"\n' >"$tree/state/App.h"
printf '#include "state/App.h"\n#include "MainScreen.h"\n' >"$tree/screens/MainScreen.cpp"
readmes "$tree"
"$check" "$tree" || { echo "FAIL: a downward tree was refused"; exit 1; }

rm "$tree/state/README.md"
if out=$("$check" "$tree" 2>&1); then echo "FAIL: a folder without its README passed"; exit 1; fi
grep -q 'state/: no README.md' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }
readmes "$tree"

printf '#include "screens/MainScreen.h"\n' >>"$tree/state/App.h"
if out=$("$check" "$tree" 2>&1); then echo "FAIL: an upward include passed"; exit 1; fi
grep -q 'state/App.h includes screens/MainScreen.h' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }

sed -i '$d' "$tree/state/App.h"
mkdir -p "$tree/misc" && printf '\n' >"$tree/misc/Stray.h" && readmes "$tree"
if out=$("$check" "$tree" 2>&1); then echo "FAIL: an unknown folder passed"; exit 1; fi
grep -q 'misc/Stray.h' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }

tools="$house/tools"  # the folder's name picks the tools' floors
mkdir -p "$tools/zip/format" "$tools/zip/archive" "$tools/pkzip"
printf '#include "toolkit/dos/Drives.h"\n' >"$tools/zip/format/ZipBytes.h"
printf '#include "zip/format/ZipBytes.h"\n' >"$tools/zip/archive/Archive.h"
printf '#include "zip/archive/Archive.h"\n' >"$tools/pkzip/main.cpp"
readmes "$house"
"$check" "$tools" || { echo "FAIL: a downward tools tree was refused"; exit 1; }

printf '#include "zip/archive/Archive.h"\n' >>"$tools/zip/format/ZipBytes.h"
if out=$("$check" "$tools" 2>&1); then echo "FAIL: an upward include under tools/ passed"; exit 1; fi
grep -q 'zip/format/ZipBytes.h includes zip/archive/Archive.h' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }
sed -i '$d' "$tools/zip/format/ZipBytes.h"

printf '#include "toolkit/terminal/TerminalDevice.h"\n' >>"$tools/pkzip/main.cpp"
if out=$("$check" "$tools" 2>&1); then echo "FAIL: a tool reaching the terminal passed"; exit 1; fi
grep -q 'pkzip/main.cpp includes toolkit/terminal/TerminalDevice.h' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }
sed -i '$d' "$tools/pkzip/main.cpp"

printf '#include "Archive.h"\n' >"$tools/zip/archive/Archive.cpp"
if out=$("$check" "$tools" 2>&1); then echo "FAIL: a bare include of a neighbour passed"; exit 1; fi
grep -q 'zip/archive/Archive.cpp includes Archive.h' <<<"$out" || { echo "FAIL: not named: $out"; exit 1; }
echo "check-layers: ok"
