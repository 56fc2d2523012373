#!/bin/sh
# Runs the demo command headless and checks what a newcomer gets: every
# simulated camera listed by the window, the title and the status text, a
# screenshot, exit code 1, and nothing of the demo left behind.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
. "$root/scripts/lib/segment-run.sh"
out=$(mktemp /tmp/kestrova-demo-check.XXXXXX)
shot="$out.png"
pcap="$out.pcap"
trap 'rm -f "$out" "$shot" "$pcap"' EXIT

# The demo's programs are this tree's Kestrova.exe and the simulator on the
# demo's segment; the same program of another tree (the fresh-tree check's
# demo, running beside this one) is not the demo's, nor are those that were
# running before it (another test's, a user's).
app="$root/build/x86_64/bin/Kestrova.exe"
running_before=$(pgrep -f "$app" | sort | tr '\n' ' ')
KESTROVA_DEMO_SHOT="$shot" ./scripts/demo.sh --headless --pcap "$pcap" >"$out" 2>&1 || { cat "$out"; echo "demo failed"; exit 1; }
# Lines printed by Windows programs end in CR LF.
sed -i 's/\r$//' "$out"
cat "$out"
fail() { echo "demo check: $*" >&2; exit 1; }

grep -qxF "$KESTROVA_TITLE" "$out" || fail "no window title"
grep -qx "Ready" "$out" || fail "no status text"
grep -q "^demo: Kestrova exited with code 1$" "$out" || fail "exit code is not 1"
[ -s "$shot" ] || fail "no screenshot"
grep -q "^demo: screenshot saved to $shot$" "$out" || fail "screenshot path not printed"

# Every simulated camera, as the simulator describes it, in a listed row.
n=0
for mac in $(build/native/camsim/camsim --print-cameras --count 12 --seed 2026 |
             sed -n 's/^camera mac=\([0-9a-f:]*\) .*/\1/p' | tr 'a-f' 'A-F'); do
    grep -q "^$mac | " "$out" || fail "camera $mac not listed"
    n=$((n + 1))
done
[ "$n" -eq 12 ] || fail "expected 12 simulated cameras, found $n"
rows=$(grep -c "^[0-9A-F][0-9A-F]:.* | .* | " "$out" || true)
[ "$rows" -eq 12 ] || fail "the window listed $rows rows, not 12"

# The demo's traffic is kept: Kestrova's discovery request and every camera's
# reply, as the dissector reads them.
grep -q "^demo: traffic saved to $pcap$" "$out" || fail "capture path not printed"
[ -s "$pcap" ] || fail "no capture"
if command -v tshark >/dev/null; then
    shown=$(tshark -n -X lua_script:tools/wireshark/kestrova.lua -r "$pcap" -T fields -e kestrova.opcode \
            -e kestrova.mac 2>/dev/null | sort -u)
    echo "$shown" | grep -q "^0x01" || fail "no discovery request in the capture"
    for mac in $(build/native/camsim/camsim --print-cameras --count 12 --seed 2026 |
                 sed -n 's/^camera mac=\([0-9a-f:]*\) .*/\1/p'); do
        echo "$shown" | grep -q "^0x[1-6]2	$mac$" || fail "no reply of camera $mac in the capture"
    done
fi

# Nothing of the demo stays: namespaces, simulator, program.
id=$(sed -n 's/^demo: private segment \([A-Za-z0-9]*\) .*/\1/p' "$out")
[ -n "$id" ] || fail "the demo did not name its segment"
if ip netns list | grep -qw -e "kh-$id" -e "kc-$id"; then fail "the demo's namespaces are left: $(ip netns list)"; fi
# The simulator counts only when it played the demo's own segment: other
# segments may be busy meanwhile.
for pid in $(pgrep -f "$app|camsim --iface kv1-$id( |$)" | sort); do
    case " $running_before " in
        *" $pid "*) ;;
        *) fail "a process of the demo is still running: $(ps -o args= -p "$pid" || true)" ;;
    esac
done
echo "demo check: passed"
