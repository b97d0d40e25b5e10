#!/usr/bin/env bash
# Makes docs/demo-before-after.png from `vanisk demo`: the logo area of the
# demo's frame 40, three times enlarged: with the logo | after vanisk | clean.
# Usage: scripts/make-demo-picture.sh [path/to/vanisk]   (default build/vanisk)
set -euo pipefail
cd "$(dirname "$0")/.."
vanisk=${1:-build/vanisk}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$vanisk" demo "$work/demo"
# The demo writes plain stored PNGs; recompress for the repository.
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/demo/close-up.png" \
  -pred mixed -compression_level 9 docs/demo-before-after.png
echo "wrote docs/demo-before-after.png"
