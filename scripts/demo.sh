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

id="demo$$"
work=$(mktemp -d /tmp/kestrova-demo.XXXXXX)
prefix="$work/prefix"
sim_pid=""
xvfb_pid=""
app_pid=""

cleanup() {
    trap - EXIT INT TERM
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    if [ -d "$prefix" ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
    # The simulator closes the capture as it exits.
    [ -z "$sim_pid" ] || [ -z "$pcap" ] || wait "$sim_pid" 2>/dev/null || true
    [ -z "$pcap" ] || echo "demo: traffic saved to $pcap"
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    "$root/scripts/segment.sh" down "$id" || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for_file() {  # path, seconds
    n=0
    while [ ! -s "$1" ]; do
        n=$((n + 1))
        [ "$n" -le $(($2 * 10)) ] || { echo "demo: timed out waiting for $1" >&2; return 1; }
        sleep 0.1
    done
}

./scripts/segment.sh up "$id"
echo "demo: private segment $id (namespaces kh-$id and kc-$id)"
ip netns exec "kc-$id" "$root/build/native/camsim/camsim" --iface "kv1-$id" --count "$cameras" \
    --seed 2026 --ready "$work/sim.ready" --log "$work/camsim.log" ${pcap:+--pcap "$pcap"} &
sim_pid=$!
wait_for_file "$work/sim.ready" 20

# A prefix of the demo's own: the wine server must live in the demo's namespace.
if [ -f "$root/build/x86_64/wineprefix/system.reg" ]; then
    cp -a "$root/build/x86_64/wineprefix" "$prefix"
fi
wine_in_segment() {
    ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG="${KESTROVA_DEMO_WINEDEBUG:--all}" DISPLAY="$DISPLAY" /usr/lib/wine/wine64 "$@"
}

if [ "$headless" -eq 0 ]; then
    echo "demo: $cameras simulated cameras on the demo segment; close the Kestrova window when done."
    wine_in_segment "$root/build/x86_64/bin/Kestrova.exe" || true
    exit 0
fi

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for_file "$work/display" 20
DISPLAY=":$(cat "$work/display")"
export DISPLAY

wine_in_segment "$root/build/x86_64/bin/Kestrova.exe" &
app_pid=$!
probe="$root/build/x86_64/bin/kprobe.exe"
echo "demo: Kestrova's window (title, status bar), and the adapters it offers:"
wine_in_segment "$probe" wait-window "Quillmar v1.57" 60000 title status combo 1000
wine_in_segment "$probe" wait-window "Quillmar v1.57" 10000 find 1001 1003 30000 wait-rows 1003 "$cameras" 30000 \
    >/dev/null
echo "demo: cameras listed by Kestrova (MAC | IP | Net Mask | Gateway | WIFI Capability | Current Status):"
wine_in_segment "$probe" wait-window "Quillmar v1.57" 10000 rows 1003
mkdir -p "$(dirname "$shot")"
import -display "$DISPLAY" -window root "$shot"
echo "demo: screenshot saved to $shot"
wine_in_segment "$probe" wait-window "Quillmar v1.57" 10000 close >/dev/null
code=0
wait "$app_pid" || code=$?
app_pid=""
echo "demo: Kestrova exited with code $code"
