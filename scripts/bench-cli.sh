#!/bin/sh
# Benchmarks of kestrova-cli natively, on a private segment against the
# simulator, each beside its anchor in the same run:
#   1. list of 10,000 cameras as table, CSV and JSON, each beside a plain
#      libpcap loop over the same burst (bench/clilistbench.cpp): every round
#      ends, nothing lost, output complete soon after the last reply
#      (KESTROVA_BENCH_AFTER_MS, default 20), receive rate against the plain
#      loop's, and the time of each stage of the listing (the listing is
#      written to a file in /dev/shm; KESTROVA_BENCH_OUTDIR=/tmp includes a disk);
#   2. assign --apply of 1,000 cameras with verification and the address
#      probe (one other host answering in the range), beside a list of the
#      same cameras and a list --probe of them (1,000 addresses probed at
#      once): all verified, the held address skipped, and how long it took;
#   3. watch of 5,000 cameras at a 2 s interval: the share of one core it
#      uses, beside the simulator's share in the same window;
#   4. the same watch keeping its database (--db): its share of a core, and
#      that nothing is written while nothing changes;
#   5. history of one camera out of a database of a million events
#      (bench/historybench.cpp), and the bytes an event takes.
#   scripts/bench-cli.sh [ROUNDS] [WATCH_SECONDS]     (defaults 3 and 30)
# Needs root. Builds what it runs in build/native (KESTROVA_BENCH_NATIVE names
# another tree). Ends with PASS/MISS lines and exit code 1 on a miss.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
rounds="${1:-3}"
watch_s="${2:-30}"
native="${KESTROVA_BENCH_NATIVE:-$root/build/native}"
[ "$(id -u)" = 0 ] || { echo "bench-cli: needs root" >&2; exit 1; }

[ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake -S "$root" -B "$native" >/dev/null
cmake --build "$native" --target camsim kestrova-cli cli_list_bench cli_history_bench -j2 >/dev/null
camsim="$native/camsim/camsim"
cli="$native/bin/kestrova-cli"

. "$root/scripts/lib/segment-run.sh"
seg_begin bench-cli "bc$$" || { echo "bench-cli: segment up failed" >&2; exit 1; }
seg_log="$work/sim.log"

start_sim() {  # count [more simulator options]
    count="$1"
    shift
    seg_stop_peer
    seg_start_peer "$work/ready" 30 "the simulator did not get ready" "$camsim" --iface "kv1-$id" --count "$count" \
        --ready "$work/ready" --log "$work/sim.log" "$@" >/dev/null || exit 1
}
ms_now() { echo $(( $(date +%s%N) / 1000000 )); }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
verdicts=""
verdict() {  # PASS|MISS text
    verdicts="$verdicts$1 $2
"
}

# Output complete this soon after the last reply, for every format and round.
after_target="${KESTROVA_BENCH_AFTER_MS:-20}"
echo "== 1. list of 10000 cameras as table, CSV and JSON, $rounds rounds (load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores)"
start_sim 10000
# Every round ends by itself; the time-out only guards the bench from a fault of its own.
seg_host timeout 900 "$native/bench/cli_list_bench" "kv0-$id" 10000 "$rounds" table csv json | tee "$work/list.txt"
echo "(load average after section 1: $(cut -d' ' -f1-3 /proc/loadavg))"
done_rounds=$(awk '$1 == "kestrova-cli" { n++ } END { print n + 0 }' "$work/list.txt")
worst_lost=$(awk '($1 == "kestrova-cli" || $1 == "plain-pcap") && $5 > m { m = $5 } END { print m + 0 }' "$work/list.txt")
bad_rows=$(awk '$1 == "kestrova-cli" && $9 != 10000 { n++ } END { print n + 0 }' "$work/list.txt")
worst_ratio=$(awk '$1 == "ratio" && (m == "" || $4 < m) { m = $4 } END { print m }' "$work/list.txt")
best_ratio=$(awk '$1 == "ratio" && $4 > m { m = $4 } END { print m }' "$work/list.txt")
# Both receivers keep pace with the sender, so a round's ratio is 1 give or
# take how the two threads were scheduled at the burst's first and last
# frame (on a loaded machine one of them may be held up for tens of ms):
# the verdict takes the median round's ratio, and the range is shown.
median_ratio=$(awk '$1 == "ratio" { print $4 }' "$work/list.txt" | sort -n \
    | awk '{ r[NR] = $1 } END { if (NR > 0) print (NR % 2 ? r[(NR + 1) / 2] : sprintf("%.2f", (r[NR / 2] + r[NR / 2 + 1]) / 2)) }')
[ "$done_rounds" = $((3 * rounds)) ] && [ "$worst_lost" = 0 ] && [ "$bad_rows" = 0 ] \
    && verdict PASS "list: $done_rounds of $((3 * rounds)) rounds ended, nothing lost, every camera in the output" \
    || verdict MISS "list: $done_rounds of $((3 * rounds)) rounds ended, lost up to $worst_lost, rounds with incomplete output $bad_rows"
for format in table csv json; do
    worst_after=$(awk -v f="$format" '$1 == "kestrova-cli" && $2 == f && $8 > m { m = $8 } END { print m + 0 }' "$work/list.txt")
    awk -v a="$worst_after" -v t="$after_target" 'BEGIN { exit !(a <= t) }' \
        && verdict PASS "list --format $format: output complete ${worst_after} ms after the last reply at worst (<= $after_target)" \
        || verdict MISS "list --format $format: output complete ${worst_after} ms after the last reply at worst (> $after_target)"
done
[ -n "$median_ratio" ] && awk -v r="$median_ratio" 'BEGIN { exit !(r >= 1.0) }' \
    && verdict PASS "list: receive rate ${median_ratio}x the plain loop's in the median round (>= 1.0; rounds ${worst_ratio}-${best_ratio})" \
    || verdict MISS "list: receive rate ${median_ratio:-none}x the plain loop's in the median round (< 1.0; rounds ${worst_ratio:-none}-${best_ratio:-none})"

echo "== 2. assign --apply of 1000 cameras with verification and the address probe"
start_sim 1000 --arp-host 10.200.0.7
t0=$(ms_now)
seg_host "$cli" list -i "kv0-$id" --wait 5000 --expect 1000 >/dev/null 2>"$work/list.err"
t1=$(ms_now)
anchor_ms=$((t1 - t0))
echo "anchor: list of the same 1000 cameras: $((t1 - t0)) ms ($(cat "$work/list.err"))"
t0=$(ms_now)
seg_host "$cli" list -i "kv0-$id" --wait 5000 --expect 1000 --probe >/dev/null 2>"$work/probe.err"
t1=$(ms_now)
probe_list=$((t1 - t0))
echo "list --probe of the same cameras (1000 addresses probed at once): $probe_list ms"
probe_ms=$((probe_list - anchor_ms))
t0=$(ms_now)
seg_host "$cli" assign -i "kv0-$id" --range 10.200.0.1-10.200.15.254 --mask 255.255.0.0 \
    --gateway 10.200.0.1 --apply --wait 1000 --timeout 10 >"$work/assign.out" 2>"$work/assign.err" || true
t1=$(ms_now)
verified=$(grep -c '  verified$' "$work/assign.out" || true)
skipped=$(grep -c '^10.200.0.7  skipped: held by 02:00:0A:C8:00:07' "$work/assign.err" || true)
echo "assign --apply: $verified of 1000 verified, 10.200.0.7 skipped: $skipped, $((t1 - t0)) ms in all (1000 ms of it the discovery's --wait)"
[ "$verified" = 1000 ] && [ "$skipped" = 1 ] && [ $((t1 - t0)) -le 3000 ] \
    && verdict PASS "assign: 1000 verified with the probe in $((t1 - t0)) ms (<= 3000)" \
    || verdict MISS "assign: $verified verified, skipped $skipped, in $((t1 - t0)) ms"
[ "$probe_ms" -le 2000 ] && verdict PASS "probe: 1000 addresses in $probe_ms ms beyond the plain list (<= 2000)" \
    || verdict MISS "probe: 1000 addresses in $probe_ms ms beyond the plain list"

echo "== 3. watch of 5000 cameras at a 2 s interval, measured over ${watch_s} s"
start_sim 5000
seg_host_bg "$cli" watch -i "kv0-$id" --interval 2 >"$work/watch.out" 2>&1
watch_pid=$app_pid
n=0
while [ "$(grep -c ' appeared ' "$work/watch.out" || true)" -lt 5000 ]; do
    n=$((n + 1)); [ "$n" -lt 600 ] || { echo "watch: cameras did not appear" >&2; exit 1; }
    sleep 0.1
done
hz=$(getconf CLK_TCK)
w0=$(cpu_ticks "$watch_pid"); s0=$(cpu_ticks "$sim_pid"); t0=$(ms_now)
sleep "$watch_s"
w1=$(cpu_ticks "$watch_pid"); s1=$(cpu_ticks "$sim_pid"); t1=$(ms_now)
watch_pct=$(awk -v d=$((w1 - w0)) -v hz="$hz" -v ms=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * d / hz / (ms / 1000) }')
sim_pct=$(awk -v d=$((s1 - s0)) -v hz="$hz" -v ms=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * d / hz / (ms / 1000) }')
events=$(grep -vc ' appeared ' "$work/watch.out" || true)
echo "watch: ${watch_pct}% of one core; simulator answering the same discoveries: ${sim_pct}%; events after the first round: $events"
awk -v p="$watch_pct" 'BEGIN { exit !(p < 5) }' && verdict PASS "watch: ${watch_pct}% of one core (< 5)" \
    || verdict MISS "watch: ${watch_pct}% of one core (>= 5)"
kill -INT "$watch_pid"; wait "$watch_pid" 2>/dev/null || true; app_pid=""

echo "== 4. the same watch with --db, measured over ${watch_s} s: its share of a core and the database's writes"
db="$work/site.db"
seg_host_bg "$cli" watch -i "kv0-$id" --interval 2 --db "$db" >"$work/watchdb.out" 2>&1
watch_pid=$app_pid
n=0
while [ "$(grep -c ' appeared ' "$work/watchdb.out" || true)" -lt 5000 ]; do
    n=$((n + 1)); [ "$n" -lt 600 ] || { echo "watch --db: cameras did not appear" >&2; exit 1; }
    sleep 0.1
done
sleep 3  # the round that saw the last camera appear is committed at its end
files_before=$(stat -c '%s %Y' "$db" "$db-wal" | tr '\n' ' ')
w0=$(cpu_ticks "$watch_pid"); t0=$(ms_now)
sleep "$watch_s"
w1=$(cpu_ticks "$watch_pid"); t1=$(ms_now)
files_after=$(stat -c '%s %Y' "$db" "$db-wal" | tr '\n' ' ')
db_pct=$(awk -v d=$((w1 - w0)) -v hz="$hz" -v ms=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * d / hz / (ms / 1000) }')
kill -INT "$watch_pid"; wait "$watch_pid" 2>/dev/null || true; app_pid=""
db_bytes=$(( $(stat -c %s "$db") + $(stat -c %s "$db-wal" 2>/dev/null || echo 0) ))
echo "watch --db: ${db_pct}% of one core (without the database: ${watch_pct}%); database after 5000 cameras appeared: $db_bytes bytes"
[ "$files_before" = "$files_after" ] && verdict PASS "watch --db: no write while nothing changed" \
    || verdict MISS "watch --db wrote while nothing changed ($files_before -> $files_after)"
awk -v p="$db_pct" 'BEGIN { exit !(p <= 2) }' && verdict PASS "watch --db: ${db_pct}% of one core (<= 2)" \
    || verdict MISS "watch --db: ${db_pct}% of one core (> 2)"

echo "== 5. history of one camera out of a million events"
"$native/bench/cli_history_bench" "$work/history.db" 1000 1000 | tee "$work/history.txt"
one_ms=$(awk '$1 == "one-camera" { print $3 }' "$work/history.txt")
awk -v t="$one_ms" 'BEGIN { exit !(t <= 100) }' && verdict PASS "history of one camera: $one_ms ms (<= 100)" \
    || verdict MISS "history of one camera: $one_ms ms (> 100)"

echo "== verdicts"
printf '%s' "$verdicts"
case "$verdicts" in *MISS*) exit 1 ;; esac
