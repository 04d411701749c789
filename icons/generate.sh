#!/usr/bin/env bash
# Draws the application's mark (a white "V" on a red square with curved corners) and writes every
# icon derived from it, plus the interface's logo. Needs ImageMagick's convert; run from anywhere.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
logo="$here/../ui/public/velmor_logo_1024_square.png"

red='#c8283c'
# Only the pixel data is written: no dates, gamma or colour chunks, so a rerun gives the same
# bytes and every decoder reads the same pixels.
plain_png=(-strip -define png:exclude-chunks=all)

# The 1024 x 1024 source; the smaller sizes are area averages of it (-scale), which keeps the
# pixels outside the curved corners fully transparent.
convert -size 1024x1024 xc:none \
  -fill "$red" -draw 'roundrectangle 0,0 1023,1023 208,208' \
  -fill white -draw 'polygon 246,236 392,236 512,612 632,236 778,236 590,800 434,800' \
  "${plain_png[@]}" "PNG32:$here/icon-1024.png"

sized() {  # sized <pixels> <file>
  convert "$here/icon-1024.png" -scale "$1x$1" "${plain_png[@]}" "PNG32:$2"
}
sized 32 "$here/32x32.png"
sized 128 "$here/128x128.png"
sized 256 "$here/128x128@2x.png"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 64 128 256 512; do sized "$size" "$work/$size.png"; done

convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/128.png" \
  "$work/256.png" "$here/icon.ico"

# An .icns file is a big-endian container of typed PNG images: "icns", total length, then per
# image a four-letter type and its length including the 8-byte header.
be32() {
  printf "\\$(printf '%03o' $(( ($1 >> 24) & 255 )))\\$(printf '%03o' $(( ($1 >> 16) & 255 )))"
  printf "\\$(printf '%03o' $(( ($1 >> 8) & 255 )))\\$(printf '%03o' $(( $1 & 255 )))"
}
icns_images=(icp4:16 icp5:32 ic12:64 ic07:128 ic13:256 ic08:256 ic09:512 ic10:1024)
total=8
for image in "${icns_images[@]}"; do
  size="${image#*:}"
  file="$work/$size.png"; [[ $size == 1024 ]] && file="$here/icon-1024.png"
  total=$(( total + 8 + $(stat -c %s "$file") ))
done
{
  printf 'icns'; be32 "$total"
  for image in "${icns_images[@]}"; do
    type="${image%%:*}"; size="${image#*:}"
    file="$work/$size.png"; [[ $size == 1024 ]] && file="$here/icon-1024.png"
    printf '%s' "$type"; be32 $(( 8 + $(stat -c %s "$file") )); cat "$file"
  done
} > "$here/icon.icns"

# The logo is opaque 8-bit RGB: the mark on white.
mkdir -p "$(dirname "$logo")"
convert "$here/icon-1024.png" -background white -alpha remove -alpha off \
  "${plain_png[@]}" -define png:color-type=2 -depth 8 "PNG24:$logo"
