#!/usr/bin/env bash
# Runs the vanisk executable (a plain build in build-valgrind/) under
# valgrind's memcheck over a small generated sample: a bitmap set of black,
# white and mask files, and three raw frames. Any memory error or leak
# fails, on the good runs and on the failing ones alike.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-valgrind"
cmake -S "$root" -B "$build" -DVANISK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANISK_WERROR="${VANISK_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"${VANISK_JOBS:-8}" --target vanisk

sample="$(mktemp -d)"
trap 'rm -rf "$sample"' EXIT

# Little-endian fields as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# write_bmp FILE KEY INNER: an 8x6 24-bit bitmap in the key colour whose pixels
# in rows 2..3, columns 2..5 (enclosed by key pixels) have the inner colour.
# Colours are six hex digits, RRGGBB.
write_bmp() {
  local file="$1" key="$2" inner="$3" width=8 height=6
  local stride=$(((width * 3 + 3) / 4 * 4)) row column colour
  local size=$((54 + stride * height))
  {
    printf '%b' "BM$(le32 $size)$(le32 0)$(le32 54)"
    printf '%b' "$(le32 40)$(le32 $width)$(le32 $height)$(le16 1)$(le16 24)$(le32 0)$(le32 $((stride * height)))"
    printf '%b' "$(le32 2835)$(le32 2835)$(le32 0)$(le32 0)"
    for ((row = 0; row < height; row++)); do
      for ((column = 0; column < width; column++)); do
        colour="$key"
        if ((row >= 2 && row <= 3 && column >= 2 && column <= 5)); then colour="$inner"; fi
        printf '%b' "\\x${colour:4:2}\\x${colour:2:2}\\x${colour:0:2}"
      done
    done
  } >"$file"
}

write_bmp "$sample/logo0.bmp" 101010 606060
write_bmp "$sample/logo1.bmp" f0f0f0 c0c0c0
write_bmp "$sample/logo2.bmp" ffffff 000000
printf 'not a bitmap' >"$sample/bad0.bmp"
frame_bytes=$((32 * 24 * 4))
{ yes 'Vanisk frames' || true; } | head -c $((frame_bytes * 3)) >"$sample/in.raw"

memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
  --show-leak-kinds=definite,indirect "$build/vanisk")
run() {
  local expected="$1"
  shift
  local status=0
  "${memcheck[@]}" "$@" >"$sample/stdout" 2>"$sample/stderr" || status=$?
  if [[ $status -ne $expected ]]; then
    echo "FAILED (exit $status, expected $expected): vanisk $*"
    cat "$sample/stderr"
    exit 1
  fi
  echo "ok: vanisk $*"
}

set_options=(--logo "$sample/logo0.bmp" --x 10 --y 8 --feather 2 --noise 3)
run 0 run "${set_options[@]}" --seed 7 --raw 32x24 "$sample/in.raw" "$sample/out.raw"
[[ $(stat -c %s "$sample/out.raw") -eq $((frame_bytes * 3)) ]] || { echo "FAILED: out.raw has the wrong size"; exit 1; }
run 0 run "${set_options[@]}" --seed 7 --trace "$sample/trace.txt" --raw 32x24 - - <"$sample/in.raw"
# The motion fill's look-ahead holds frames and hands them on later: all of them.
run 0 run "${set_options[@]}" --seed 7 --motion-fill --motion-reach 2 --raw 32x24 "$sample/in.raw" "$sample/filled.raw"
[[ $(stat -c %s "$sample/filled.raw") -eq $((frame_bytes * 3)) ]] || { echo "FAILED: filled.raw has the wrong size"; exit 1; }
run 0 info "${set_options[@]}" --size 32x24
# The whole set took part: white and mask siblings, and a start.
for line in 'correctionMode: 2' 'interpMaskKind: 1' 'start: ok'; do
  grep -qx "$line" "$sample/stdout" || { echo "FAILED: info did not print '$line'"; cat "$sample/stdout"; exit 1; }
done
run 0 config "${set_options[@]}" --alpha 200
# Failing runs must not leak either: their errors unwind through the host.
run 1 run --logo "$sample/bad0.bmp" --raw 32x24 "$sample/in.raw" "$sample/out2.raw"
run 1 run "${set_options[@]}" --raw 32x24 /dev/null "$sample/out2.raw"
run 1 info "${set_options[@]}" --x -4 --size 32x24
run 2 config --config 'Config("a\q0.bmp",1, 2)'
echo "valgrind: no errors, no leaks"
