#!/bin/sh
# Checks both release packages: named with version and architecture, holding
# exactly the program, the command-line program, the driver library, the
# README and the licence, with Windows executables of the right architecture,
# stripped; and the debug package beside each: one .debug file per executable
# and DLL, holding its debug information and named by the binary's debug link
# with a matching checksum.
#   package-check.sh VERSION I686_PACKAGE_DIR X86_64_PACKAGE_DIR
set -eu
version="$1"
work=$(mktemp -d /tmp/kestrova-pkg.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

check() {  # dir arch machine triple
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
    check_debug "$1" "$2" "$4"
    echo "package check: $zip ok"
}

# The .gnu_debuglink section: the debug file's name, zero padding to a
# multiple of four, and the CRC-32 of the debug file, little-endian.
debug_link_matches() {  # linksection debugfile
    perl -MCompress::Zlib -e '
        local $/;
        open(my $l, "<:raw", $ARGV[0]) or exit 1; my $link = <$l>;
        open(my $d, "<:raw", $ARGV[1]) or exit 1; my $debug = <$d>;
        my ($name) = unpack("Z*", $link);
        my $crc = unpack("V", substr($link, (length($name) + 4) & ~3, 4));
        my ($base) = $ARGV[1] =~ m{([^/]*)$};
        exit($name eq $base && $crc == crc32($debug) ? 0 : 1);' "$1" "$2"
}

section_size() {  # objdump file section
    "$1" -h "$2" | awk -v s="$3" '$2 == s { print $3 }'
}

check_debug() {  # dir arch triple
    debug_zip="$1/Kestrova-$version-$2-debug.zip"
    [ -f "$debug_zip" ] || fail "missing $debug_zip"
    unzip -Z1 "$debug_zip" | grep -v '/$' | grep -qv "^Kestrova-$version-$2/" && fail "$debug_zip: files outside Kestrova-$version-$2/"
    mkdir -p "$work/$2-debug"
    unzip -q -o "$debug_zip" -d "$work/$2-debug"
    release="$work/$2/Kestrova-$version-$2"
    debug="$work/$2-debug/Kestrova-$version-$2"
    binaries=$(cd "$release" && ls | grep -i -e '\.exe$' -e '\.dll$' | sort | tr '\n' ' ')
    expected=$(for f in $binaries; do echo "$f.debug"; done | sort | tr '\n' ' ')
    names=$(unzip -Z1 "$debug_zip" | grep -v '/$' | sed 's|^[^/]*/||' | sort | tr '\n' ' ')
    [ "$names" = "$expected" ] || fail "$debug_zip holds: $names (expected $expected)"
    for f in $binaries; do
        "$3-objdump" -h "$release/$f" | grep -q ' \.debug_' && fail "$f in $zip is not stripped"
        "$3-objdump" -h "$debug/$f.debug" | grep -q ' \.debug_info ' || fail "$f.debug holds no debug information"
        "$3-objcopy" --dump-section .gnu_debuglink="$work/link" "$release/$f" "$work/scratch" 2>/dev/null ||
            fail "$f in $zip has no debug link"
        debug_link_matches "$work/link" "$debug/$f.debug" || fail "$f's debug link does not name $f.debug with its checksum"
        [ "$(section_size "$3-objdump" "$release/$f" .text)" = "$(section_size "$3-objdump" "$debug/$f.debug" .text)" ] ||
            fail "$f.debug was not made from $f (.text sizes differ)"
    done
    echo "package check: $debug_zip ok ($(du -k "$release/Kestrova.exe" | cut -f1) KiB Kestrova.exe stripped)"
}

cd "$(dirname "$0")/.."
check "$2" win32 "PE32 executable" i686-w64-mingw32
check "$3" win64 "PE32+ executable" x86_64-w64-mingw32
