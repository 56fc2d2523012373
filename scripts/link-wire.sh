#!/bin/sh
# Runs the raw link's wire tests: the test program under Wine on the host side
# of a private segment, link-peer.py on the other side. Removes the segment,
# the peer and the program's wine server afterwards, whatever happens.
#
#   link-wire.sh BUILD_DIR EXE [TEST ARGUMENTS...]
#
# BUILD_DIR may hold an initialised wine prefix to start from. The program
# learns the segment from the environment: LINK_TEST_IFACE (its side),
# LINK_TEST_MAC (that side's address) and LINK_TEST_PEER_MAC.
set -eu
build="$1"; exe="$2"
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

id="lw$$"
work=$(mktemp -d /tmp/kestrova-linkwire.XXXXXX)
prefix="$work/prefix"
peer_pid=""
cleanup() {
    status=$?
    trap - EXIT INT TERM
    if [ -d "$prefix" ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    [ -z "$peer_pid" ] || kill "$peer_pid" 2>/dev/null || true
    [ -z "$peer_pid" ] || wait "$peer_pid" 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -f "$work/peer.log" ]; then
        echo "--- peer log (last lines)"
        tail -20 "$work/peer.log"
    fi
    "$root/scripts/segment.sh" down "$id" || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

"$root/scripts/segment.sh" up "$id"
ip netns exec "kc-$id" "$python" "$root/scripts/link-peer.py" "kv1-$id" "$work/ready" "$work/peer.log" &
peer_pid=$!
n=0
while [ ! -s "$work/ready" ]; do
    n=$((n + 1))
    if [ "$n" -gt 300 ] || ! kill -0 "$peer_pid" 2>/dev/null; then
        echo "link-wire: the peer did not get ready" >&2
        exit 1
    fi
    sleep 0.1
done
peer_mac=$(cat "$work/ready")
host_mac=$(ip -n "kh-$id" -o link show "kv0-$id" | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')

# A prefix of this run's own, so that its wine server lives in the segment's
# host-side namespace and sees only that segment.
if [ -f "$build/wineprefix/system.reg" ]; then
    cp -a "$build/wineprefix" "$prefix"
else
    mkdir -p "$prefix"
fi

ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" DISPLAY= \
    LINK_TEST_IFACE="kv0-$id" LINK_TEST_MAC="$host_mac" LINK_TEST_PEER_MAC="$peer_mac" \
    /usr/lib/wine/wine64 "$exe" --gtest_filter='Wire.*' "$@"
