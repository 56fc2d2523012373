#!/bin/sh
# Kestrova's window at 96, 144 and 192 DPI (the system DPI Wine reads from
# LogPixels): for each, a screenshot, and the probe's verdict that no control
# of the finder view is clipped, overlaps another or cuts its text; across
# them, that the view and its list columns grow with the DPI. Then, in a
# prefix without the packet-capture library, the start-up warning over a
# window that runs on.
#   dpi-layout.sh KESTROVA_EXE LAYOUTPROBE_EXE WINE_RUN SHOTS_DIR
set -eu
# Nothing here needs a network: a namespace holding only loopback. The
# display (one of its own, large enough for the window at 192 DPI) is started
# first, here, in the caller's namespace: a server started inside a namespace
# of its own sees none of the other servers there, takes display :0 whoever
# has it, points its socket file at itself and removes it when it ends, so
# that another test's programs reach the wrong display or none at all.
if [ -z "${KESTROVA_ISOLATED:-}" ]; then
    display_dir=$(mktemp -d /tmp/kestrova-dpi-display.XXXXXX)
    xvfb_pid=""
    trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$display_dir"' EXIT
    trap 'exit 130' INT TERM HUP
    # A server started at the same moment as another one may fail to load
    # its keyboard map and die: it is started again.
    tries=0
    number=""
    while [ -z "$number" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 10 ] || { cat "$display_dir/xvfb.log" >&2; echo "dpi layout: no virtual display" >&2; exit 1; }
        rm -f "$display_dir/display"
        Xvfb -displayfd 3 -screen 0 2400x1800x24 -nolisten tcp 3>"$display_dir/display" >"$display_dir/xvfb.log" 2>&1 &
        xvfb_pid=$!
        n=0
        while [ ! -s "$display_dir/display" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ "$n" -lt 400 ]; do
            n=$((n + 1))
            sleep 0.05
        done
        if [ -s "$display_dir/display" ]; then
            number=$(cat "$display_dir/display")
        else
            kill "$xvfb_pid" 2>/dev/null || true
            wait "$xvfb_pid" 2>/dev/null || true
            xvfb_pid=""
        fi
    done
    DISPLAY=":$number"
    export DISPLAY
    status=0
    KESTROVA_ISOLATED=1 unshare --net -- sh "$0" "$@" || status=$?
    exit "$status"
fi
ip link set lo up 2>/dev/null || true
app="$1"; probe="$2"; wine_run="$3"; shots="$4"
title="Quillmar v1.57"
apply_id=$(sed -n 's/^#define IDC_APPLY  *\([0-9]*\).*/\1/p' "$(dirname "$0")/../../app/resource.h")
show_id=$(sed -n 's/^#define IDC_SHOW_CAMERA  *\([0-9]*\).*/\1/p' "$(dirname "$0")/../../app/resource.h")
[ -n "$apply_id" ] && [ -n "$show_id" ] || { echo "dpi layout: no button ids in app/resource.h" >&2; exit 1; }
work=$(mktemp -d /tmp/kestrova-dpi.XXXXXX)
cleanup() {
    WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "dpi layout: $*" >&2; exit 1; }
mkdir -p "$shots"

# A prefix of its own, copied from the build's (made first if need be).
KESTROVA_PREFIX_ONLY=1 "$wine_run"
template=$(sed -n 's/^TEMPLATE="\(.*\)"$/\1/p' "$wine_run")
[ -f "$template/system.reg" ] || fail "no wine prefix at $template"
(flock -s 9; cp -a "$template" "$work/prefix") 9>"$template.lock"
WINEPREFIX="$work/prefix"
WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX WINEDEBUG
wine=/usr/lib/wine/wine64

set_dpi() {
    for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || fail "cannot set LogPixels"
    done
    # Read by each program as it starts, from the server that holds it.
}

# Starts the program, runs the probe's commands on it, closes it, and
# checks that it ended as a closed window does (exit code 1).
run() {  # name probe-commands...
    name="$1"; shift
    "$wine" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    rc=0
    "$wine" "$probe" wait "$title" 60000 "$@" >"$work/$name.txt" 2>&1 || rc=$?
    tr -d '\r' <"$work/$name.txt" >"$work/$name.out"
    import -window root "$shots/$name.png" 2>/dev/null || true
    "$wine" "$probe" wait "$title" 5000 close >/dev/null 2>&1 || true
    # A program that does not close within a minute is a failure, not a hang.
    n=0
    while kill -0 "$app_pid" 2>/dev/null && [ $n -lt 600 ]; do n=$((n + 1)); sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && { kill "$app_pid"; /usr/lib/wine/wineserver -k; cat "$work/$name.out"; fail "$name: Kestrova did not close"; }
    app_rc=0
    wait "$app_pid" || app_rc=$?
    # Nothing of this run is left for the next one (waiting for the server
    # to go by itself can take as long as its desktop lingers).
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    # Gone before the next run's registry change, or its saving could undo it.
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    cat "$work/$name.out"
    # What the program itself said, when it did not run as a window does.
    if [ "$app_rc" != 1 ]; then
        tr -d '\r' <"$work/app.log" | tail -40 >&2
    fi
    [ "$app_rc" = 1 ] || fail "$name: Kestrova exited with $app_rc, not 1"
    return $rc
}
value() { sed -n "s/^$2 //p" "$work/$1.out"; }

for dpi in 96 144 192; do
    set_dpi $dpi
    run "dpi-$dpi" warning layout || fail "layout at $dpi DPI (screenshot $shots/dpi-$dpi.png)"
    [ "$(value dpi-$dpi dpi)" = "$dpi" ] || fail "the system DPI is $(value dpi-$dpi dpi), not $dpi"
    [ "$(value dpi-$dpi warning)" = "" ] && grep -qx "no warning" "$work/dpi-$dpi.out" ||
        fail "a warning at start with the packet-capture library there"
done

# Everything grows with the DPI (the view is laid out in dialog units of a
# font that grows; the columns are set in pixels for 96 DPI and scaled).
ratio_ok() {  # small large dpi: large/small within 15 % of dpi/96
    awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { r = b / a; want = d / 96; exit !(r > want * 0.85 && r < want * 1.15) }'
}
for dpi in 144 192; do
    for what in view; do
        w96=$(value dpi-96 "$what" | cut -dx -f1); w=$(value dpi-$dpi "$what" | cut -dx -f1)
        h96=$(value dpi-96 "$what" | cut -dx -f2); h=$(value dpi-$dpi "$what" | cut -dx -f2)
        ratio_ok "$w96" "$w" $dpi && ratio_ok "$h96" "$h" $dpi ||
            fail "the $what is ${w}x$h at $dpi DPI and ${w96}x$h96 at 96 DPI"
    done
    value dpi-96 column | while read -r column width96; do
        width=$(value dpi-$dpi "column $column")
        ratio_ok "$width96" "$width" $dpi || fail "column $column is $width px at $dpi DPI and $width96 px at 96 DPI"
    done
done
echo "dpi layout: 96, 144 and 192 DPI: $(value dpi-96 controls) controls, none clipped, overlapping or cut; view $(value dpi-96 view), $(value dpi-144 view), $(value dpi-192 view); screenshots in $shots"

# The checks can fail: with a button moved onto another from outside and
# the frame made smaller, the probe names the moved button. (Wine places a
# window moved from another process by coordinates scaled its own way, so
# the button may land outside the view rather than on the other one: either
# is a fault the probe must see.)
set_dpi 96
if run spoiled spoil $apply_id $show_id layout; then
    fail "a spoiled layout passed"
fi
[ "$(value spoiled dpi)" = 96 ] || fail "the spoiled run is at $(value spoiled dpi) DPI, not 96"
grep -Eq "^problem: Button $apply_id .*(is clipped|overlaps)" "$work/spoiled.out" ||
    fail "the probe did not see the moved button"
echo "dpi layout: a spoiled layout is caught: $(grep -c '^problem:' "$work/spoiled.out") problem(s)"

# Without the packet-capture library: warned, and the window runs on.
set_dpi 96
rm -f "$WINEPREFIX/drive_c/windows/system32/wpcap.dll" "$WINEPREFIX/drive_c/windows/system32/Npcap/wpcap.dll"
run no-npcap warning dismiss layout || fail "without Npcap the window did not run on"
grep -q "^warning: Npcap, the packet driver Kestrova needs, is not installed" "$work/no-npcap.out" ||
    fail "no warning without the packet-capture library"
echo "dpi layout: without Npcap: warned, the window runs on"
