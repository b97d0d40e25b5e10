#!/usr/bin/env bash
# A quick look at extraction alone, on the clips a full run of run.sh left in
# its scratch folder: per kind, `vanisk extract --no-tune` again, the set
# checked against the truth and run with the perfect set's best searched
# settings beside the perfect set's own score with them. A minute instead of
# the full benchmark's several, for trying changes to the extraction.
#
#   bash bench/quality/extract_check.sh [KIND...]
#
# Environment: BUILD, VANISK and WORK as for run.sh (WORK must hold a full run's kinds).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${BUILD:-$root/build}")
vanisk=$(realpath -m "${VANISK:-$build/vanisk}")
measure=$build/vanisk-quality-measure
work=$(realpath -m "${WORK:-$build/quality}")
seed=1

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
field() { awk -v f="$1: " 'index($0, f) == 1 && !done { print substr($0, length(f) + 1); done = 1 }' <<< "$2"; }

kinds=("$@")
if (( ${#kinds[@]} == 0 )); then
  mapfile -t kinds < <("$measure" kinds | cut -d'|' -f1)
fi
printf '%-14s %-16s %-8s %-20s %-8s %-8s %-7s %-7s %s\n' kind rectangle α-error beside/edge/inside masked extra same perfect \
  "lines"
for kind in "${kinds[@]}"; do
  dir=$work/$kind
  [[ -f $dir/grid.txt && -f $dir/input.mp4 ]] || { echo "$kind: no full run in $dir" >&2; continue; }
  # shellcheck disable=SC1091
  source "$dir/geometry.sh"
  best=$(awk -F'|' '{ split($2, s, " "); print s[2] "|" $1 }' "$dir/grid.txt" | sort -t'|' -k1,1gr | awk 'NR == 1')
  best_psnr=${best%%|*}
  best_settings=${best#*|}
  rm -rf "$dir/extracted-check"
  out=$("$vanisk" extract --quiet --no-tune --name "$kind" "$dir/input.mp4" "$dir/extracted-check" 2>&1) || {
    echo "$kind: extract failed: $out"; continue; }
  set_path=$(field logo "$out")
  check=$("$measure" check-set --logo "$dir/logo.bin" --set "$set_path")
  # shellcheck disable=SC2086
  same=$(ff -i "$dir/input.mp4" -f rawvideo -pix_fmt bgra - |
    "$vanisk" run --logo "$set_path" $best_settings --seed "$seed" --raw "${FRAME_W:-640}x${FRAME_H:-360}" - - |
    "$measure" score --logo "$dir/logo.bin" --clean "$dir/clean.rect.bgra" --frame "${FRAME_W:-640}x${FRAME_H:-360}" \
      --at "$RECT_X,$RECT_Y" | awk '{ print $2 }')
  printf '%-14s %-16s %-8s %-20s %-8s %-8s %-7s %-7s %s\n' "$kind" \
    "$(awk '/^rectangle/ { print $2 }' <<< "$check")" \
    "$(awk '/^alpha-error/ { print $2 }' <<< "$check")" \
    "$(awk '/^opacity-error-parts/ { print $3 "/" $5 "/" $7 }' <<< "$check")" \
    "$(awk '/^mask-coverage/ { printf "%.4f", $2 }' <<< "$check")" \
    "$(awk '/^mask-coverage/ { printf "%.3f", $4 }' <<< "$check")" \
    "$(awk -v a="$same" -v b="$best_psnr" 'BEGIN { printf "%+.2f", a - b }')" "$best_psnr" \
    "$(grep -E '^(opacity|frames|settings):' <<< "$out" | tr '\n' ';')"
done
