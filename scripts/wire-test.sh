#!/bin/sh
# Runs one Windows test program on a private segment against the camera
# simulator, and removes the segment, the simulator and the program's wine
# server afterwards, whatever happens.
#
#   wire-test.sh BUILD_DIR EXE CAMSIM COUNT SEED CHANGED_IP [MODE...]
#
# BUILD_DIR holds the x86_64 build's initialised wine prefix; CAMSIM is the
# native simulator; COUNT cameras from SEED, CHANGED_IP of them also answer
# with another address; MODEs are further simulator options (--duplicates,
# --malformed, ...). The program learns the segment from the environment:
# KESTROVA_TEST_IFACE (its side of the segment), KESTROVA_TEST_CAMERAS (the
# simulated cameras as a camera file) and KESTROVA_TEST_DUMP (the
# simulator's state dump), the files as Windows paths.
set -eu
build="$1"; exe="$2"; camsim="$3"; count="$4"; seed="$5"; changed="$6"
shift 6
root=$(cd "$(dirname "$0")/.." && pwd)

id="w$$"
work=$(mktemp -d /tmp/kestrova-wire.XXXXXX)
prefix="$work/prefix"
sim_pid=""
cleanup() {
    status=$?
    trap - EXIT INT TERM
    if [ -d "$prefix" ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
    [ -z "$sim_pid" ] || wait "$sim_pid" 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -f "$work/camsim.log" ]; then
        echo "--- simulator log (last lines)"
        tail -20 "$work/camsim.log"
    fi
    "$root/scripts/segment.sh" down "$id" || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$camsim" --print-cameras --count "$count" --seed "$seed" --changed-ip "$changed" >"$work/cameras.txt"

"$root/scripts/segment.sh" up "$id"
# An adapter that is listed but cannot be opened: a second veth pair on the
# test's side, left down.
ip -n "kh-$id" link add "kx0-$id" type veth peer name "kx1-$id"
ip netns exec "kc-$id" "$camsim" --iface "kv1-$id" --count "$count" --seed "$seed" --changed-ip "$changed" \
    --dump "$work/dump.txt" --ready "$work/ready" --log "$work/camsim.log" "$@" >/dev/null &
sim_pid=$!
n=0
while [ ! -s "$work/ready" ]; do
    n=$((n + 1))
    if [ "$n" -gt 300 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "wire-test: the simulator did not get ready" >&2
        exit 1
    fi
    sleep 0.1
done

# A prefix of this run's own, so that its wine server lives in the segment's
# host-side namespace and sees only that segment.
if [ -f "$build/wineprefix/system.reg" ]; then
    cp -a "$build/wineprefix" "$prefix"
else
    mkdir -p "$prefix"
fi

ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" \
    KESTROVA_TEST_IFACE="kv0-$id" \
    KESTROVA_TEST_DOWN_IFACE="kx0-$id" \
    KESTROVA_TEST_CAMERAS="Z:$work/cameras.txt" \
    KESTROVA_TEST_DUMP="Z:$work/dump.txt" \
    xvfb-run -a -s "-screen 0 1024x768x24" /usr/lib/wine/wine64 "$exe"
