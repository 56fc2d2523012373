#!/bin/sh
# Kestrova.exe lists every simulated camera of a private segment in its
# window: the simulator plays a dozen cameras, the program runs on the
# segment's other side, kprobe.exe presses "Find IP Cam" and reads the list,
# and every camera the simulator describes is in a row of its own. Run by
# scripts/i686-wire-guest.sh with the 32-bit programs (KESTROVA_WINE names
# the loader); works with any build whose bin/ holds Kestrova.exe, kprobe.exe
# and W32N55.dll.
#
#   i686-window-check.sh BUILD CAMSIM      (BUILD/wineprefix: an initialised prefix)
set -u
build="$1"; camsim="$2"
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/segment-run.sh"
cameras=12

seg_begin_test window-check "wc$$"
seg_log="$work/camsim.log"
seg_show_logs() {
    seg_tail "$work/camsim.log" 10 "simulator log"
    seg_tail "$work/rows" 20 "rows"
}
seg_start_peer "$work/ready" 30 "the simulator did not get ready" "$camsim" --iface "kv1-$id" --count "$cameras" \
    --seed 2026 --ready "$work/ready" --log "$work/camsim.log" >/dev/null
seg_copy_prefix "$build/wineprefix"
seg_start_xvfb 30
seg_wine_via seg_host_bg "$build/bin/Kestrova.exe" </dev/null >/dev/null 2>&1
probe="$build/bin/kprobe.exe"
seg_wine "$probe" wait-window "$KESTROVA_TITLE" 120000 find 1001 1003 60000 wait-rows 1003 "$cameras" 60000 \
    rows 1003 </dev/null 2>/dev/null | tr -d '\r' >"$work/rows" || seg_fail "kprobe: the window did not list the cameras"
seg_wine "$probe" wait-window "$KESTROVA_TITLE" 10000 close >/dev/null 2>&1 </dev/null || true
wait "$app_pid" 2>/dev/null
app_pid=""

n=0
for mac in $("$camsim" --print-cameras --count "$cameras" --seed 2026 |
             sed -n 's/^camera mac=\([0-9a-f:]*\) .*/\1/p' | tr 'a-f' 'A-F'); do
    grep -q "^$mac | " "$work/rows" || seg_fail "camera $mac not listed"
    n=$((n + 1))
done
[ "$n" = "$cameras" ] || seg_fail "the simulator described $n cameras, not $cameras"
rows=$(grep -c "^[0-9A-F][0-9A-F]:.* | .* | " "$work/rows" || true)
[ "$rows" = "$cameras" ] || seg_fail "the window listed $rows rows, not $cameras"
echo "window-check: Kestrova.exe listed all $cameras cameras: PASS"
