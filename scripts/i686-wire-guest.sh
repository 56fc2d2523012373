#!/bin/sh
# Runs inside the virtual machine of scripts/i686-wire.sh (from its run
# disk, mounted at /payload): the i686 programs under 32-bit Wine, which the
# guest's emulated processor runs as a real one would, against the camera
# simulator on the guest's own private segments. Prints each part's result
# and exits 0 only when every part passed.
set -u
payload=/payload
repo=$payload/repo
build=$payload/build
camsim=$payload/camsim
export KESTROVA_WINE=/usr/lib/wine/wine WINEARCH=win32 WINEDEBUG=-all GTEST_COLOR=no
# Debian 12's 32-bit Wine reads the capture header of its libpcap in another
# layout than that libpcap writes (tools/emufix/pcapheader.c): mended while
# the guest's libpcap is the one with the 32-bit time_t (libpcap0.8, not a
# later libpcap0.8t64). $LIB is expanded by the dynamic linker of each
# process: the 32-bit Wine gets the mend, 64-bit programs a library that
# replaces nothing.
if dpkg-query -W -f '${Status}' libpcap0.8:i386 2>/dev/null | grep -q ' installed$'; then
    LD_PRELOAD="$build/emufix/"'$LIB/libkestrova-pcapheader.so'
    export LD_PRELOAD
fi
status=0
now() { date +%s; }
part() {  # name, command...
    name="$1"; shift
    t0=$(now)
    echo "=== i686-guest: $name"
    if "$@"; then
        echo "--- i686-guest: $name: PASS ($(( $(now) - t0 )) s)"
    else
        echo "--- i686-guest: $name: FAIL ($(( $(now) - t0 )) s)"
        status=1
    fi
}

echo "i686-guest: $(uname -sr), $(nproc) processors, $(/usr/lib/wine/wine --version)," \
     "preloaded: ${LD_PRELOAD:-nothing}"

# The prefix every part copies comes made (build/wineprefix).
[ -f "$build/wineprefix/system.reg" ] || { echo "i686-guest: no wine prefix on the run disk"; exit 1; }

# The finder view on a wire: 24 cameras, two of which also answer from
# another address, every reply twice and malformed frames in every burst.
part "wire_tests (window on a wire)" env GTEST_FILTER='-VerifyWire.*' \
    sh "$repo/scripts/wire-test.sh" "$build" "$build/tests/wire/wire_tests.exe" "$camsim" 24 7 2 --duplicates --malformed

# What the window says after "Apply": four cameras that restart for 3 s after
# each set, the second of which ignores sets (the segment of the same
# program's verification tests).
part "wire_verify (window after Apply)" env GTEST_FILTER='VerifyWire.*' \
    sh "$repo/scripts/wire-test.sh" "$build" "$build/tests/wire/wire_tests.exe" "$camsim" 4 5 0 \
       --restart-ms 3000 --ignore-sets 02:4b:41:c1:3d:0b

# Kestrova.exe itself lists the simulated cameras in its window.
part "Kestrova.exe lists the cameras" sh "$repo/scripts/i686-window-check.sh" "$build" "$camsim"

# The command line: list, set and verify, and the rest of its wire test.
part "cli_wire (kestrova-cli.exe)" \
    sh "$repo/tests/cli/cli_wire.sh" wine "$build/bin/kestrova-cli.exe" "$camsim" "$repo/scripts/segment.sh" \
       "$build/wineprefix"

exit $status
