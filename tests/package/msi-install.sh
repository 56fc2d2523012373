#!/bin/sh
# Installs and uninstalls the MSI packages under Wine (msiexec /qn), in a
# prefix of its own, and checks what an admin sees: the files in Program
# Files, the Start-menu shortcut, the Apps & Features entry, the installed
# kestrova-cli running, PATH untouched unless CLIONPATH=1; major upgrades
# (a rebuild of the same version, a later version) replacing the installed
# one, an earlier version refused; and after uninstalling, nothing left.
#   msi-install.sh VERSION I686_PACKAGE_DIR X86_64_PACKAGE_DIR
set -eu
# Nothing here touches a network: keep it that way.
if [ -z "${KESTROVA_ISOLATED:-}" ]; then
    KESTROVA_ISOLATED=1 exec unshare --net -- sh "$0" "$@"
fi
version="$1"; i686_dir="$2"; x86_64_dir="$3"
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/kestrova-msi-install.XXXXXX)
# A prefix of its own, made fresh: what a clean machine has.
WINEPREFIX="$work/prefix"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
wine=/usr/lib/wine/wine64
cleanup() { /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "msi install: $*" >&2; exit 1; }

start=$(date +%s)
"$wine" wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w
echo "msi install: prefix ready in $(( $(date +%s) - start )) s"

msiexec() {  # args...: msiexec's exit code, its log kept for a failure
    rc=0
    "$wine" msiexec "$@" /qn /l*v 'Z:'"$(echo "$work/msiexec.log" | tr / '\\')" >/dev/null 2>&1 || rc=$?
    /usr/lib/wine/wineserver -w
    return $rc
}
must() {  # what args...
    what="$1"; shift
    msiexec "$@" || { tail -n 40 "$work/msiexec.log" >&2 2>/dev/null; fail "$what: msiexec $* failed"; }
}

# Apps & Features: the Uninstall entries with this display name, as
# "product-code version publisher" lines.
entries() {  # displayname
    # (a 32-bit package's entry is in the 32-bit view of the registry)
    { "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null
      "$wine" reg query 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null
    } | tr -d '\r' |
        awk -v name="$1" '
            /^HKEY_/ { if (n == name) print key, v, p; key = $0; sub(/.*\\/, "", key); n = v = p = "" }
            $1 == "DisplayName" { n = $0; sub(/^ *DisplayName +REG_SZ +/, "", n) }
            $1 == "DisplayVersion" { v = $3 }
            $1 == "Publisher" { p = $0; sub(/^ *Publisher +REG_SZ +/, "", p) }
            END { if (n == name) print key, v, p }'
}
system_path() {
    "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH 2>/dev/null |
        tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
shortcuts() { find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/*' -name "$1.lnk" 2>/dev/null; }

expect_installed() {  # arch folder displayname version
    want="$4"
    dir="$WINEPREFIX/drive_c/$2/Kestrova"
    for f in Kestrova.exe kestrova-cli.exe W32N55.dll README.md LICENSE; do
        cmp -s "$dir/$f" "$work/$1/Kestrova-$version-$1/$f" || fail "$1: $2/Kestrova/$f missing or not the zip's"
    done
    [ -n "$(shortcuts "$3")" ] || fail "$1: no Start-menu shortcut '$3.lnk'"
    got=$(entries "$3")
    [ "$(echo "$got" | grep -c .)" = 1 ] || fail "$1: Apps & Features lists '$3' $(echo "$got" | grep -c .) times: $got"
    set -- $got
    [ "$2" = "$want" ] || fail "Apps & Features shows version $2, not $want"
    shift 2
    [ "$*" = "The Kestrova developers" ] || fail "Apps & Features shows publisher '$*'"
}
expect_removed() {  # arch folder displayname
    [ ! -e "$WINEPREFIX/drive_c/$2/Kestrova" ] || fail "$1: $2/Kestrova is left after uninstalling: $(ls "$WINEPREFIX/drive_c/$2/Kestrova")"
    [ -z "$(shortcuts "$3")" ] || fail "$1: the shortcut is left after uninstalling"
    [ -z "$(entries "$3")" ] || fail "$1: Apps & Features still lists '$3'"
    system_path | grep -qi kestrova && fail "$1: PATH still names Kestrova: $(system_path)"
    return 0
}
winpath() { echo "Z:$1" | tr / '\\'; }

check() {  # arch dir folder displayname
    arch="$1"; folder="$3"; name="$4"
    msi="$2/Kestrova-$version-$arch.msi"
    [ -f "$msi" ] || fail "missing $msi"
    mkdir -p "$work/$arch"
    unzip -q "$2/Kestrova-$version-$arch.zip" -d "$work/$arch"
    cp "$msi" "$work/$arch/this.msi"

    # The default install: files, shortcut, entry; kestrova-cli not on PATH.
    must "$arch install" /i "$(winpath "$work/$arch/this.msi")"
    expect_installed "$arch" "$folder" "$name" "$version"
    system_path | grep -qi kestrova && fail "$arch: the default install put Kestrova on PATH: $(system_path)"
    if [ "$arch" = win64 ]; then
        out=$("$wine" "C:\\Program Files\\Kestrova\\kestrova-cli.exe" --version 2>&1 | tr -d '\r') ||
            fail "the installed kestrova-cli.exe does not run: $out"
        echo "$out" | grep -qF "$version" || fail "the installed kestrova-cli.exe says: $out"
    fi
    code1=$(entries "$name" | cut -d' ' -f1)

    # Upgrades: a rebuild of the same version (a new product code), then a
    # later version, each replaces what is installed; the first package
    # after that is refused as a downgrade and changes nothing.
    major=${version%%.*}; rest=${version#*.}; minor=${rest%%.*}; rest=${rest#*.}; patch=${rest%%.*}
    later="$major.$minor.$((patch + 1)).0"
    sh "$source_dir/cmake/msi/build-msi.sh" "$work/$arch/Kestrova-$version-$arch" "$arch" "$version" \
        "$work/$arch/rebuild.msi" "$source_dir/app/res/Kestrova.ico" >/dev/null
    sh "$source_dir/cmake/msi/build-msi.sh" "$work/$arch/Kestrova-$version-$arch" "$arch" "$later" \
        "$work/$arch/later.msi" "$source_dir/app/res/Kestrova.ico" >/dev/null
    must "$arch rebuild over the first" /i "$(winpath "$work/$arch/rebuild.msi")"
    expect_installed "$arch" "$folder" "$name" "$version"
    [ "$(entries "$name" | cut -d' ' -f1)" != "$code1" ] || fail "$arch: the rebuild did not replace the first package"
    must "$arch later version" /i "$(winpath "$work/$arch/later.msi")"
    expect_installed "$arch" "$folder" "$name" "$later"
    if msiexec /i "$(winpath "$work/$arch/this.msi")"; then
        fail "$arch: the earlier version installed over the later one"
    fi
    expect_installed "$arch" "$folder" "$name" "$later"
    must "$arch uninstall" /x "$(winpath "$work/$arch/later.msi")"
    expect_removed "$arch" "$folder" "$name"

    # Asked for: the install folder on the machine's PATH, and off it again.
    must "$arch install with CLIONPATH=1" /i "$(winpath "$work/$arch/this.msi")" CLIONPATH=1
    expect_installed "$arch" "$folder" "$name" "$version"
    system_path | tr ';' '\n' | grep -qxF "C:\\$(echo "$folder" | tr / '\\')\\Kestrova\\" ||
        fail "$arch: CLIONPATH=1 did not put the install folder on PATH: $(system_path)"
    must "$arch uninstall" /x "$(winpath "$work/$arch/this.msi")"
    expect_removed "$arch" "$folder" "$name"
    echo "msi install: $arch ok (install, upgrades, downgrade refused, PATH on request, uninstall)"
}

check win64 "$x86_64_dir" "Program Files" "Kestrova (64-bit)"
check win32 "$i686_dir" "Program Files (x86)" "Kestrova"
