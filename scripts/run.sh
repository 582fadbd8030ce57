#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator together with a simulated
# board, which the port settings dialog lists under "Port".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh vantrel-configurator vantrel-board-sim

build/sim/vantrel-board-sim >/dev/null &
board=$!
trap 'kill "$board" 2>/dev/null || true' EXIT
build/vantrel-configurator
