#!/bin/sh
# Reads both MSI packages' tables (msiinfo, msidump) and checks what an admin
# relies on: per-machine into Program Files of the right architecture, the
# zip's files byte for byte, the Start-menu shortcut, the Apps & Features
# entry's name, version and publisher, the fixed upgrade code with major
# upgrades (same-version rebuilds included, downgrades refused), and
# kestrova-cli's folder on PATH only when asked for.
#   msi-check.sh VERSION I686_PACKAGE_DIR X86_64_PACKAGE_DIR
set -eu
version="$1"
work=$(mktemp -d /tmp/kestrova-msi-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "msi check: $*" >&2; exit 1; }
for tool in msiinfo msidump msiextract; do
    command -v $tool >/dev/null || fail "$tool missing: run scripts/setup.sh (package msitools)"
done

# The rows of a table, tab-separated, without the three header lines.
rows() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }
has_row() {  # msi table row-text
    rows "$1" "$2" | grep -qxF -- "$3" || fail "$1: table $2 lacks the row [$3]; it holds:
$(rows "$1" "$2")"
}
property() { rows "$1" Property | awk -F '\t' -v p="$2" '$1 == p { print $2 }'; }
expect_property() {  # msi name value
    [ "$(property "$1" "$2")" = "$3" ] || fail "$1: property $2 is '$(property "$1" "$2")', not '$3'"
}

absolute() { (cd "$1" && pwd); }

check() {  # dir arch template programfiles upgradecode productname componentbits
    [ -d "$1" ] || fail "missing $1"
    msi="$(absolute "$1")/Kestrova-$version-$2.msi"
    zip="$(absolute "$1")/Kestrova-$version-$2.zip"
    [ -f "$msi" ] || fail "missing $msi"
    msiinfo suminfo "$msi" | grep -qx "Template: $3" || fail "$msi is not for $3: $(msiinfo suminfo "$msi" | grep Template)"

    # Identity: the fixed upgrade code of this architecture (never to change:
    # installed copies are found by it), a version Apps & Features shows,
    # the publisher, per machine.
    expect_property "$msi" UpgradeCode "{$5}"
    expect_property "$msi" ProductVersion "$version"
    expect_property "$msi" ProductName "$6"
    expect_property "$msi" Manufacturer "The Kestrova developers"
    expect_property "$msi" ALLUSERS 1
    expect_property "$msi" ARPPRODUCTICON Kestrova.ico
    property "$msi" ProductCode | grep -qE '^\{[0-9A-F-]{36}\}$' || fail "$msi: no product code"

    # Where it goes.
    has_row "$msi" Directory "INSTALLDIR	$4	Kestrova"
    has_row "$msi" Directory "$4	TARGETDIR	."
    has_row "$msi" Directory "ProgramMenuFolder	TARGETDIR	."

    # The zip's files, each its own component (the documents share one),
    # all 64-bit components in the 64-bit package.
    files=$(rows "$msi" File | cut -f3 | LC_ALL=C sort | tr '\n' ' ')
    [ "$files" = "Kestrova.exe LICENSE README.md W32N55.dll kestrova-cli.exe " ] || fail "$msi holds: $files"
    rows "$msi" Component | while IFS='	' read -r name guid dir bits condition keypath; do
        [ "$dir" = INSTALLDIR ] || fail "$msi: component $name goes to $dir"
        [ "$bits" = "$7" ] || fail "$msi: component $name has attributes $bits, not $7"
        echo "$guid" >>"$work/guids"
    done
    mkdir -p "$work/$2/msi" "$work/$2/zip"
    msiextract -C "$work/$2/msi" "$msi" >/dev/null
    unzip -q "$zip" -d "$work/$2/zip"
    installed=$(find "$work/$2/msi" -name Kestrova.exe -printf '%h\n')
    [ -n "$installed" ] || fail "$msi: msiextract found no Kestrova.exe"
    # (msiextract names the folder it knows, Program Files, and not the
    # 64-bit one; the Directory rows above say which.)
    [ "$(basename "$installed")" = Kestrova ] || fail "$msi installs into $installed, not a folder Kestrova"
    for f in Kestrova.exe kestrova-cli.exe W32N55.dll README.md LICENSE; do
        cmp -s "$installed/$f" "$work/$2/zip/Kestrova-$version-$2/$f" || fail "$msi: $f differs from the zip's"
    done

    # The Start-menu shortcut: advertised (its target is the feature), to
    # Kestrova.exe, starting in the install folder, with the program's icon.
    has_row "$msi" Shortcut "StartMenuKestrova	ProgramMenuFolder	$6	KestrovaExe	Kestrova		Find network cameras and change their settings		Kestrova.ico	0		INSTALLDIR				"
    has_row "$msi" FeatureComponents "Kestrova	KestrovaExe"
    has_row "$msi" Icon "Kestrova.ico	Icon.Kestrova.ico"

    # Major upgrades: every earlier build of the same upgrade code, and one
    # of the same version (Windows Installer compares three numbers only),
    # is removed before the files go in; a later one refuses the install.
    has_row "$msi" Upgrade "{$5}		$version		513		WIX_UPGRADE_DETECTED"
    has_row "$msi" Upgrade "{$5}	$version			2		WIX_DOWNGRADE_DETECTED"
    has_row "$msi" LaunchCondition "NOT WIX_DOWNGRADE_DETECTED	A newer version of $6 is already installed."
    sequence() { rows "$msi" InstallExecuteSequence | awk -F '\t' -v a="$1" '$1 == a { print $3 }'; }
    for action in FindRelatedProducts InstallValidate RemoveExistingProducts InstallInitialize \
                  RemoveEnvironmentStrings WriteEnvironmentStrings InstallFiles CreateShortcuts RegisterProduct; do
        [ -n "$(sequence $action)" ] || fail "$msi: $action is not in InstallExecuteSequence"
    done
    [ "$(sequence FindRelatedProducts)" -lt "$(sequence LaunchConditions)" ] || fail "$msi: the downgrade is found after the launch conditions"
    [ "$(sequence RemoveExistingProducts)" -gt "$(sequence InstallValidate)" ] &&
        [ "$(sequence RemoveExistingProducts)" -lt "$(sequence InstallInitialize)" ] ||
        fail "$msi: RemoveExistingProducts is not between InstallValidate and InstallInitialize"

    # kestrova-cli on PATH: a feature below the default install level, turned
    # on by CLIONPATH=1 (or ADDLOCAL=CliOnPath); its one row appends the
    # install folder to the machine's PATH and removes it on uninstall.
    has_row "$msi" Feature "CliOnPath	Kestrova	kestrova-cli on PATH		4	1000		0"
    has_row "$msi" Condition "CliOnPath	1	CLIONPATH=\"1\""
    has_row "$msi" Environment "CliOnPath	=-*PATH	[~];[INSTALLDIR]	CliOnPath"
    has_row "$msi" FeatureComponents "CliOnPath	CliOnPath"
    level=$(property "$msi" INSTALLLEVEL)
    [ "${level:-1}" -lt 1000 ] || fail "$msi: INSTALLLEVEL $level installs CliOnPath by default"

    # The tables the finishing step added are whole tables of the database:
    # msidump writes each as an .idt file with its column definitions.
    mkdir -p "$work/$2/dump"
    msidump -t -d "$work/$2/dump" "$msi" >/dev/null 2>&1 || fail "msidump cannot read $msi"
    for t in Environment Condition Upgrade; do
        sed -n 2p "$work/$2/dump/$t.idt" 2>/dev/null | grep -q . || fail "$msi: msidump wrote no $t table"
    done
    grep -q '^Condition	Feature_	Level' "$work/$2/dump/Condition.idt" || fail "$msi: the Condition table is not keyed by feature and level"
    echo "msi check: $msi ok ($(du -k "$msi" | cut -f1) KiB)"
}

check "$2" win32 "Intel;1033" ProgramFilesFolder B6D5CBEA-558F-411D-BC13-43E1063869E8 "Kestrova" 0
check "$3" win64 "x64;1033" ProgramFiles64Folder 26DC547A-4DA8-4D32-B7B8-9143ADD7D46D "Kestrova (64-bit)" 256
dupes=$(sort "$work/guids" | uniq -d)
[ -z "$dupes" ] || fail "component GUIDs shared between the packages: $dupes"
