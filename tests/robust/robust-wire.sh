#!/bin/sh
# Runs one robustness test on a private segment against the camera
# simulator, and removes the segment, the simulator, the display and the
# wine server afterwards, whatever happens.
#
#   robust-wire.sh trace BUILD_DIR CAMSIM TEST_EXE
#       malformed frames, duplicates and changed addresses; the test runs with
#       WINEDEBUG=+debugstr and its trace must not hold any credential
#   robust-wire.sh stop BUILD_DIR CAMSIM TEST_EXE
#       two hundred adapter changes during a flood; the trace routine with no
#       one to read it (WINEDEBUG=-all)
#   robust-wire.sh close BUILD_DIR CAMSIM CLOSE_EXE KESTROVA_EXE
#       the real program's window closed during a flood: exit code 1 within 5 s
#
# BUILD_DIR holds the x86_64 build's initialised wine prefix (a fresh one is
# made when it has none).
set -eu
mode="$1"; build="$2"; camsim="$3"; exe="$4"; app="${5:-}"
root=$(cd "$(dirname "$0")/../.." && pwd)

id="r$$"
work=$(mktemp -d /tmp/kestrova-robust.XXXXXX)
prefix="$work/prefix"
sim_pid=""
xvfb_pid=""
app_pid=""
cleanup() {
    status=$?
    trap - EXIT INT TERM
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    if [ -d "$prefix" ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
    [ -z "$sim_pid" ] || wait "$sim_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -f "$work/camsim.log" ]; then
        echo "--- simulator log (last lines)"
        tail -5 "$work/camsim.log"
    fi
    "$root/scripts/segment.sh" down "$id" || true
    # KESTROVA_TEST_KEEP=DIR keeps the run's files (trace, logs) for a look.
    [ -z "${KESTROVA_TEST_KEEP:-}" ] || { rm -rf "$KESTROVA_TEST_KEEP"; cp -r "$work" "$KESTROVA_TEST_KEEP"; }
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for_file() {  # path, seconds
    n=0
    while [ ! -s "$1" ]; do
        n=$((n + 1))
        [ "$n" -le $(($2 * 10)) ] || { echo "robust: timed out waiting for $1" >&2; return 1; }
        sleep 0.1
    done
}

# The cameras, then how they misbehave.
case "$mode" in
    trace) cams="--count 24 --seed 11 --changed-ip 2"; modes="--duplicates --malformed" ;;
    stop) cams="--count 20 --seed 12"; modes="--flood 200000" ;;
    close) cams="--count 20 --seed 13"; modes="--flood 1000000" ;;
    *) echo "robust-wire: unknown mode $mode" >&2; exit 2 ;;
esac

# shellcheck disable=SC2086
"$camsim" --print-cameras $cams >"$work/cameras.txt"
"$root/scripts/segment.sh" up "$id"
# shellcheck disable=SC2086
ip netns exec "kc-$id" "$camsim" --iface "kv1-$id" $cams $modes --dump "$work/dump.txt" --ready "$work/ready" \
    --log "$work/camsim.log" >/dev/null &
sim_pid=$!
wait_for_file "$work/ready" 30

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for_file "$work/display" 20
display=":$(cat "$work/display")"

# A prefix of this run's own, so that its wine server lives in the segment's
# host-side namespace and sees only that segment.
if [ -f "$build/wineprefix/system.reg" ]; then
    cp -a "$build/wineprefix" "$prefix"
else
    mkdir -p "$prefix"
fi

in_segment() {  # WINEDEBUG value, command...
    debug="$1"
    shift
    ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG="$debug" DISPLAY="$display" \
        KESTROVA_TEST_IFACE="kv0-$id" \
        KESTROVA_TEST_CAMERAS="Z:$work/cameras.txt" \
        KESTROVA_TEST_DUMP="Z:$work/dump.txt" \
        KESTROVA_TEST_SIMLOG="Z:$work/camsim.log" \
        KESTROVA_TEST_SECRETS="Z:$work/secrets.txt" \
        /usr/lib/wine/wine64 "$@"
}

case "$mode" in
trace)
    in_segment +debugstr "$exe" --gtest_filter='RobustMalformed.*' 2>"$work/trace.txt"
    # The trace was really read: received discovery replies are traced.
    if ! grep -q 'Read 155: ' "$work/trace.txt"; then
        echo "robust: the trace holds no received frame; was it captured?" >&2
        exit 1
    fi
    [ -s "$work/secrets.txt" ] || { echo "robust: no secrets were written" >&2; exit 1; }
    echo "trace: $(wc -l <"$work/trace.txt") lines, $(grep -c 'Read ' "$work/trace.txt") frame lines," \
        "$(($(wc -l <"$work/secrets.txt") / 2)) secrets looked for"
    if grep -n -F -f "$work/secrets.txt" "$work/trace.txt" | head -5 | grep .; then
        echo "robust: the trace holds a user name, password or key" >&2
        exit 1
    fi
    ;;
stop)
    in_segment -all "$exe" --gtest_filter='TraceGate.*:FrameLog.*:RobustStop.*'
    ;;
close)
    in_segment -all "$app" &
    app_pid=$!
    in_segment -all "$exe" "Quillmar v1.57" 5000
    # The program is gone by now; its own exit code must be 1 as well.
    code=0
    wait "$app_pid" || code=$?
    app_pid=""
    echo "close: Kestrova.exe exit code $code"
    [ "$code" -eq 1 ]
    ;;
esac
