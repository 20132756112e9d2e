#!/usr/bin/env bash
# Renders the wizard's artwork from its vector sources: resources/art/cover.svg to cover.png (343 x 615) and
# resources/art/logo.svg to logo.png (75 x 75), both 8-bit RGBA. The PNGs are committed, so the build never
# needs this script; run it after changing an SVG. It installs librsvg2-bin (rsvg-convert) when missing and
# squeezes the PNGs losslessly with zopflipng or optipng when one of them is installed (apt: zopfli, optipng).
set -euo pipefail
cd "$(dirname "$0")/.."
art=resources/art

if ! command -v rsvg-convert >/dev/null; then
  echo "Installing: librsvg2-bin"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq librsvg2-bin >/dev/null
fi

# Width, height, bit depth and colour type from the PNG's header (bytes 16..25).
png_header() {
  local hex
  hex=$(od -An -tx1 -j16 -N10 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8}))x$((16#${hex:8:8})) depth $((16#${hex:16:2})) type $((16#${hex:18:2}))"
}

# Lossless. The result is kept only when it is still 8-bit RGBA (colour type 6), which rsvg-convert writes and
# the transparent corners and edges need; zopflipng may pick another colour type and cannot be told not to.
optimise() { # png width height
  local tmp=$1.tmp
  rm -f "$tmp"
  if command -v zopflipng >/dev/null; then
    zopflipng -y -m "$1" "$tmp" >/dev/null
  elif command -v optipng >/dev/null; then
    optipng -quiet -o5 -nb -nc -strip all -out "$tmp" "$1"
  fi
  if [ -f "$tmp" ] && [ "$(png_header "$tmp")" = "$2x$3 depth 8 type 6" ]; then
    mv "$tmp" "$1"
  else
    rm -f "$tmp"
  fi
}

render() { # name width height
  local svg=$art/$1.svg png=$art/$1.png
  rsvg-convert --format=png --width="$2" --height="$3" --output="$png" "$svg"
  local want="$2x$3 depth 8 type 6" got
  got=$(png_header "$png")
  if [ "$got" != "$want" ]; then
    echo "$png: $got, expected $want" >&2
    exit 1
  fi
  optimise "$png" "$2" "$3"
  echo "$png: $2 x $3 RGBA, $(stat -c %s "$png") bytes"
}

render cover 343 615
render logo 75 75
