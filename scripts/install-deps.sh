#!/usr/bin/env bash
# Installs the Debian packages the configurator needs. "run" (the run command) installs what
# building and running the configurator and the simulated board need; "test" (the test
# command, and the default) adds the test tools: GoogleTest, the X tools of the
# acceptance test, clang-format and clang-tidy, man and bash-completion for the tests of the
# manual pages and the completion. Only what is missing is installed; with everything present nothing is
# downloaded. apt's own progress shows while it works.
set -euo pipefail

what=${1:-test}
run_packages=(
    cmake ninja-build g++
    qt6-base-dev libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev
    fonts-liberation2
)
test_packages=(
    libgtest-dev libgmock-dev
    xvfb xauth xdotool xclip imagemagick openbox ser2net
    clang-format clang-tidy
    man-db bash-completion
)
case "$what" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
