#!/bin/sh
# Discovery at scale: for N = 10, 100, 1000, 5000 and 10000 simulated cameras that
# answer one discovery in a burst, measures the real scanner, driver library
# and finder view (bench/discoverybench.cpp) under Wine on a private segment,
# and prints one table with the targets checked.
#
#   scripts/bench-discovery.sh [ROUNDS]
#
# ROUNDS discoveries per N after a warm-up (default 3); the table shows the
# worst round of each column. Environment:
#   KESTROVA_BENCH_X64     x86_64 build tree (default build/x86_64)
#   KESTROVA_BENCH_NATIVE  native build tree with the simulator (default build/native)
#   KESTROVA_BENCH_COUNTS  camera counts (default "10 100 1000 5000 10000")
#   KESTROVA_BENCH_NOBUILD set to skip building
#   KESTROVA_BENCH_OUT     directory to keep the raw outputs in
# Needs root (network namespaces). The segment, the simulator, the display
# and the wine server go away at the end, also on failure or Ctrl+C.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/bench-common.sh"

rounds="${1:-3}"
counts="${KESTROVA_BENCH_COUNTS:-10 100 1000 5000 10000}"
bench_build bench_discovery
bench_setup "bd$$"

for n in $counts; do
    echo "== $n cameras" >&2
    bench_start_camsim "$n" "disc$n"
    export KESTROVA_TEST_CAMERAS="Z:$work/disc$n.cameras" KESTROVA_BENCH_SIMLOG="Z:$work/disc$n.log"
    seg_wine "$x64/bin/bench_discovery.exe" "$n" "$rounds" >"$work/disc$n.out" 2>"$work/disc$n.err" || {
        echo "bench-discovery: the bench failed for $n cameras" >&2
        cat "$work/disc$n.err" >&2
        exit 1
    }
    seg_stop_peer
    cat "$work/disc$n.out" >&2
done

bench_machine
echo
printf '%6s %8s %5s %11s %13s %10s %11s %9s %7s %10s %10s %10s %9s %9s %7s\n' \
    N received lost req-last-ms first-last-ms list+ms req-list-ms plain-ms x-plain stall-ms ping-ms ui-ms \
    us/cam wire-ms ratio
for n in $counts; do
    grep '^result ' "$work/disc$n.out" | awk -v n="$n" '
        { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
        END {
            printf "%6d %8d %5d %11.1f %13.1f %10.1f %11.1f %9.1f %7.2f %10.1f %10.1f %10.1f %9.1f %9.2f %7.1f\n",
                n, v["received"], v["lost"], v["request_to_last_reply_ms"], v["first_to_last_reply_ms"],
                v["list_after_last_reply_ms"], v["request_to_list_ms"], v["plain_fill_ms"], v["ratio_to_plain"],
                v["max_ui_gap_ms"], v["max_ping_latency_ms"], v["ui_update_ms"], v["ui_us_per_camera"],
                v["wire_ms"], v["ratio_to_wire"]
        }'
done
echo
echo "columns: received/lost replies (worst round); req-last: request to the last reply handed to the"
echo "scanner; first-last: first to last reply; list+: list complete after the last reply; req-list: the"
echo "request to the complete list; plain: a plain report list view of the same size filled with the same"
echo "rows in the same process after the round (redraw off, count set up front, one paint); x-plain:"
echo "req-list / plain, the worst round's; stall: longest"
echo "gap between two passes of the UI thread's message pump; ping: longest wait of a message posted to"
echo "the UI thread every 5 ms; ui: UI time spent updating the lists; us/cam: that per camera; wire: the"
echo "burst's duration on the wire (simulator log); ratio: req-last / wire."
echo
echo "verification after Apply on the list's first camera (every camera answers each round):"
printf '%6s %5s %10s %9s %9s  %s\n' N told verify-ms stall-ms ping-ms outcome
for n in $counts; do
    grep '^verify ' "$work/disc$n.out" | awk -v n="$n" '
        { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
          o = $0; sub(/.*outcome=/, "", o) }
        END { if (NR) printf "%6d %5d %10.1f %9.1f %9.1f  %s\n", n, v["told"], v["verify_ms"], v["max_ui_gap_ms"],
                             v["max_ping_latency_ms"], o }'
done

# Targets.
verdict=0
check() {  # description, awk condition over the result line of N
    n="$1"; what="$2"; cond="$3"
    if grep '^result ' "$work/disc$n.out" | awk "{ for (i = 2; i <= NF; i++) { split(\$i, kv, \"=\"); v[kv[1]] = kv[2] } }
            END { exit !($cond) }"; then
        echo "PASS  N=$n  $what"
    else
        echo "MISS  N=$n  $what"
        verdict=1
    fi
}
echo
for n in $counts; do
    check "$n" "nothing lost, every row right" 'v["lost"] == 0 && v["rows"] == '"$n"' && v["rows_wrong"] == 0'
done
case " $counts " in *" 1000 "*)
    check 1000 "list complete within 500 ms of the last reply" 'v["list_after_last_reply_ms"] >= 0 && v["list_after_last_reply_ms"] <= 500'
    check 1000 "no UI stall over 100 ms" 'v["max_ui_gap_ms"] <= 100 && v["max_ping_latency_ms"] <= 100'
    ;;
esac
case " $counts " in *" 10000 "*)
    check 10000 "list complete within 500 ms of the request" 'v["request_to_list_ms"] >= 0 && v["request_to_list_ms"] <= 500'
    check 10000 "list complete within 3 times a plain fill" 'v["ratio_to_plain"] >= 0 && v["ratio_to_plain"] <= 3'
    check 10000 "the window answers within 50 ms" 'v["max_ping_latency_ms"] <= 50'
    ;;
esac
case " $counts " in *" 1000 "*"5000 "*)
    a=$(grep '^result ' "$work/disc1000.out" | sed 's/.*ui_us_per_camera=\([0-9.]*\).*/\1/')
    b=$(grep '^result ' "$work/disc5000.out" | sed 's/.*ui_us_per_camera=\([0-9.]*\).*/\1/')
    if awk -v a="$a" -v b="$b" 'BEGIN { exit !(b <= 1.5 * a + 5) }'; then
        echo "PASS  list update cost per camera: $a us at 1000, $b us at 5000 (linear)"
    else
        echo "MISS  list update cost per camera: $a us at 1000, $b us at 5000 (worse than linear)"
        verdict=1
    fi
    ;;
esac
bench_keep_outputs
exit $verdict
