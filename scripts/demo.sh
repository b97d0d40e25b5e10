#!/usr/bin/env bash
# Builds vanisk and runs it on the built-in sample: a generated clip with a
# translucent logo burnt in, removed again; prints the PSNR of the logo area
# before and after and writes before/after pictures into OUTDIR, replacing
# the files of an earlier demo there, so the script can be run again.
set -euo pipefail
outdir=$(realpath -m "${1:-vanisk-demo}")  # relative to where the script was started
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$(nproc)" --target vanisk
./build/vanisk demo -y "$outdir"
