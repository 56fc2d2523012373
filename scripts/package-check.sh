#!/bin/sh
# Checks both release packages: named with version and architecture, holding
# exactly the program, the command-line program, the driver library, the
# README and the licence, with
# Windows executables of the right architecture.
#   package-check.sh VERSION I686_PACKAGE_DIR X86_64_PACKAGE_DIR
set -eu
version="$1"
work=$(mktemp -d /tmp/kestrova-pkg.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

check() {  # dir arch machine
    zip="$1/Kestrova-$version-$2.zip"
    [ -f "$zip" ] || fail "missing $zip"
    names=$(unzip -Z1 "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort | tr '\n' ' ')
    [ "$names" = "Kestrova.exe LICENSE README.md W32N55.dll kestrova-cli.exe " ] || fail "$zip holds: $names"
    unzip -Z1 "$zip" | grep -qv "^Kestrova-$version-$2/" && fail "$zip: files outside Kestrova-$version-$2/"
    mkdir -p "$work/$2"
    unzip -q -o "$zip" -d "$work/$2"
    for f in Kestrova.exe kestrova-cli.exe W32N55.dll; do
        file "$work/$2/Kestrova-$version-$2/$f" | grep -q "$3" || fail "$f in $zip is not $3: $(file -b "$work/$2/Kestrova-$version-$2/$f")"
    done
    cmp -s "$work/$2/Kestrova-$version-$2/README.md" README.md || fail "$zip: README differs"
    echo "package check: $zip ok"
}

cd "$(dirname "$0")/.."
check "$2" win32 "PE32 executable"
check "$3" win64 "PE32+ executable"
