#!/bin/sh
# Wire test of the camera simulator on a private segment: the simulator plays
# its cameras in kc-ID on kv1-ID, camsim_client asks from kh-ID on kv0-ID.
#
#   camsim_wire.sh CAMSIM CLIENT SEGMENT_SH
#
# Needs root (namespaces, raw sockets); exits 77 (skipped) otherwise.
set -u
camsim="$1"
client="$2"
root=$(cd "$(dirname "$3")/.." && pwd)   # SEGMENT_SH is the repository's scripts/segment.sh
. "$root/scripts/lib/segment-run.sh"

seg_begin_test camsim_wire "csw$$"
seg_log="$work/sim.log"

dump_seq() {
    sed -n '1s/^# camsim dump seq=\([0-9]*\) .*/\1/p' "$work/dump.txt" 2>/dev/null
}

start_sim() {
    rm -f "$work/dump.txt" "$work/sim.log"
    seg_start_peer "$work/ready" 30 "" "$camsim" --iface "kv1-$id" --dump "$work/dump.txt" --ready "$work/ready" \
        --log "$work/sim.log" "$@" > "$work/sim.out" 2>&1 || seg_fail "simulator not ready ($*)"
    grep -q "^ready iface=kv1-$id " "$work/ready" || seg_fail "ready file: $(cat "$work/ready")"
    [ -f "$work/dump.txt" ] || seg_fail "no dump before ready"
}

# stop_sim [SIGNAL]: TERM unless named.
stop_sim() {
    before=$(dump_seq)
    kill -"${1:-TERM}" "$sim_pid"
    wait "$sim_pid"
    rc=$?
    sim_pid=""
    [ "$rc" = 0 ] || seg_fail "simulator exited with $rc on SIG${1:-TERM}"
    [ "$(dump_seq)" -gt "$before" ] || seg_fail "no dump written at exit"
    grep -q "^ready$" "$work/sim.out" || seg_fail "simulator did not print ready"
}

client() {
    seg_host "$client" --iface "kv0-$id" --dump "$work/dump.txt" "$@" || seg_fail "client: $*"
}

# --- 5,000 cameras, plain replies.
start_sim --count 5000 --seed 77
[ "$(grep -c '^camera ' "$work/dump.txt")" = 5000 ] || seg_fail "dump does not list 5000 cameras"
client discover
client scan-ap
client set-network 17 2 2
client set-network 4000 1 3
client set-network 42 2 0      # no interface/addressing pair: opcode 0x00
ssid32="ssid-of-exactly-32-characters-AB"
key64="KeySecret-0123456789012345678901234567890123456789012345678901234"
key64=$(printf '%.64s' "$key64")
client set-wireless 17 0 6 "$ssid32" "$key64"
client set-wireless 4999 1 1 "short" "KeySecret0"
client foreign-set
client discover                # the changed cameras are reported with their new state

before=$(dump_seq)
kill -USR1 "$sim_pid"
seg_wait_until 10 '[ "$(dump_seq)" -gt "$before" ]' || seg_fail "no dump on SIGUSR1"

grep -q "tx discovery burst frames=5000 " "$work/sim.log" || seg_fail "no discovery burst line in the log"
echo "camsim_wire: $(grep -m1 'tx discovery burst' "$work/sim.log" | sed 's/^\[[^]]*\] //')"
grep -q "user=\*\*\* password=\*\*\*" "$work/sim.log" || seg_fail "set-network not logged"
grep -q "key=\*\*\*" "$work/sim.log" || seg_fail "set-wireless not logged"
if grep -q -e "PwSecret" -e "KeySecret" -e "dialer" "$work/sim.log"; then
    seg_fail "a user name, password or key is in the log in clear"
fi
stop_sim
grep -q "^camera .* status=4 name=Set%20by%20test%2017 .* wlan_type=0 wlan_enc=6 ssid=$ssid32 key=$key64 " \
    "$work/dump.txt" || seg_fail "final dump lacks camera 17's changes"
[ "$(stat -c %a "$work/dump.txt")" = 600 ] || seg_fail "dump readable by others"

# --- Robustness modes: every kind of extra frame, on a few cameras.
start_sim --count 40 --seed 5 --duplicates --changed-ip 3 --malformed --flood 500
[ "$(grep -c ' alt_ip=' "$work/dump.txt")" = 3 ] || seg_fail "dump lacks the three changed addresses"
client --duplicates --malformed --flood 500 discover
client --duplicates --malformed --flood 500 scan-ap
client --duplicates --malformed --flood 500 set-network 2 1 1
stop_sim

# --- A camera file, and replies spaced out.
cat > "$work/cameras.txt" <<'CAMERAS'
# two access points, three cameras
ap bssid=06:00:00:00:00:01 mode=1 encrypt=2 signal=255 channel=6 ssid=Home%20net
ap bssid=06:00:00:00:00:02 mode=0 encrypt=0 signal=1 channel=11 ssid=
camera mac=02:00:00:00:00:0a ip=192.168.1.10 mask=255.255.255.0 gateway=192.168.1.1 port1=80 port2=554 status=1 name=Front%20door
camera mac=02:00:00:00:00:0b ip=192.168.1.11 status=6 wifi=1 user=pppoe password=12345678901234567890123456789012 aps=06:00:00:00:00:02,06:00:00:00:00:01
camera mac=02:00:00:00:00:0c ip=192.168.1.12 status=3 wifi=1 aps=06:00:00:00:00:01 name=abcdefghijklmnopqrstuvwxyz012345
CAMERAS
start_sim --cameras "$work/cameras.txt" --gap-us 20000
client discover
client scan-ap
# Three replies 20 ms apart take at least 40 ms on the wire.
us=$(sed -n 's/.*tx discovery burst frames=3 .* wire_us=\([0-9]*\).*/\1/p' "$work/sim.log" | head -n 1)
[ -n "$us" ] && [ "$us" -ge 40000 ] || seg_fail "gap not kept: burst took ${us:-?} us"
stop_sim INT

# --- A stop signal cuts a long burst short (30 replies 0.5 s apart).
start_sim --count 30 --gap-us 500000
client send-discover
seg_wait_until 20 'grep -q "op=01 discover" "$work/sim.log"' || seg_fail "discovery request not logged"
kill -TERM "$sim_pid"
seg_wait_until 10 '! kill -0 "$sim_pid" 2>/dev/null' ||
    { kill -KILL "$sim_pid"; seg_fail "simulator still sending 10 s after SIGTERM"; }
wait "$sim_pid"
rc=$?
sim_pid=""
[ "$rc" = 0 ] || seg_fail "simulator exited with $rc after an interrupted burst"
grep -q "tx discovery burst .* interrupted" "$work/sim.log" || seg_fail "interrupted burst not logged"

echo "camsim_wire: all passed"
