# Shared by the bench scripts (sourced): builds, a private segment with its
# own wine prefix and virtual display, the simulator, and cleaning up.
# Expects $root; sets $x64, $native, $work, $id.
x64="${KESTROVA_BENCH_X64:-$root/build/x86_64}"
native="${KESTROVA_BENCH_NATIVE:-$root/build/native}"
work=""
id=""
sim_pid=""
xvfb_pid=""
prefix=""

bench_build() {  # Windows targets...
    [ -z "${KESTROVA_BENCH_NOBUILD:-}" ] || return 0
    # Configured afresh: a tree configured before the bench folder existed
    # has no bench targets yet.
    if [ -f "$x64/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$x64" >/dev/null
    else
        cmake -S "$root" -B "$x64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    [ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    for target in "$@"; do
        cmake --build "$x64" --target "$target" -j2 >/dev/null
    done
    cmake --build "$native" --target camsim -j2 >/dev/null
}

bench_cleanup() {
    status=$?
    trap - EXIT INT TERM
    [ -z "$work" ] || bench_keep_outputs
    if [ -n "$prefix" ] && [ -d "$prefix" ]; then
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    bench_stop_camsim
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    [ -z "$id" ] || "$root/scripts/segment.sh" down "$id" || true
    [ -z "$work" ] || rm -rf "$work"
    exit "$status"
}

bench_setup() {  # segment id
    id="$1"
    work=$(mktemp -d /tmp/kestrova-bench.XXXXXX)
    prefix="$work/prefix"
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
    "$root/scripts/segment.sh" up "$id"
    # A display of our own for all runs.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    bench_wait_file "$work/display" 20
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    # A prefix of this run's own: its wine server must live in the host-side
    # namespace, where the segment is the only adapter besides loopback.
    if [ -f "$x64/wineprefix/system.reg" ]; then
        cp -a "$x64/wineprefix" "$prefix"
    else
        mkdir -p "$prefix"
        ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init \
            >/dev/null 2>&1
    fi
}

bench_wait_file() {  # path, seconds
    tries=0
    while [ ! -s "$1" ]; do
        tries=$((tries + 1))
        [ "$tries" -le $(($2 * 10)) ] || { echo "bench: timed out waiting for $1" >&2; return 1; }
        sleep 0.1
    done
}

bench_start_camsim() {  # count, name [more simulator options...]
    count="$1"; name="$2"
    shift 2
    "$native/camsim/camsim" --print-cameras --count "$count" --seed 2026 >"$work/$name.cameras"
    rm -f "$work/$name.ready"
    ip netns exec "kc-$id" "$native/camsim/camsim" --iface "kv1-$id" --count "$count" --seed 2026 \
        --ready "$work/$name.ready" --log "$work/$name.log" "$@" >/dev/null &
    sim_pid=$!
    bench_wait_file "$work/$name.ready" 30
}

bench_stop_camsim() {
    [ -n "$sim_pid" ] || return 0
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

bench_wine() {  # exe args... [VAR=value...] (the variables last)
    exe="$1"
    shift
    args=""
    vars=""
    for a in "$@"; do
        case "$a" in
            KESTROVA_*=*) vars="$vars $a" ;;
            *) args="$args $a" ;;
        esac
    done
    # shellcheck disable=SC2086
    ip netns exec "kh-$id" env WINEPREFIX="$prefix" WINEDEBUG="${bench_debug:--all}" DISPLAY="$DISPLAY" \
        KESTROVA_TEST_IFACE="kv0-$id" $vars /usr/lib/wine/wine64 "$exe" $args
}

bench_machine() {
    echo
    echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(uname -sr)," \
        "$(/usr/lib/wine/wine64 --version), $(date -u +%Y-%m-%d)"
}

bench_keep_outputs() {
    [ -n "${KESTROVA_BENCH_OUT:-}" ] || return 0
    mkdir -p "$KESTROVA_BENCH_OUT"
    cp "$work"/*.out "$work"/*.err "$work"/*.log "$KESTROVA_BENCH_OUT"/ 2>/dev/null || true
}
