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
# simulated cameras as a camera file), KESTROVA_TEST_DUMP (the
# simulator's state dump) and KESTROVA_TEST_SIMLOG (the simulator's log),
# the files as Windows paths; KESTROVA_TEST_OTHER_IFACE
# and KESTROVA_TEST_OTHER_DUMP are its side of a second segment where the same
# cameras answer, and that segment's dump; KESTROVA_TEST_EXTRA_IFACES names
# eight more adapters on the test's side; and KESTROVA_TEST_LINK,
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
# A second segment where the same cameras answer (the same MAC and IP
# addresses, a simulator of its own): whatever goes out on the wrong
# adapter reaches a camera there and shows in that simulator's dump.
ip -n "kh-$id" link add "kw0-$id" type veth peer name "kw1-$id"
ip -n "kh-$id" link set "kw1-$id" netns "kc-$id"
ip -n "kh-$id" link set "kw0-$id" up
ip -n "kc-$id" link set "kw1-$id" up
# More adapters than a table of eight would hold: four more veth pairs,
# both ends on the test's side and up.
extra=""
for n in 0 1 2 3; do
    ip -n "kh-$id" link add "ky$n-$id" type veth peer name "kz$n-$id"
    ip -n "kh-$id" link set "ky$n-$id" up
    ip -n "kh-$id" link set "kz$n-$id" up
    extra="$extra ky$n-$id kz$n-$id"
done
other_pid=""
seg_at_cleanup() {
    [ -z "$other_pid" ] || kill "$other_pid" 2>/dev/null || true
    [ -z "$other_pid" ] || wait "$other_pid" 2>/dev/null || true
}
seg_log="$work/camsim.log"
cameras="--count $count --seed $seed --changed-ip $changed"
# shellcheck disable=SC2086
"$camsim" --print-cameras $cameras >"$work/cameras.txt"
# shellcheck disable=SC2086
seg_start_peer "$work/ready" 30 "the simulator did not get ready" "$camsim" --iface "kv1-$id" $cameras \
    --dump "$work/dump.txt" --ready "$work/ready" --log "$seg_log" "$@" >/dev/null || exit 1
# shellcheck disable=SC2086
ip netns exec "kc-$id" "$camsim" --iface "kw1-$id" $cameras --dump "$work/dump-other.txt" \
    --ready "$work/ready-other" --log "$work/camsim-other.log" "$@" >/dev/null &
other_pid=$!
seg_wait_file "$work/ready-other" 30 "$other_pid" "the second simulator did not get ready" || exit 1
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
    KESTROVA_TEST_OTHER_IFACE="kw0-$id" KESTROVA_TEST_OTHER_DUMP="Z:$work/dump-other.txt" \
    KESTROVA_TEST_EXTRA_IFACES="$extra" \
    KESTROVA_TEST_CAMERAS="Z:$work/cameras.txt" KESTROVA_TEST_DUMP="Z:$work/dump.txt" \
    KESTROVA_TEST_SIMLOG="Z:$seg_log" \
    KESTROVA_TEST_LINK="Z:$work/link"
seg_wine "$exe"
