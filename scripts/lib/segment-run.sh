# A run on a private segment (sourced by the wire tests, the demo and the
# benchmarks): the segment itself, the camera side's program, a virtual
# display, a wine prefix living in the segment's host-side namespace, and
# one cleanup that removes all of it whatever happens.
#
# Expects $root (the repository). seg_begin sets:
#   id       the segment: namespaces kh-$id (Windows side) and kc-$id
#            (camera side), joined by kv0-$id and kv1-$id
#   work     a scratch directory, removed at the end
#   prefix   $work/prefix, the run's own wine prefix (seg_copy_prefix)
# and the cleanup stops what the run started: $app_pid (set it when the
# script starts a program in the background), $sim_pid (seg_start_peer),
# $xvfb_pid (seg_start_xvfb) and the prefix's wine server.
# Besides these (and DISPLAY, which seg_start_xvfb exports), the functions
# set nothing of the caller's: their own variables are local.
#
# A script may set, after sourcing:
#   seg_name        how messages name the run (default: seg_begin's name)
#   seg_winedebug   WINEDEBUG of seg_wine (default: the caller's, else -all)
#   seg_log         a log shown (seg_log_lines lines, as "--- $seg_log_what
#                   log") when the run fails
# and redefine seg_show_logs to show other logs when the run fails, and
# seg_at_cleanup to keep files before $work goes.

# shellcheck disable=SC2034,SC2154,SC3043  # $root is the sourcing script's; the names set here are for it; "local" is in every sh Debian ships (dash, bash, busybox)

# The main window's title, as the window tests and the demo find it.
KESTROVA_TITLE="Quillmar v1.57"
# The i686 tree's tests name the 32-bit loader (the x86_64 tree keeps wine64).
WINE64="${KESTROVA_WINE:-/usr/lib/wine/wine64}"

seg_name=""
id=""
work=""
prefix=""
app_pid=""
sim_pid=""
xvfb_pid=""
seg_winedebug="${WINEDEBUG:--all}"
seg_log=""
seg_log_what=simulator
seg_log_lines=20

seg_at_cleanup() { :; }

seg_show_logs() { seg_tail "$seg_log" "$seg_log_lines" "$seg_log_what log"; }

seg_tail() {  # file, lines, title: the file's last lines, if it is there
    [ -n "$1" ] && [ -f "$1" ] || return 0
    echo "--- $3 (last lines)"
    tail -n "$2" "$1"
}

# A test that needs namespaces and raw sockets is skipped (77) without root.
seg_need_root() {  # name
    [ "$(id -u)" = 0 ] && return 0
    echo "$1: needs root, skipped"
    exit 77
}

# A test's run: skipped without root, failed when the segment cannot be made.
seg_begin_test() {  # name, segment id
    seg_need_root "$1"
    seg_begin "$1" "$2" || seg_fail "segment up"
}

seg_fail() {  # message: the run ends with 1, its logs shown by the cleanup
    echo "$seg_name: FAIL: $*" >&2
    exit 1
}

seg_cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    if [ -n "$prefix" ] && [ -d "$prefix" ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    seg_stop_peer
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    [ "$status" -eq 0 ] || seg_show_logs
    [ -z "$work" ] || seg_at_cleanup
    [ -z "$id" ] || "$root/scripts/segment.sh" down "$id" || true
    [ -z "$work" ] || rm -rf "$work"
    exit "$status"
}

seg_begin() {  # name (for messages and the scratch directory), segment id
    seg_name="$1"
    work=$(mktemp -d "/tmp/kestrova-$1.XXXXXX")
    prefix="$work/prefix"
    trap seg_cleanup EXIT
    trap 'exit 130' INT TERM HUP
    id="$2"
    "$root/scripts/segment.sh" up "$id"
}

# Polls a condition, a shell command evaluated each time (so that it sees the
# script's variables as they are then), every 0.1 s until it holds or SECONDS
# have passed by the clock (slow evaluations on a loaded machine count too).
seg_wait_until() {  # seconds, command...
    local seg_deadline
    seg_deadline=$(($(date +%s) + $1))
    shift
    while ! eval "$*"; do
        [ "$(date +%s)" -le "$seg_deadline" ] || return 1
        sleep 0.1
    done
}

seg_wait_file() {  # path, seconds [, process that must stay alive [, message on failure]]
    local seg_waited_file="$1" seg_waited_for="${3:-}"
    # shellcheck disable=SC2016  # expanded when evaluated
    seg_wait_until "$2" '[ -s "$seg_waited_file" ] ||
        { [ -n "$seg_waited_for" ] && ! kill -0 "$seg_waited_for" 2>/dev/null; }'
    [ -s "$1" ] && return 0
    echo "$seg_name: ${4:-timed out waiting for $1}" >&2
    return 1
}

# Starts a program on the camera side in the background and waits until it
# has written its ready file.
seg_start_peer() {  # ready file, seconds, message on failure, program [arguments...]
    local ready="$1" seconds="$2" message="$3"
    shift 3
    rm -f "$ready"
    ip netns exec "kc-$id" "$@" &
    sim_pid=$!
    seg_wait_file "$ready" "$seconds" "$sim_pid" "$message"
}

seg_stop_peer() {
    [ -n "$sim_pid" ] || return 0
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

# A prefix of the run's own, so that its wine server lives in the segment's
# host-side namespace and sees only that segment: a copy of an initialised
# one (the build's), or a new one (created by the first program, or at once
# with "init").
seg_copy_prefix() {  # prefix to copy [init]
    if [ -f "$1/system.reg" ]; then
        cp -a "$1" "$prefix"
    else
        mkdir -p "$prefix"
        if [ "${2:-}" = init ]; then
            seg_wine wineboot --init >/dev/null 2>&1
            # Created once its server has written everything and gone.
            ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w
        fi
    fi
}

# A virtual display; the run fails when it is not up within SECONDS. A
# server started at the same moment as another one (tests run side by side)
# may fail to load its keyboard map and die: it is started again.
seg_start_xvfb() {  # [seconds (default 20)]; exports DISPLAY
    local seconds="${1:-20}" tries=0
    while :; do
        tries=$((tries + 1))
        rm -f "$work/display"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        seg_wait_file "$work/display" "$seconds" "$xvfb_pid" "" 2>/dev/null && break
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
        [ "$tries" -lt 10 ] || { cat "$work/xvfb.log" >&2; seg_fail "the virtual display did not start within $seconds s"; }
    done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

# A program on the segment's host side. In the background (seg_host_bg),
# $app_pid is the program itself, so that a signal sent to it reaches the
# program (as Ctrl+C would) and the cleanup stops it.
seg_host() {  # program [arguments...]
    ip netns exec "kh-$id" "$@"
}
seg_host_bg() {  # program [arguments...]
    ip netns exec "kh-$id" "$@" &
    app_pid=$!
}

# A Windows program on the segment's host side. Further variables for it
# are exported by the caller beforehand.
seg_wine() {  # program [arguments...]
    seg_wine_via seg_host "$@"
}
seg_wine_via() {  # seg_host or seg_host_bg, program [arguments...]
    local seg_runner="$1"
    shift
    "$seg_runner" env WINEPREFIX="$prefix" WINEDEBUG="$seg_winedebug" DISPLAY="${DISPLAY:-}" "$WINE64" "$@"
}
