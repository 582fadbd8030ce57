#!/usr/bin/env bash
# Installs what is missing (the test tools included), checks the formatting, builds, runs
# every test through CTest, runs clang-tidy, then builds the programs and their tests under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs the tests there.
# Any failure, finding or sanitizer report fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/check-format.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/check-tidy.sh

# -O1 -g1: half the build time of an optimised build with full debug information, and a
# report still names the file and line.
echo "Sanitizer build (build-asan/): the programs and their tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
    -DVANTREL_SANITIZE=ON >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
