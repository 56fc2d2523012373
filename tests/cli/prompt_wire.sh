#!/bin/sh
# Ctrl+C at apply's PPPoE password prompt under Wine's console: apply asks
# only after discovery, with its stop handler installed, and Ctrl+C there
# ends it as stopped (130) with nothing sent to the camera.
#
#   prompt_wire.sh WINE CLI.EXE CAMSIM WINEPREFIX_TEMPLATE
#
# Needs root (namespaces, raw sockets); exits 77 (skipped) otherwise.
set -u
KESTROVA_WINE="$1"; cli="$2"; camsim="$3"; template="$4"
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/segment-run.sh"

seg_begin_test cli_prompt_wire "clp$$"
seg_log="$work/sim.log"
seg_copy_prefix "$template"
seg_start_peer "$work/ready" 30 "the simulator did not get ready" "$camsim" --iface "kv1-$id" --count 2 \
    --seed 4 --ready "$work/ready" --log "$work/sim.log" >/dev/null
mac=$("$camsim" --print-cameras --count 2 --seed 4 | sed -n 's/^camera mac=\([^ ]*\) .*/\1/p' | head -n 1)
[ -n "$mac" ] || seg_fail "no camera from the simulator"
printf 'mac,mode,pppoe_user\n%s,pppoe,prompt-test\n' "$mac" >"$work/plan.csv"

seg_host python3 "$root/tests/cli/prompt_interrupt.py" "$WINE64" "$cli" "$prefix" --apply "Z:$work/plan.csv" ||
    seg_fail "apply's prompt"
sets=$(grep -c "set-network camera" "$work/sim.log")
[ "$sets" = 0 ] || seg_fail "Ctrl+C at the prompt, yet $sets set request(s) reached the camera"
echo "cli_prompt_wire: PASS"
