#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the program's sources (src/, sim/) as
# the build compiles them, and fails on any finding. The libraries compile in unity batches;
# tidying the batches parses the Qt headers once a batch instead of once a source, which
# keeps this check to a few minutes on two cores. Run after scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
database=build/compile_commands.json
[[ -f $database ]] || { echo "check-tidy: no $database; run scripts/build.sh first" >&2; exit 2; }

mapfile -t units < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" |
    grep -E '/Unity/unity_[0-9]+_cxx\.cxx$|/(src|sim)/[^"]*\.cpp$' | grep -v '_autogen/' | sort -u)

# Every source of the program must be in one of the units, directly or through a batch.
covered=$(printf '%s\n' "${units[@]}"; grep -h '^#include "' $(printf '%s\n' "${units[@]}" | grep /Unity/) |
    sed 's/^#include "\(.*\)"$/\1/')
missing=0
while read -r source; do
    grep -qxF "$PWD/$source" <<<"$covered" || { echo "check-tidy: $source is in no unit" >&2; missing=1; }
done < <(git ls-files 'src/*.cpp' 'sim/*.cpp')
((missing == 0)) || exit 1

echo "clang-tidy: ${#units[@]} units covering $(git ls-files 'src/*.cpp' 'sim/*.cpp' | wc -l) sources"
# A batch is a file that includes .cpp files, which is what a batch is for.
printf '%s\0' "${units[@]}" |
    xargs -0 -n 1 -P "$(nproc)" sh -c 'case "$0" in
        */Unity/*) exec clang-tidy -p build --quiet --checks=-bugprone-suspicious-include "$0" ;;
        *) exec clang-tidy -p build --quiet "$0" ;;
        esac' 2>/dev/null
echo "clang-tidy: no findings"
