#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the native build's suite, with the Windows plug-in and vanisk.exe
#      cross-built by MinGW and tested under Wine on a virtual display;
#   2. the same native suite under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. vanisk under valgrind's memcheck;
#   4. the fuzz targets replaying their seed and regression corpora;
#   5. everything built by clang, and the native suite run on that build.
# Every build here makes compiler warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export VANISK_JOBS=$jobs
export VANISK_WERROR=ON

bash scripts/install-deps.sh

echo "== Windows cross build"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DVANISK_WERROR=ON > /dev/null
cmake --build build-win -j"$jobs"

echo "== native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANISK_WERROR=ON -DVANISK_WINDOWS_BUILD="$PWD/build-win" > /dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" -E '^windows_')

echo "== Windows tests under Wine"
(cd build && ctest --output-on-failure -R '^windows_')

echo "== sanitizers"
bash scripts/test-sanitizers.sh

echo "== valgrind"
bash scripts/test-valgrind.sh

echo "== fuzz corpora"
bash fuzz/run-fuzzers.sh 0

echo "== clang build and tests"
bash scripts/test-clang.sh
