#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# (default 60), starting from the seed corpus of protocol examples and plans.
#   scripts/fuzz.sh [SECONDS] [-runs=N]
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
extra="${2:-}"
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DKESTROVA_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_parsers fuzz_scanfilter fuzz_planfile -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
status=0
for target in parsers scanfilter planfile; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    cp -n fuzz/seeds/$target/* "$corpus/" 2>/dev/null || true
    echo "== fuzz_$target for ${seconds}s"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/" \
            $extra "$corpus" 2>"$build/fuzz_$target.log"; then
        status=1
        tail -40 "$build/fuzz_$target.log"
    fi
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/fuzz_$target.log" | tail -2
done
exit $status
