#!/bin/sh
# The one command that sets up a fresh Debian 12 machine, builds every target
# and runs every test: native (protocol library, simulator), x86_64 under
# Wine, and the i686 product build (built and linked only; it cannot run here).
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
for preset in native i686 x86_64; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

status=0
echo "== native tests"
ctest --test-dir build/native --output-on-failure || status=1
echo "== fuzzers (short run, keeps the targets building)"
./scripts/fuzz.sh 10 || status=1
echo "== x86_64 tests (Wine)"
KESTROVA_PREFIX_ONLY=1 build/x86_64/wine-run.sh
ctest --test-dir build/x86_64 --output-on-failure || status=1
exit $status
