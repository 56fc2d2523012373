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
# simulator's state dump), the files as Windows paths; and KESTROVA_TEST_LINK,
# a path (Windows form) whose ".request" file, holding "down" or "up", makes
# this script set the test's side of the segment so and rename the file to
# ".done" (a Windows program under Wine cannot run ip itself).
set -eu
build="$1"; exe="$2"; camsim="$3"; count="$4"; seed="$5"; changed="$6"
shift 6
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/segment-run.sh"

seg_begin wire-test "w$$"
# An adapter that is listed but cannot be opened: a second veth pair on the
# test's side, left down.
ip -n "kh-$id" link add "kx0-$id" type veth peer name "kx1-$id"
seg_log="$work/camsim.log"
cameras="--count $count --seed $seed --changed-ip $changed"
# shellcheck disable=SC2086
"$camsim" --print-cameras $cameras >"$work/cameras.txt"
# shellcheck disable=SC2086
seg_start_peer "$work/ready" 30 "the simulator did not get ready" "$camsim" --iface "kv1-$id" $cameras \
    --dump "$work/dump.txt" --ready "$work/ready" --log "$seg_log" "$@" >/dev/null || exit 1
seg_copy_prefix "$build/wineprefix"
seg_start_xvfb

# Ends by itself once the cleanup has removed $work.
(
    while [ -d "$work" ]; do
        if [ -f "$work/link.request" ]; then
            state=$(cat "$work/link.request" 2>/dev/null || true)
            case "$state" in
            up | down) ip -n "kh-$id" link set "kv0-$id" "$state" 2>/dev/null || true ;;
            esac
            mv -f "$work/link.request" "$work/link.done" 2>/dev/null || true
        fi
        sleep 0.05
    done
) </dev/null >/dev/null 2>&1 &

export KESTROVA_TEST_IFACE="kv0-$id" KESTROVA_TEST_DOWN_IFACE="kx0-$id" \
    KESTROVA_TEST_CAMERAS="Z:$work/cameras.txt" KESTROVA_TEST_DUMP="Z:$work/dump.txt" \
    KESTROVA_TEST_LINK="Z:$work/link"
seg_wine "$exe"
