#!/bin/sh
# Floods: a million unrelated frames mixed with the discovery replies of a
# thousand simulated cameras, received on one private segment in the same
# run by a plain pcap_next_ex loop over Wine's wpcap.dll and by our receive
# path (a receive loop handing every frame to the camera scanner), in turns
# (bench/floodbench.cpp). Then the same with the trace read by a listener
# (WINEDEBUG=+debugstr) on a smaller flood, and the trace routine's cost.
#
#   scripts/bench-flood.sh [ROUNDS]
#
# ROUNDS bursts for each receiver (default 2). Environment as for
# scripts/bench-discovery.sh, and:
#   KESTROVA_BENCH_FLOOD          flood frames per burst (default 1000000)
#   KESTROVA_BENCH_TRACED_FLOOD   the same for the traced run (default 20000; 0 skips it)
#   KESTROVA_BENCH_CAMERAS        cameras answering (default 1000)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/bench-common.sh"

rounds="${1:-2}"
flood="${KESTROVA_BENCH_FLOOD:-1000000}"
traced_flood="${KESTROVA_BENCH_TRACED_FLOOD:-20000}"
cameras="${KESTROVA_BENCH_CAMERAS:-1000}"
bench_build bench_flood
bench_setup "bf$$"

run_flood() {  # name, flood, rounds, WINEDEBUG
    name="$1"; n="$2"; r="$3"
    echo "== $name: $cameras cameras, $n flood frames per burst" >&2
    bench_start_camsim "$cameras" "$name" --flood "$n"
    export KESTROVA_TEST_CAMERAS="Z:$work/$name.cameras" KESTROVA_BENCH_SIMLOG="Z:$work/$name.log" \
        KESTROVA_BENCH_FLOOD="$n"
    seg_winedebug="$4"
    seg_wine "$x64/bin/bench_flood.exe" "$r" >"$work/$name.out" 2>"$work/$name.err" || {
        echo "bench-flood: the bench failed ($name)" >&2
        tail -20 "$work/$name.err" >&2
        exit 1
    }
    seg_stop_peer
    cat "$work/$name.out" >&2
}

field() {  # file, line kind, key
    grep "^$2 " "$1" | tail -1 | sed -n "s/.* $3=\([^ ]*\).*/\1/p"
}

run_flood flood "$flood" "$rounds" -all
if [ "$traced_flood" -gt 0 ]; then
    run_flood traced "$traced_flood" 1 +debugstr
fi

bench_machine
echo
printf '%-22s %12s %12s %8s %14s %14s\n' run plain-fps path-fps ratio replies-plain replies-path
for name in flood traced; do
    [ -f "$work/$name.out" ] || continue
    printf '%-22s %12s %12s %8s %14s %14s\n' "$name" \
        "$(field "$work/$name.out" result plain_frames_per_s)" "$(field "$work/$name.out" result path_frames_per_s)" \
        "$(field "$work/$name.out" result ratio)" \
        "$(field "$work/$name.out" result plain_replies_intact_min)/$(field "$work/$name.out" result replies_expected)" \
        "$(field "$work/$name.out" result path_replies_intact_min)/$(field "$work/$name.out" result replies_expected)"
done
echo
echo "frames per burst received (fewest of the rounds): plain $(field "$work/flood.out" result plain_frames_min)," \
    "path $(field "$work/flood.out" result path_frames_min)"
echo "trace routine, no listener: $(field "$work/flood.out" trace ktrace_us_per_call) us a call;" \
    "OutputDebugStringA: $(field "$work/flood.out" trace outputdebugstring_us_per_call) us a call"
if [ -f "$work/traced.out" ]; then
    echo "trace routine, listener (+debugstr): $(field "$work/traced.out" trace ktrace_us_per_call) us a call"
fi

verdict=0
ratio=$(field "$work/flood.out" result ratio)
if awk -v r="$ratio" 'BEGIN { exit !(r >= 0.5) }'; then echo "PASS  path at least half the plain loop's rate ($ratio)"
else echo "MISS  path below half the plain loop's rate ($ratio)"; verdict=1; fi
pr=$(field "$work/flood.out" result plain_replies_intact_min)
qr=$(field "$work/flood.out" result path_replies_intact_min)
if [ "$qr" -ge "$pr" ]; then echo "PASS  no reply lost that the plain loop received ($qr >= $pr)"
else echo "MISS  the path lost replies the plain loop received ($qr < $pr)"; verdict=1; fi
bench_keep_outputs
exit $verdict
