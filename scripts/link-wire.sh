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
. "$root/scripts/lib/segment-run.sh"

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

seg_begin link-wire "lw$$"
seg_log="$work/peer.log"
seg_log_what=peer
seg_start_peer "$work/ready" 30 "the peer did not get ready" \
    "$python" "$root/scripts/link-peer.py" "kv1-$id" "$work/ready" "$seg_log" || exit 1
peer_mac=$(cat "$work/ready")
host_mac=$(ip -n "kh-$id" -o link show "kv0-$id" | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
seg_copy_prefix "$build/wineprefix"

# No display: these tests open no window.
DISPLAY=
export LINK_TEST_IFACE="kv0-$id" LINK_TEST_MAC="$host_mac" LINK_TEST_PEER_MAC="$peer_mac"
seg_wine "$exe" --gtest_filter='Wire.*' "$@"
