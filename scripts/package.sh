#!/usr/bin/env bash
# Makes the Debian package of the three programs from the optimised build in build/ (built
# first when it is not there yet; nothing is compiled twice) and checks it with lintian.
# Prints the package's path on its last line; fails when lintian reports an error.
#   scripts/package.sh && sudo apt install ./build/package/vantrel-configurator_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh vantrel-configurator vantrelctl vantrel-board-sim vantrel_docs
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
package=$(ls build/package/vantrel-configurator_*.deb)
# Errors fail; warnings are shown.
lintian --fail-on error "$package" >&2 ||
    { echo "package: lintian reports errors in $package" >&2; exit 1; }
echo "$package"
