# Shared by the bench scripts (sourced): builds, then a private segment with
# its own wine prefix and virtual display (scripts/lib/segment-run.sh), the
# simulator, and the figures kept.
# Expects $root; sets $x64, $native, and through bench_setup $work, $id.
# shellcheck disable=SC2154  # $root is the sourcing script's
. "$root/scripts/lib/segment-run.sh"
x64="${KESTROVA_BENCH_X64:-$root/build/x86_64}"
native="${KESTROVA_BENCH_NATIVE:-$root/build/native}"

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

seg_at_cleanup() { bench_keep_outputs; }

bench_setup() {  # segment id
    seg_begin bench "$1"
    seg_winedebug=-all
    export KESTROVA_TEST_IFACE="kv0-$id"
    seg_start_xvfb   # one display for all runs
    seg_copy_prefix "$x64/wineprefix" init
}

bench_start_camsim() {  # count, name [more simulator options...]
    count="$1"; name="$2"
    shift 2
    "$native/camsim/camsim" --print-cameras --count "$count" --seed 2026 >"$work/$name.cameras"
    seg_start_peer "$work/$name.ready" 30 "" "$native/camsim/camsim" --iface "kv1-$id" --count "$count" \
        --seed 2026 --ready "$work/$name.ready" --log "$work/$name.log" "$@" >/dev/null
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
