#!/bin/sh
# Frames received through Wine's 32-bit wpcap.dll reach the program whole:
# capture_probe.exe reads, through W32N55.dll, the frames of a stand-in for
# the system's capture library (fakepcap.c, laid out as Debian 12's i386
# libpcap lays out its header) and checks each one's length and bytes. Under
# user-mode emulation no real capture works, so the stand-in takes its place;
# everything between it and the program is the real 32-bit Wine and driver,
# with the header mend (tools/emufix/pcapheader.c) preloaded as the virtual
# machine's run preloads it.
#
#   capture_header.sh WINE_RUN PROBE FAKE_LIBRARY_DIR PRELOAD
#   (PRELOAD: the mend; WINE_RUN adds the emulation fixes before it)
set -eu
wine_run="$1"; probe="$2"; fake_dir="$3"; preload="$4"
[ -f "$fake_dir/libpcap.so.0.8" ] || { echo "capture-header: no $fake_dir/libpcap.so.0.8"; exit 1; }
# Wine names only the adapters the system has: the stand-in's device is one
# end of a veth pair in a network namespace of the test's own.
export KESTROVA_FAKE_PCAP_DEVICE=kfake0
export LD_LIBRARY_PATH="$fake_dir" LD_PRELOAD="$preload"
exec unshare --net -- sh -ec '
    ip link set lo up
    ip link add "$KESTROVA_FAKE_PCAP_DEVICE" type veth peer name kfake1
    ip link set "$KESTROVA_FAKE_PCAP_DEVICE" up
    ip link set kfake1 up
    KESTROVA_ISOLATED=1 exec "$0" "$1"
' "$wine_run" "$probe"
