#!/usr/bin/env bash
# Builds everything with clang in build-clang/ and runs the native test
# suite there, so that the code stays clean under a second compiler (its
# warnings differ from GCC's). VANISK_WERROR=ON makes its warnings errors.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-clang"
jobs="${VANISK_JOBS:-8}"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DVANISK_WERROR="${VANISK_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$jobs"
cd "$build" && ctest --output-on-failure -j"$jobs" -E '^windows_'
