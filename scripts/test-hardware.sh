#!/usr/bin/env bash
# Runs vantrelctl against a real board on the desk, each step with its wire trace kept.
#
#   VANTREL_TEST_PORT=/dev/ttyUSB0 scripts/test-hardware.sh
#
# Steps: version, address, link, read twice (the two reads must agree), monitor for 5 seconds.
# With VANTREL_TEST_WRITE=1 as well, it first reads and keeps the board's nine stored
# commands, writes a known configuration (verified by reading back), then writes the kept
# nine back (verified too), and says plainly when it could not put them back.
#
# Other settings (environment):
#   VANTREL_TEST_OPTIONS    further vantrelctl options for every step, e.g. "--baud 19200"
#   VANTREL_TEST_TRACE_DIR  the folder for the traces and outputs (default: a new one in /tmp)
#   VANTREL_CTL             the vantrelctl to run (default: build/vantrelctl of this tree,
#                           else the one on PATH)
#
# Exit status: 0 every step passed, or skipped (no VANTREL_TEST_PORT); 1 a step failed;
# 2 the board's stored commands could not be put back after the write test.
set -uo pipefail

if [[ -z "${VANTREL_TEST_PORT:-}" ]]; then
    echo "test-hardware: skipped: VANTREL_TEST_PORT is not set (the board's port, e.g." \
        "VANTREL_TEST_PORT=/dev/ttyUSB0)"
    exit 0
fi

here="$(cd "$(dirname "$0")/.." && pwd)"
ctl="${VANTREL_CTL:-}"
if [[ -z "$ctl" ]]; then
    if [[ -x "$here/build/vantrelctl" ]]; then
        ctl="$here/build/vantrelctl"
    else
        ctl="$(command -v vantrelctl || true)"
    fi
fi
if [[ -z "$ctl" || ! -x "$ctl" ]]; then
    echo "test-hardware: no vantrelctl to run: build the tree (scripts/build.sh) or set VANTREL_CTL" >&2
    exit 1
fi

traces="${VANTREL_TEST_TRACE_DIR:-}"
if [[ -z "$traces" ]]; then
    traces="$(mktemp -d /tmp/vantrel-hardware-XXXXXX)" || exit 1
elif ! mkdir -p "$traces"; then
    echo "test-hardware: cannot make the folder $traces" >&2
    exit 1
fi
read -r -a options <<<"${VANTREL_TEST_OPTIONS:-}"
# No step reads or writes cfg.ini: the written configurations come from files here.
common=(-p "$VANTREL_TEST_PORT" "${options[@]}")

echo "test-hardware: board on $VANTREL_TEST_PORT, vantrelctl $ctl"
echo "test-hardware: traces and outputs in $traces"

failed=0
# step NAME COMMAND [ARGUMENTS...]: runs vantrelctl with its trace in NAME.trace, its output
# in NAME.out and its messages in NAME.err; reports the exit status.
step() {
    local name="$1"
    shift
    "$ctl" "$@" "${common[@]}" --trace "$traces/$name.trace" \
        >"$traces/$name.out" 2>"$traces/$name.err"
    local code=$?
    if ((code == 0)); then
        echo "  ok      $name"
    else
        echo "  FAILED  $name (exit $code): $(head -n 3 "$traces/$name.err" | tr '\n' ' ')"
    fi
    return "$code"
}

step version version || failed=1
step address address || failed=1
step link link || failed=1
step read-1 read || failed=1
step read-2 read || failed=1
if [[ -s "$traces/read-1.out" ]] && cmp -s "$traces/read-1.out" "$traces/read-2.out"; then
    echo "  ok      the two reads agree"
else
    echo "  FAILED  the two reads differ or are empty: $traces/read-1.out, $traces/read-2.out"
    failed=1
fi
step monitor monitor --seconds 5 || failed=1
if [[ -s "$traces/monitor.out" ]]; then
    echo "          $(($(wc -l <"$traces/monitor.out") - 1)) telemetry frames in 5 seconds"
fi

if [[ "${VANTREL_TEST_WRITE:-}" == 1 ]]; then
    kept="$traces/kept.txt"
    if ! step keep read || [[ $(wc -l <"$traces/keep.out") -ne 9 ]]; then
        echo "test-hardware: could not read the board's nine commands: nothing written"
        exit 1
    fi
    cp "$traces/keep.out" "$kept"
    # A known configuration; should the board hold it already, one with another set frequency.
    known="$traces/known.txt"
    printf '%s\n' "01.03.00.00.00.01.|" "01.06.00.01.00.01.|" "01.06.00.01.00.02.|" \
        "01.06.00.01.00.00.|" "01.06.00.02.13.88.|" "01.03.00.24.00.01.|" \
        "01.03.00.27.00.01.|" "01.33.0A|" "01.06.00.01.00.08.|" >"$known"
    if cmp -s "$known" "$kept"; then
        sed -i '5s/.*/01.06.00.02.09.C4.|/' "$known"
    fi
    step write-known write --from "$known" || failed=1
    # What the board held goes back exactly, even should it break the packet rules.
    if step restore write --from "$kept" --force; then
        echo "test-hardware: the board's nine commands are restored (kept in $kept)"
    else
        echo "test-hardware: COULD NOT RESTORE the board's nine commands. They are kept in" \
            "$kept; write them back with: vantrelctl write -p $VANTREL_TEST_PORT --from $kept"
        exit 2
    fi
fi

if ((failed)); then
    echo "test-hardware: FAILED; see $traces"
    exit 1
fi
echo "test-hardware: passed"
