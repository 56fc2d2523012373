#!/bin/sh
# The one command that sets up a fresh Debian 12 machine, builds what the
# tests use and runs every test: native (protocol library, simulator,
# command line, fuzzers), x86_64 under Wine, and the i686 product build
# (built, linked and packaged; its tests that need no wire under 32-bit Wine
# in qemu's user-mode emulation).
#
# Tests run several at once (ctest -j; tests/CMakeLists.txt says how a test
# keeps out of the others' way), and the native tests and fuzzers run while
# the Windows trees build. KESTROVA_TEST_JOBS sets how many tests run at once.
# Each step prints the seconds since the start.
set -eu
cd "$(dirname "$0")/.."

start=$(date +%s)
step() { echo "== $* (at $(($(date +%s) - start)) s)"; }

./scripts/setup.sh --i686

jobs=$(nproc 2>/dev/null || echo 2)
# Most tests wait (for Wine, a display, a simulator, a time-out) far more
# than they compute: more of them than cores run at once.
test_jobs="${KESTROVA_TEST_JOBS:-$((jobs < 3 ? 4 : jobs + 1))}"
[ "$test_jobs" -le 8 ] || test_jobs=8

step "build native"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"

# The native tests and the fuzzers need nothing of the Windows trees: they
# run meanwhile, their output kept for the end.
native_log=$(mktemp /tmp/kestrova-native-tests.XXXXXX)
trap 'rm -f "$native_log"' EXIT
(
    status=0
    echo "== native tests"
    ctest --test-dir build/native --output-on-failure -j "$test_jobs" || status=1
    echo "== fuzzers (short run, keeps the targets building)"
    ./scripts/fuzz.sh 10 || status=1
    echo "== native tests and fuzzers done (at $(($(date +%s) - start)) s)"
    exit $status
) >"$native_log" 2>&1 &
native_pid=$!

# The i686 tree: the product and its packages, zip and MSI (dll_imports,
# release_packages and the MSI tests read them), and its test programs.
step "build i686"
cmake --preset i686 >/dev/null
cmake --build --preset i686 -j "$jobs" --target all package_zip package_msi
step "build x86_64"
cmake --preset x86_64 >/dev/null
cmake --build --preset x86_64 -j "$jobs"

status=0
step "x86_64 tests (Wine)"
KESTROVA_PREFIX_ONLY=1 build/x86_64/wine-run.sh
ctest --test-dir build/x86_64 --output-on-failure -j "$test_jobs" || status=1

# The product's own 32-bit build, emulated (these kernels refuse 32-bit
# code): the suites that need no wire. Raw frames do not pass user-mode
# emulation: the i686 build on a wire needs a full virtual machine.
echo "== i686 tests (emulated)"
KESTROVA_PREFIX_ONLY=1 build/i686/wine-run.sh
i686_emulated='^(protocol_tests|ui_maskedit_tests|ui_finder_tests|ui_finder_driver_tests|ui_finder_codepage_[0-9]+|ui_crossing_tests|link_tests|scanner_tests|link_driver_local|link_driver_no_capture|dll_plant|fault_tests|capture_header|driver_tests)$'
ctest --test-dir build/i686 --output-on-failure -j "$test_jobs" -R "$i686_emulated" || status=1

wait "$native_pid" || status=1
cat "$native_log"
step "all done, status $status"
exit $status
