#!/usr/bin/env bash
# Installs what is missing (the test tools included), checks the formatting, builds, runs
# every test through CTest, runs clang-tidy, and builds the programs and their tests under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs the tests there.
# Any failure, finding or sanitizer report fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/check-format.sh
scripts/build.sh

# -O1 -g1: half the build time of an optimised build with full debug information, and a
# report still names the file and line.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
    -DVANTREL_SANITIZE=ON >/dev/null

# The tests mostly wait, for the line's pace and for the processes they start. Each run of
# them has a phase that only computes beside it, shown when both have ended, so that the
# two take about the time of the longer instead of the sum. That phase runs at the lowest
# priority: the tests keep the line's pace only when they get the processor the moment
# they need it.
tests_beside() {
    local folder=$1 log=$2
    shift 2
    nice -n 19 "$@" >"$log" 2>&1 &
    local beside=$! status=0
    ctest --test-dir "$folder" --output-on-failure -j "$(nproc)" || status=1
    wait "$beside" || status=1
    cat "$log"
    return "$status"
}
echo "Tests in build/, beside the sanitizer build (build-asan/)"
tests_beside build build-asan/build.log cmake --build build-asan
echo "Tests in build-asan/ under the sanitizers, beside clang-tidy"
tests_beside build-asan build/check-tidy.log scripts/check-tidy.sh
