#!/bin/sh
# DLLs planted beside the programs and in their current directory are never
# loaded: a wpcap.dll and an iphlpapi.dll of ours that mark their loading sit
# in the programs' folder and in the directory they run in, and Wine is told
# to prefer such native DLLs, as Windows (which has no built-in ones) would.
# First a program that loads by name shows that the plants would be taken
# from its folder; then kestrova-cli.exe lists the segment's adapter with its
# MAC and Kestrova.exe offers it in its adapter box, and no plant was loaded;
# last, a wpcap.dll in System32\Npcap is preferred to System32's.
#
#   dll_plant.sh BIN MARKING.dll LOADBYNAME.exe WINEPREFIX_TEMPLATE
#
# Needs root (namespaces); exits 77 (skipped) otherwise.
set -u
bin="$1"; marking="$2"; loadbyname="$3"; template="$4"
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/segment-run.sh"

seg_begin_test dll_plant "dp$$"
seg_show_logs() {
    seg_tail "$work/out" 20 "standard output"
    seg_tail "$work/err" 20 "standard error"
}

app="$work/app"; cwd="$work/cwd"
mkdir -p "$app" "$cwd"
for file in Kestrova.exe kestrova-cli.exe W32N55.dll; do
    cp "$bin/$file" "$app/" || seg_fail "no $bin/$file"
done
for dir in "$app" "$cwd"; do
    cp "$marking" "$dir/wpcap.dll"
    cp "$marking" "$dir/iphlpapi.dll"
done
cp "$loadbyname" "$app/"
[ -f "$template/system.reg" ] || seg_fail "no initialised wine prefix at $template"
seg_copy_prefix "$template"

export WINEDLLOVERRIDES="wpcap,iphlpapi=n,b"
# The display comes first: the prefix's desktop is made by whichever program
# starts it, and one made without a display has none for the window later.
seg_start_xvfb 30
markers() { ls "$app"/*.loaded "$cwd"/*.loaded 2>/dev/null; }
# Which plants were loaded, and by which program.
loaded() { for marker in $(markers); do printf '%s by %s; ' "$marker" "$(cat "$marker")"; done; }
# Every program runs with the plants' second folder as its current directory.
cd "$cwd" || seg_fail "cd $cwd"

# Runs a program; output in $work/out and $work/err, exit code in $rc.
run() {  # program [arguments...]
    seg_wine "$@" >"$work/out.raw" 2>"$work/err.raw" </dev/null
    rc=$?
    tr -d '\r' <"$work/out.raw" >"$work/out"
    tr -d '\r' <"$work/err.raw" >"$work/err"
}

# The plants work: a program that loads by name takes them from its folder.
# (The current directory comes after System32 in that search, where Wine
# has its own copies; on Windows it is reached when Npcap keeps wpcap.dll
# in its own folder. The plants there must stay unloaded all the same.)
for dll in wpcap.dll iphlpapi.dll; do
    run "$app/loadbyname.exe" "$dll"
    if [ "$rc" != 0 ] || [ ! -s "$app/$dll.loaded" ]; then
        seg_fail "control: the planted $dll beside the program was not loaded"
    fi
done
rm -f "$app"/*.loaded "$cwd"/*.loaded

# The command line lists the segment's adapter, with the MAC the system
# knows, and loads no plant.
kv0_mac=$(ip netns exec "kh-$id" cat "/sys/class/net/kv0-$id/address" | tr a-f A-F)
run "$app/kestrova-cli.exe" adapters --format csv
[ "$rc" = 0 ] || seg_fail "kestrova-cli adapters: exit code $rc"
grep -q ",$kv0_mac," "$work/out" || seg_fail "kestrova-cli adapters: kv0-$id ($kv0_mac) not listed"
[ -z "$(markers)" ] || seg_fail "kestrova-cli loaded a planted DLL: $(loaded)"
echo "dll_plant: kestrova-cli.exe listed kv0-$id, no plant loaded"

# The window offers the adapter in its adapter box and loads no plant.
seg_wine_via seg_host_bg "$app/Kestrova.exe" </dev/null >/dev/null 2>&1
run "$bin/kprobe.exe" wait-window "$KESTROVA_TITLE" 60000 combo 1000
[ "$rc" = 0 ] || seg_fail "kprobe: the window or its adapter box did not answer"
grep -q "kv0-$id" "$work/out" || seg_fail "the window's adapter box lacks kv0-$id"
run "$bin/kprobe.exe" wait-window "$KESTROVA_TITLE" 10000 close
wait "$app_pid" 2>/dev/null
app_pid=""
[ -z "$(markers)" ] || seg_fail "Kestrova loaded a planted DLL: $(loaded)"
echo "dll_plant: Kestrova.exe offered kv0-$id, no plant loaded"

# Npcap's own folder comes first: a wpcap.dll there (here the marking one,
# which lacks the capture functions) is the one loaded, not Wine's in System32.
npcap="$prefix/drive_c/windows/system32/Npcap"
mkdir -p "$npcap"
cp "$marking" "$npcap/wpcap.dll"
run "$app/kestrova-cli.exe" adapters
[ -s "$npcap/wpcap.dll.loaded" ] || seg_fail "the wpcap.dll in System32\\Npcap was not loaded"
[ "$rc" = 1 ] || seg_fail "kestrova-cli adapters with an unusable capture library: exit code $rc, expected 1"
[ -z "$(markers)" ] || seg_fail "kestrova-cli loaded a planted DLL: $(loaded)"
echo "dll_plant: the wpcap.dll in System32\\Npcap came first"
echo "dll_plant: PASS"
