#!/bin/sh
# The Wireshark dissector on captures of the camera simulator: camsim plays
# its cameras in kc-ID and writes everything it receives and sends (--pcap),
# camsim_client sends every kind of request from kh-ID, and dissector_check
# compares what tshark shows for each frame with the simulator's cameras;
# then again on a copy whose frames are cut short at every field.
#
#   dissector_capture.sh CAMSIM CLIENT CHECK DISSECTOR SEGMENT_SH
#
# Needs root (namespaces, raw sockets) and tshark; exits 77 (skipped) otherwise.
set -u
camsim="$1"
client="$2"
check="$3"
dissector="$4"
root=$(cd "$(dirname "$5")/.." && pwd)   # SEGMENT_SH is the repository's scripts/segment.sh
. "$root/scripts/lib/segment-run.sh"

seg_need_root dissector_capture
if ! command -v tshark >/dev/null; then
    echo "dissector_capture: tshark is not installed (scripts/setup.sh installs it), skipped"
    exit 77
fi
seg_begin_test dissector_capture "dsc$$"
seg_log="$work/sim.log"

# capture NAME "CAMSIM OPTIONS" "CLIENT OPTIONS" COMMAND...: one simulator
# run with its capture, then the check; commands are separated by ";".
capture() {
    name="$1"
    sim_options="$2"
    client_options="$3"
    shift 3
    # shellcheck disable=SC2086 # the option lists are split on purpose
    "$camsim" --print-cameras $sim_options > "$work/$name.before" || seg_fail "$name: --print-cameras"
    # shellcheck disable=SC2086
    seg_start_peer "$work/ready" 30 "" "$camsim" --iface "kv1-$id" $sim_options --pcap "$work/$name.pcap" \
        --dump "$work/$name.dump" --ready "$work/ready" --log "$work/sim.log" > /dev/null 2>&1 ||
        seg_fail "$name: simulator not ready"
    for request in "$@"; do
        # shellcheck disable=SC2086
        seg_host "$client" --iface "kv0-$id" --dump "$work/$name.dump" $client_options $request \
            > /dev/null || seg_fail "$name: client $request"
    done
    kill -TERM "$sim_pid"
    wait "$sim_pid" || seg_fail "$name: simulator exited with $?"
    sim_pid=""
    malformed=""
    case "$sim_options" in *--malformed*) malformed="--malformed" ;; esac
    for shorten in "" "--shorten $work/$name-short.pcap"; do
        # shellcheck disable=SC2086
        "$check" --tshark "$(command -v tshark)" --dissector "$dissector" --pcap "$work/$name.pcap" \
            --before "$work/$name.before" --after "$work/$name.dump" $malformed $shorten ||
            seg_fail "$name: dissector check ${shorten:+on frames cut short}"
    done
    echo "dissector_capture: $name passed, whole and with its frames cut short"
}

ssid32="ssid-of-exactly-32-characters-AB"
capture plain "--count 30 --seed 9" "" \
    "discover" "scan-ap" "set-network 2 2 3" "set-network 7 2 0" "set-wireless 3 1 6 Home%net SecretKey-123" \
    "set-wireless 11 0 2 $ssid32 0123456789abcdef0123456789" "discover"
capture modes "--count 12 --seed 4 --duplicates --changed-ip 2 --malformed --flood 20" \
    "--duplicates --malformed --flood 20" \
    "discover" "scan-ap" "set-network 1 1 2" "set-wireless 4 0 0 open-net x" "discover"
capture spaced "--count 8 --seed 11 --gap-us 2000 --changed-ip 8" "" "discover" "scan-ap" "set-network 5 1 3" "set-wireless 6 1 4 net13 abcdefghijklm"

echo "dissector_capture: all passed"
