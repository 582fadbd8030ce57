#!/usr/bin/env bash
# Installs what is missing (the test tools included), checks the formatting, builds the
# programs and the benchmarks as users get them (build/, optimised), then builds the programs
# and every test under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs every test there, once. clang-tidy runs over build/ meanwhile. Any
# failure, finding or sanitizer report fails the command.
#
# Each test runs once, in the sanitizer build: it checks everything the optimised build of
# the tests would, and memory and undefined behaviour besides. Compiling the tests twice
# would cost a third of the command's time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/check-format.sh
scripts/build.sh vantrel-configurator vantrelctl vantrel-board-sim vantrel_benchmarks

# clang-tidy needs nothing more from build/. It runs at the lowest priority beside the
# sanitizer build and the tests, on the processor time they leave: the tests spend most of
# theirs waiting on the line, and a niced process barely delays them.
tidy_log=$(mktemp)
nice -n 19 scripts/check-tidy.sh >"$tidy_log" 2>&1 &
tidy=$!
trap 'kill "$tidy" 2>/dev/null || true; rm -f "$tidy_log"' EXIT

# -O1 -g1: half the build time of an optimised build with full debug information, and a
# report still names the file and line.
echo "Sanitizer build (build-asan/): the programs and every test"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
    -DVANTREL_SANITIZE=ON >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

echo "Waiting for clang-tidy"
tidy_status=0
wait "$tidy" || tidy_status=$?
cat "$tidy_log"
exit "$tidy_status"
