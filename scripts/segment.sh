#!/bin/sh
# A private Ethernet segment for tests, demos and benchmarks: two network
# namespaces joined by a veth pair, so no frame ever reaches a real network.
#
#   segment.sh up ID     creates namespaces kh-ID (host side, where Kestrova
#                        runs) and kc-ID (camera side), joined by kv0-ID (in
#                        kh-ID) and kv1-ID (in kc-ID)
#   segment.sh down ID   removes them again (quietly, if already gone)
#
# ID: at most 11 letters or digits (interface names hold 15 characters).
set -eu
cmd="${1:-}"
id="${2:-}"
case "$id" in
    ''|*[!A-Za-z0-9]*) echo "usage: $0 up|down ID (letters and digits, at most 11)" >&2; exit 2 ;;
esac
[ ${#id} -le 11 ] || { echo "segment id too long: $id" >&2; exit 2; }

case "$cmd" in
up)
    "$0" down "$id"
    ip netns add "kh-$id"
    ip netns add "kc-$id"
    ip link add "kv0-$id" type veth peer name "kv1-$id"
    ip link set "kv0-$id" netns "kh-$id"
    ip link set "kv1-$id" netns "kc-$id"
    for ns in "kh-$id" "kc-$id"; do ip -n "$ns" link set lo up; done
    ip -n "kh-$id" link set "kv0-$id" up
    ip -n "kc-$id" link set "kv1-$id" up
    # No addresses and no IPv6 chatter: only the frames a test sends are seen.
    for pair in "kh-$id kv0-$id" "kc-$id kv1-$id"; do
        set -- $pair
        ip netns exec "$1" sh -c "echo 1 > /proc/sys/net/ipv6/conf/$2/disable_ipv6" 2>/dev/null || true
    done
    ;;
down)
    for ns in "kh-$id" "kc-$id"; do
        if ip netns list | grep -qw "$ns"; then
            # Anything still running in the namespace goes with it.
            pids=$(ip netns pids "$ns" 2>/dev/null || true)
            [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
            ip netns del "$ns" 2>/dev/null || true
        fi
    done
    ;;
*)
    echo "usage: $0 up|down ID" >&2; exit 2 ;;
esac
