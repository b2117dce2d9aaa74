#!/usr/bin/env bash
# Renders the icon's PNG sizes from packaging/icons/tunevault.svg, for the
# hicolor theme. Run it after changing the SVG and commit what it writes:
# the build installs the committed files and needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert --width "$size" --height "$size" tunevault.svg --output "${size}x${size}/tunevault.png"
done
