#!/usr/bin/env bash
# Builds the Debian package: build-package/chronel_<version>_<arch>.deb, the program in
# /usr/bin/chronel with its menu entry, icons, AppStream data and systemd user unit.
# Usage: scripts/package.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
bash scripts/install-deps.sh package

desktop-file-validate assets/linux/org.chronel.Chronel.desktop
appstreamcli validate --no-net assets/linux/org.chronel.Chronel.metainfo.xml

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHRONEL_BUILD_TESTS=OFF
cmake --build "$build" --target chronel
rm -f "$build"/chronel_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/chronel_*.deb
