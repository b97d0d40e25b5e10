#!/usr/bin/env bash
# Writes the stored frame CRCs of tests/ref again from the current build. Only
# for a change of output that is intended; the commit says why the bytes moved.
#   scripts/update-reference-crcs.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j6 --target vanisk vanisk_identity_inputs
python3 tests/ref/check-reference-crcs.py "$build" --update
git --no-pager diff --stat -- tests/ref
