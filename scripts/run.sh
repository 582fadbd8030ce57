#!/usr/bin/env bash
# Installs what running needs, builds the three programs (vantrelctl too, in build/), and
# starts the configurator together with a simulated board, which the port settings dialog
# lists under "Port". Arguments go to the configurator (scripts/run.sh --port /dev/ttyUSB0,
# say).
#
# The configurations live in the user's configuration folder, not in build/, so that a new
# build folder or a fresh clone loses none of them; the first start from there takes over a
# build/cfg.ini of earlier runs and leaves it in place.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh vantrel-configurator vantrel-board-sim vantrelctl

config_home=${XDG_CONFIG_HOME:-}
[[ "$config_home" == /* ]] || config_home="$HOME/.config"

build/sim/vantrel-board-sim >/dev/null &
board=$!
trap 'kill "$board" 2>/dev/null || true' EXIT
build/vantrel-configurator --cfg "$config_home/vantrel/cfg.ini" "$@"
