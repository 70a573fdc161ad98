#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs and that are not there yet.
# Usage: scripts/install-deps.sh [build|test|package]
set -euo pipefail

build_packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-declarative-dev
    nlohmann-json3-dev libqrcodegencpp-dev liblo-dev
    libltc-dev qt6-multimedia-dev libmosquitto-dev
)
# What the program needs at run time beyond its libraries: the package's own list.
mapfile -t runtime_packages < <(grep -E '^[a-z0-9]' "$(dirname "$0")/runtime-packages.txt")
build_packages+=("${runtime_packages[@]}")
test_packages=(
    qt6-websockets-dev qml6-module-qttest xvfb xauth clang libclang-rt-14-dev
    chromium nodejs npm
    iproute2 util-linux pulseaudio pulseaudio-utils liblo-tools
    mosquitto mosquitto-clients
)

# Building the Debian package, and checking its menu entry and AppStream data.
package_packages=(dpkg-dev file appstream desktop-file-utils)

wanted=("${build_packages[@]}")
case "${1:-build}" in
test) wanted+=("${test_packages[@]}") ;;
package) wanted+=("${package_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
    # A node.js installed from elsewhere brings its own npm and conflicts with Debian's packages.
    if [[ "$package" == nodejs || "$package" == npm ]] && command -v node >/dev/null && command -v npm >/dev/null; then
        continue
    fi
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
