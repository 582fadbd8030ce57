#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh made: its control fields, that its
# dependencies came from the libraries (Qt 6 and the C++ library among them), every file a
# user needs in its place, the manual pages compressed, no file outside /usr, and that the
# unpacked vantrelctl starts and tells its version.
#   tests/package/package_test.sh build/package/vantrel-configurator_1.1.0-1_amd64.deb
set -euo pipefail
package=${1:?usage: package_test.sh PACKAGE.deb}
[[ -f $package ]] || { echo "package test: no $package" >&2; exit 1; }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
failures=0
fail() { echo "package test: $*" >&2; failures=$((failures + 1)); }

field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Package) == vantrel-configurator ]] || fail "Package is '$(field Package)'"
[[ $(field Version) =~ ^[0-9]+(\.[0-9]+)+-[0-9]+$ ]] || fail "Version is '$(field Version)'"
[[ $(field Section) == electronics && $(field Priority) == optional ]] ||
    fail "Section/Priority are '$(field Section)'/'$(field Priority)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
depends=$(field Depends)
for library in libc6 'libstdc\+\+6' libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 \
    libqt6charts6; do
    # dpkg-shlibdeps writes each with its least version, "libqt6core6 (>= 6.4.0)".
    grep -Eq "(^|, )$library( \(>= [^)]+\))?(,|$)" <<<"$depends" ||
        fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$package" "$unpacked"
for file in usr/bin/vantrel-configurator usr/bin/vantrelctl usr/bin/vantrel-board-sim \
    usr/share/applications/vantrel-configurator.desktop \
    usr/share/icons/hicolor/scalable/apps/vantrel-configurator.svg \
    usr/share/man/man1/vantrelctl.1.gz usr/share/man/man1/vantrel-board-sim.1.gz \
    usr/share/man/man1/vantrel-configurator.1.gz \
    usr/share/bash-completion/completions/vantrelctl \
    usr/share/doc/vantrel-configurator/copyright \
    usr/share/doc/vantrel-configurator/changelog.Debian.gz; do
    [[ -f $unpacked/$file ]] || fail "missing /$file"
done
for program in "$unpacked"/usr/bin/*; do
    [[ -x $program ]] || fail "${program#"$unpacked"} is not executable"
    ! readelf -S "$program" | grep -q '\.symtab' || fail "${program#"$unpacked"} is not stripped"
done
uncompressed=$(find "$unpacked/usr/share/man" -type f ! -name '*.gz')
[[ -z $uncompressed ]] || fail "man pages not compressed: $uncompressed"
outside=$(cd "$unpacked" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z $outside ]] || fail "files outside /usr: $outside"
gzip -t "$unpacked"/usr/share/man/man1/*.gz || fail "a man page does not decompress"

version=$("$unpacked/usr/bin/vantrelctl" --version) || fail "vantrelctl --version failed"
[[ $version == *"$(field Version | cut -d- -f1)"* ]] ||
    fail "vantrelctl --version says '$version', the package is $(field Version)"

((failures == 0)) || exit 1
echo "package test: $(basename "$package") as it should be"
