#!/bin/sh
# The programs' static imports: Kestrova.exe, kestrova-cli.exe and W32N55.dll
# of both architectures may import only DLLs that Windows always takes from
# System32 (its known DLLs, the same on Windows 7 to 11), the common controls
# (which the manifest redirects to the system's side-by-side copy) and our own
# W32N55.dll. Any other DLL would be searched in the program's folder first.
# A program that imports the IP helper must be refused, so that a pass means
# the check looks.
#
#   dll_imports.sh X86_64_BIN I686_BIN REFUSED_SAMPLE.exe
set -u
x64_bin="$1"; i686_bin="$2"; refused_sample="$3"

allowed="advapi32.dll clbcatq.dll comdlg32.dll difxapi.dll gdi32.dll imagehlp.dll imm32.dll kernel32.dll
msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll
setupapi.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll ntdll.dll
comctl32.dll w32n55.dll"
allowed=$(printf '%s\n' "$allowed" | tr '\n' ' ')

failures=0
fail() { echo "dll_imports: FAIL: $*" >&2; failures=$((failures + 1)); }

# Prints the file's imports, one lower-case name a line; false when objdump
# cannot read it or it is not of the expected format.
imports_of() {  # objdump, file, format (pei-x86-64 or pei-i386)
    [ -f "$2" ] || { echo "dll_imports: $2 is missing (build that tree first)" >&2; return 1; }
    "$1" -f "$2" 2>/dev/null | grep -q "file format $3\$" || { echo "dll_imports: $2 is not $3" >&2; return 1; }
    "$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr '[:upper:]' '[:lower:]' | tr -d '\r'
}

# Exit 0 when every import of the file is allowed; names each one that is not.
check_file() {  # objdump, file, format
    list=$(imports_of "$1" "$2" "$3") || return 2
    [ -n "$list" ] || { echo "dll_imports: $2 lists no imports at all" >&2; return 2; }
    bad=0
    for dll in $list; do
        case " $allowed " in
            *" $dll "*) ;;
            *) echo "dll_imports: $2 imports $dll, which Windows may take from the program's folder" >&2
               bad=1 ;;
        esac
    done
    echo "$(basename "$2") ($3): $(printf '%s\n' "$list" | tr '\n' ' ')"
    return $bad
}

for pair in "x86_64-w64-mingw32-objdump pei-x86-64 $x64_bin" "i686-w64-mingw32-objdump pei-i386 $i686_bin"; do
    # shellcheck disable=SC2086  # the three words of the pair
    set -- $pair
    for file in Kestrova.exe kestrova-cli.exe W32N55.dll; do
        check_file "$1" "$3/$file" "$2" || fail "$3/$file"
    done
done

# The check itself: a static import of the IP helper is refused, by name.
check_file x86_64-w64-mingw32-objdump "$refused_sample" pei-x86-64 2>"${TMPDIR:-/tmp}/dll_imports.$$" >/dev/null
rc=$?
grep -q "imports iphlpapi.dll" "${TMPDIR:-/tmp}/dll_imports.$$" || rc=0
rm -f "${TMPDIR:-/tmp}/dll_imports.$$"
[ "$rc" = 1 ] || fail "the sample that imports iphlpapi.dll was not refused"

[ "$failures" = 0 ] || exit 1
echo "dll_imports: PASS"
