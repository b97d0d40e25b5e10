#!/usr/bin/env bash
# Builds the Windows build and runs every Windows test under Wine through
# CTest of the native build.
#   tests/windows/run-wine-tests.sh [NATIVE_BUILD_DIR [WINDOWS_BUILD_DIR]]
# Defaults: build and build-win in the source folder.
set -eu
source=$(cd "$(dirname "$0")/../.." && pwd)
native=${1:-$source/build}
windows=${2:-$source/build-win}
cmake -S "$source" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake"
cmake --build "$windows" -j8
windows=$(cd "$windows" && pwd)
cmake -S "$source" -B "$native" -DVANISK_WINDOWS_BUILD="$windows"
cmake --build "$native" -j8
cd "$native"
ctest --output-on-failure -R '^windows_'
