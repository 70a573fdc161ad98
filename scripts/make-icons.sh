#!/usr/bin/env bash
# Draws the application icon's PNG sizes from assets/linux/chronel.svg, for the package's hicolor
# theme. Run after changing the SVG and commit the PNGs (the package build only copies them).
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../assets/linux"
for size in 48 64 128 256 512; do
    rsvg-convert -w "$size" -h "$size" chronel.svg -o "chronel-$size.png"
done
