#!/usr/bin/env bash
# Draws every icon file from kivaro-icon.svg: the hicolor PNGs that the
# install rules ship and the .ico of the window and of the Windows program.
# Run it after changing the drawing and commit what it writes; the build
# itself needs no drawing tools, on Debian or on Windows.
# Needs librsvg2-bin (rsvg-convert) and icoutils (icotool).
set -euo pipefail
cd "$(dirname "$0")"

mkdir -p icons
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" kivaro-icon.svg --output "icons/kivaro-$size.png"
done
# Small sizes as bitmaps for old Windows shells, the large one as PNG.
icotool --create --output kivaro-icon.ico \
    icons/kivaro-16.png icons/kivaro-32.png icons/kivaro-48.png --raw=icons/kivaro-256.png
