#!/bin/sh
# Builds one architecture's MSI from the folder of the zip's files:
# wixl on cmake/msi/Kestrova.wxs, then finish-msi.sh. The build runs it, and
# so do the upgrade tests, for a second build of another version.
#   build-msi.sh FILES_DIR ARCH(win32|win64) VERSION OUTPUT.msi ICON
set -eu
files="$1"; arch="$2"; version="$3"; out="$4"; icon="$5"
here=$(cd "$(dirname "$0")" && pwd)
case "$arch" in
    win32) wixl_arch=x86 ;;
    win64) wixl_arch=x64 ;;
    *) echo "build-msi: unknown architecture $arch" >&2; exit 1 ;;
esac
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
stage=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-msi.XXXXXX")
trap 'rm -rf "$stage"' EXIT
# wixl takes its sources relative to the folder it runs in.
cp -R "$files"/. "$stage"/
cp "$icon" "$stage/Kestrova.ico"
rm -f "$out"
(cd "$stage" && wixl -a "$wixl_arch" -D Version="$version" -D Arch="$arch" -o "$out" "$here/Kestrova.wxs")
sh "$here/finish-msi.sh" "$out"
