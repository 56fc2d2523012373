#!/bin/sh
# The README's commands on a tree where nothing is built yet, as a newcomer
# runs them: a copy of the sources (what git tracks, and new files it does
# not ignore), then the headless demo check there, then the program's build
# on both architectures by its own target alone. Each must leave the driver
# library W32N55.dll beside Kestrova.exe, or the program cannot start.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
tree=$(mktemp -d /tmp/kestrova-fresh.XXXXXX)
trap 'rm -rf "$tree"' EXIT

if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -co --exclude-standard -z |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$tree"
else
    (cd "$src" && tar --exclude=./build -cf - .) | tar -xf - -C "$tree"
fi
[ ! -e "$tree/build" ] || { echo "fresh-tree: the copy holds a build folder" >&2; exit 1; }
echo "fresh-tree: sources copied to $tree"

sh "$tree/scripts/demo-check.sh"

fail() { echo "fresh-tree: $*" >&2; exit 1; }
[ -f "$tree/build/x86_64/bin/W32N55.dll" ] || fail "the demo's build left no W32N55.dll beside Kestrova.exe"

cd "$tree"
cmake --preset i686 >/dev/null
cmake --build --preset i686 -j "$(nproc 2>/dev/null || echo 2)" --target Kestrova >/dev/null
[ -f build/i686/bin/Kestrova.exe ] || fail "no i686 Kestrova.exe"
[ -f build/i686/bin/W32N55.dll ] || fail "building the i686 Kestrova left no W32N55.dll beside it"
echo "fresh-tree: passed"
