#!/usr/bin/env bash
# Builds everything of ours with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs the whole test suite there; the tests that spawn
# the vanisk executable run the instrumented one too. Any report fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
jobs="${VANISK_JOBS:-8}"

cmake -S "$root" -B "$build" -DVANISK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANISK_WERROR="${VANISK_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$jobs"

# Leaks are errors; a report stops the process, which fails its test.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build" && ctest --output-on-failure -j"$jobs"
