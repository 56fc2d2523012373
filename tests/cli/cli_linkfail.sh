#!/bin/sh
# kestrova-cli when its link fails, on a private segment against the camera
# simulator, natively or under Wine: watch says link-failed once the adapter
# goes down under it and keeps watching (natively it says link-back once the
# adapter is up again, and a Ctrl+C still ends it), and with the adapter down
# a set and a list end with exit code 1, name the adapter and print no
# result as if anything had been sent or found.
#
#   cli_linkfail.sh native CLI CAMSIM
#   cli_linkfail.sh wine   CLI.EXE CAMSIM WINEPREFIX_TEMPLATE
#
# Needs root (namespaces, raw sockets); exits 77 (skipped) otherwise.
set -u
mode="$1"; cli="$2"; camsim="$3"; template="${4:-}"
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/segment-run.sh"

seg_begin_test cli_linkfail "clf$$"
seg_name="cli_linkfail ($mode)"
seg_log="$work/sim.log"
seg_show_logs() {
    seg_tail "$work/out" 10 "standard output"
    seg_tail "$work/err" 10 "standard error"
    seg_tail "$work/sim.log" 10 "simulator log"
}
[ "$mode" = native ] || seg_copy_prefix "$template"

run_cli() {  # seg_host or seg_host_bg, arguments...
    runner="$1"
    shift
    if [ "$mode" = wine ]; then seg_wine_via "$runner" "$cli" "$@"; else "$runner" "$cli" "$@"; fi
}
adapter_down() { ip -n "kh-$id" link set "kv0-$id" down; }
adapter_up() { ip -n "kh-$id" link set "kv0-$id" up; }

seg_start_peer "$work/ready" 30 "the simulator did not get ready" "$camsim" --iface "kv1-$id" --count 6 \
    --seed 9 --ready "$work/ready" --log "$work/sim.log" >/dev/null
mac=$("$camsim" --print-cameras --count 6 --seed 9 | sed -n 's/^camera mac=\([^ ]*\) .*/\1/p' | head -n 1)
[ -n "$mac" ] || seg_fail "no camera from the simulator"

# watch: every camera appears, then the adapter goes down under it.
run_cli seg_host_bg watch --interval 0.5 >"$work/out" 2>"$work/err" </dev/null
watch_pid=$app_pid
seg_wait_until 60 '[ "$(grep -c " appeared " "$work/out")" -ge 6 ]' || seg_fail "watch: not every camera appeared"
adapter_down
seg_wait_until 30 'grep -q " link-failed .*kv0-$id.* reason=" "$work/out"' || seg_fail "watch: no link-failed line when its adapter went down"
# It rides the failure out: still running a few intervals later, no camera said offline.
sleep 2
kill -0 "$watch_pid" 2>/dev/null || seg_fail "watch ended when its adapter went down"
if grep -q " offline " "$work/out"; then seg_fail "watch: cameras said offline while the link was down"; fi
if [ "$mode" = native ]; then
    adapter_up
    seg_wait_until 60 'grep -q " link-back .*kv0-$id" "$work/out"' || seg_fail "watch: no link-back line once the adapter was up again"
    kill -INT "$watch_pid"
    seg_wait_until 30 '! kill -0 "$watch_pid" 2>/dev/null' || seg_fail "watch did not end on Ctrl+C"
    wait "$watch_pid"
    rc=$?
    app_pid=""
    [ "$rc" = 0 ] || [ "$rc" = 130 ] || seg_fail "watch ended with $rc on Ctrl+C"
    [ "$(grep -c " link-failed " "$work/out")" = 1 ] || seg_fail "watch: the failure was said more than once"
    adapter_down
else
    # Wine's adapter list does not follow the interface: the watch is ended here.
    kill "$watch_pid" 2>/dev/null
    wait "$watch_pid" 2>/dev/null
    app_pid=""
fi

# With the adapter down: nothing is sent, found or verified.
for command in "set $mac --name Unsent --no-verify" "set $mac --name Unsent --timeout 2" "list --wait 500"; do
    # shellcheck disable=SC2086  # the command's words
    run_cli seg_host $command >"$work/out.raw" 2>"$work/err.raw" </dev/null
    rc=$?
    tr -d '\r' <"$work/out.raw" >"$work/out"
    tr -d '\r' <"$work/err.raw" >"$work/err"
    [ "$rc" = 1 ] || seg_fail "$command with the adapter down: exit code $rc, expected 1"
    grep -q "kv0-$id" "$work/err" || seg_fail "$command with the adapter down: standard error does not name the adapter"
    if grep -q -e "sent" -e "verified" -e "cameras" "$work/out"; then
        seg_fail "$command with the adapter down: a result as if it had worked"
    fi
done
if grep -q "Unsent" "$work/sim.log"; then seg_fail "a set reached the camera with the adapter down"; fi

# Up again, the same program works: the failures were the adapter's.
adapter_up
run_cli seg_host list --wait 1500 >"$work/out" 2>"$work/err" </dev/null
rc=$?
[ "$rc" = 0 ] || seg_fail "list with the adapter up again: exit code $rc"

# The adapter taken down in the middle of a listing: the cameras' replies
# come 150 ms apart, the adapter goes down once a few have arrived. The
# failure is named, the exit code is 1, and the cameras heard are printed.
# (Natively: Wine's adapter list does not follow the interface.)
if [ "$mode" = native ]; then
    seg_stop_peer
    seg_start_peer "$work/ready" 30 "the simulator did not get ready" "$camsim" --iface "kv1-$id" --count 23 \
        --seed 9 --gap-us 150000 --ready "$work/ready" --log "$work/sim.log" >/dev/null
    rx_packets() { ip -s -n "kh-$id" link show "kv0-$id" | awk '/RX:/ { getline; print $2; exit }'; }
    before=$(rx_packets)
    run_cli seg_host_bg list --wait 10s --format csv >"$work/out" 2>"$work/err" </dev/null
    list_pid=$app_pid
    seg_wait_until 60 '[ "$(rx_packets)" -ge $((before + 4)) ]' || seg_fail "list: no replies came"
    adapter_down
    seg_wait_until 30 '! kill -0 "$list_pid" 2>/dev/null' || seg_fail "list did not end when its adapter went down"
    wait "$list_pid"
    rc=$?
    app_pid=""
    adapter_up
    [ "$rc" = 1 ] || seg_fail "list with the adapter taken down mid-way: exit code $rc, expected 1"
    grep -q "the link failed: kv0-$id: cannot receive: " "$work/err" ||
        seg_fail "list with the adapter taken down mid-way: the failure is not named"
    rows=$(($(wc -l <"$work/out") - 1))
    [ "$rows" -ge 1 ] && [ "$rows" -lt 23 ] ||
        seg_fail "list with the adapter taken down mid-way: $rows cameras printed, expected those heard"
    grep -q "^$rows cameras\$" "$work/err" || seg_fail "list with the adapter taken down mid-way: no count"
fi

echo "cli_linkfail ($mode): all checks passed"
