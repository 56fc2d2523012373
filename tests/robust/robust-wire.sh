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

# The cameras, then how they misbehave.
case "$mode" in
    trace) cams="--count 24 --seed 11 --changed-ip 2"; modes="--duplicates --malformed" ;;
    stop) cams="--count 20 --seed 12"; modes="--flood 200000" ;;
    close) cams="--count 20 --seed 13"; modes="--flood 1000000" ;;
    *) echo "robust-wire: unknown mode $mode" >&2; exit 2 ;;
esac

. "$root/scripts/lib/segment-run.sh"
seg_begin robust "r$$"
seg_log="$work/camsim.log"
seg_log_lines=5
seg_winedebug=-all   # the trace routine with no one to read it, unless a mode says otherwise
# KESTROVA_TEST_KEEP=DIR keeps the run's files (trace, logs) for a look.
seg_at_cleanup() {
    [ -z "${KESTROVA_TEST_KEEP:-}" ] || { rm -rf "$KESTROVA_TEST_KEEP"; cp -r "$work" "$KESTROVA_TEST_KEEP"; }
}

# shellcheck disable=SC2086
"$camsim" --print-cameras $cams >"$work/cameras.txt"
# shellcheck disable=SC2086
seg_start_peer "$work/ready" 30 "" "$camsim" --iface "kv1-$id" $cams $modes --dump "$work/dump.txt" \
    --ready "$work/ready" --log "$seg_log" >/dev/null
seg_start_xvfb
seg_copy_prefix "$build/wineprefix"
export KESTROVA_TEST_IFACE="kv0-$id" KESTROVA_TEST_CAMERAS="Z:$work/cameras.txt" \
    KESTROVA_TEST_DUMP="Z:$work/dump.txt" KESTROVA_TEST_SIMLOG="Z:$work/camsim.log" \
    KESTROVA_TEST_SECRETS="Z:$work/secrets.txt"

case "$mode" in
trace)
    seg_winedebug=+debugstr
    seg_wine "$exe" --gtest_filter='RobustMalformed.*' 2>"$work/trace.txt"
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
    seg_wine "$exe" --gtest_filter='TraceGate.*:FrameLog.*:RobustStop.*'
    ;;
close)
    seg_wine "$app" &
    app_pid=$!
    seg_wine "$exe" "$KESTROVA_TITLE" 5000
    # The program is gone by now; its own exit code must be 1 as well.
    code=0
    wait "$app_pid" || code=$?
    app_pid=""
    echo "close: Kestrova.exe exit code $code"
    [ "$code" -eq 1 ]
    ;;
esac
