#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs each for TIME_SECONDS,
# all at once. New inputs go to build-fuzz/corpus/<target>/ (the seeds
# under fuzz/corpus/ are only read); a crashing input is saved as
# build-fuzz/findings/<target>-crash-*. Exits non-zero when any target found
# something. Usage: fuzz/run-fuzzers.sh [TIME_SECONDS] (default 60); 0 only
# replays the seed corpora once, a quick regression check.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
targets=(fuzz_bitmap_set fuzz_config_line fuzz_defaults_file fuzz_raw_run fuzz_png_image fuzz_image_sequence fuzz_extract fuzz_job_script)

cmake -S "$root" -B "$build" -DVANISK_FUZZ=ON -DVANISK_TESTS=OFF -DVANISK_WERROR="${VANISK_WERROR:-OFF}" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${VANISK_JOBS:-8}" --target "${targets[@]}"

mkdir -p "$build/findings" "$build/logs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  if [[ $seconds -eq 0 ]]; then
    corpora=("$root/fuzz/corpus/$target")
    limit=(-runs=0)
  else
    corpora=("$build/corpus/$target" "$root/fuzz/corpus/$target")
    limit=(-max_total_time="$seconds")
  fi
  "$build/fuzz/$target" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" "${corpora[@]}" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$build/logs/${targets[$i]}.log" | tail -1)"
  else
    status=1
    echo "${targets[$i]}: FOUND A PROBLEM, see $build/logs/${targets[$i]}.log:"
    grep -E 'ERROR|SUMMARY|fuzz property|Test unit written' "$build/logs/${targets[$i]}.log" | head -5
  fi
done
exit "$status"
