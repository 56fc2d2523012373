#!/bin/sh
# Starts Kestrova on a private demo segment of simulated cameras.
#
# Installs what is missing, builds, creates two network namespaces joined by a
# veth pair, plays a dozen cameras on one side and runs Kestrova.exe under
# Wine on the other, where the demo segment is the only adapter besides
# loopback. With a display the window opens for you; close it when done.
# Without one (or with --headless) it runs on a virtual display, presses
# "Find IP Cam", prints the cameras the window lists, saves a screenshot and
# closes the program. The segment and the simulator go away at the end, also
# on Ctrl+C. With --pcap FILE (first, or after --headless) the demo's traffic,
# every frame the simulator receives and sends, is kept in FILE for Wireshark.
set -eu

# --pcap FILE: taken off the command line before the other options are read.
pcap=""
if [ "${1:-}" = "--pcap" ]; then
    pcap="${2:?demo: --pcap needs a file name}"
    shift 2
elif [ "${2:-}" = "--pcap" ]; then
    pcap="${3:?demo: --pcap needs a file name}"
    set -- "$1"
fi
case "$pcap" in
    ''|/*) ;;
    *) pcap="$(pwd)/$pcap" ;;
esac

cd "$(dirname "$0")/.."
root=$(pwd)

headless=0
[ -n "${DISPLAY:-}" ] || headless=1
[ "${1:-}" = "--headless" ] && headless=1
cameras="${KESTROVA_DEMO_CAMERAS:-12}"
shot="${KESTROVA_DEMO_SHOT:-$root/build/demo/kestrova-demo.png}"

./scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset x86_64 >/dev/null
cmake --build --preset x86_64 -j "$jobs" --target Kestrova kprobe >/dev/null
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" --target camsim >/dev/null

. "$root/scripts/lib/segment-run.sh"
seg_begin demo "demo$$"
# The simulator has closed the capture by then (the cleanup stops it first).
seg_at_cleanup() { [ -z "$pcap" ] || echo "demo: traffic saved to $pcap"; }
echo "demo: private segment $id (namespaces kh-$id and kc-$id)"
seg_start_peer "$work/sim.ready" 20 "" "$root/build/native/camsim/camsim" --iface "kv1-$id" --count "$cameras" \
    --seed 2026 --ready "$work/sim.ready" --log "$work/camsim.log" ${pcap:+--pcap "$pcap"}
# The build's prefix is made once, before any program starts: two programs
# starting together in an empty prefix would both try to create it.
KESTROVA_PREFIX_ONLY=1 "$root/build/x86_64/wine-run.sh"
seg_copy_prefix "$root/build/x86_64/wineprefix" init
seg_winedebug="${KESTROVA_DEMO_WINEDEBUG:--all}"

if [ "$headless" -eq 0 ]; then
    echo "demo: $cameras simulated cameras on the demo segment; close the Kestrova window when done."
    seg_wine "$root/build/x86_64/bin/Kestrova.exe" || true
    exit 0
fi

seg_start_xvfb
seg_wine "$root/build/x86_64/bin/Kestrova.exe" &
app_pid=$!
probe="$root/build/x86_64/bin/kprobe.exe"
echo "demo: Kestrova's window (title, status bar), and the adapters it offers:"
seg_wine "$probe" wait-window "$KESTROVA_TITLE" 60000 title status combo 1000
seg_wine "$probe" wait-window "$KESTROVA_TITLE" 10000 find 1001 1003 30000 wait-rows 1003 "$cameras" 30000 \
    >/dev/null
echo "demo: cameras listed by Kestrova (MAC | IP | Net Mask | Gateway | WIFI Capability | Current Status):"
seg_wine "$probe" wait-window "$KESTROVA_TITLE" 10000 rows 1003
mkdir -p "$(dirname "$shot")"
import -display "$DISPLAY" -window root "$shot"
echo "demo: screenshot saved to $shot"
seg_wine "$probe" wait-window "$KESTROVA_TITLE" 10000 close >/dev/null
code=0
wait "$app_pid" || code=$?
app_pid=""
echo "demo: Kestrova exited with code $code"
