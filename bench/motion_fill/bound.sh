#!/usr/bin/env bash
# What borrowing from other frames could at best give, on the clips that
# run.sh made (its work folder is only read): from the clean clip, the part
# of the logo's pixels whose place is in view in a frame within the reach,
# and the filter alone's output with exactly those pixels made clean (the
# bound), or made the median of the broadcast's values where the clean
# alignment puts them (a borrower that aligns without error; the codec's
# noise stays), beside what run.sh's borrower gave.
#
#   bash bench/motion_fill/run.sh && bash bench/motion_fill/bound.sh
#   WORK=other/motion_fill CASES="shake cockatoo@96" bash bench/motion_fill/bound.sh
#
# A case's reach (CASE@REACH, else REACH, else 24) must be the one run.sh's
# borrower ran at (the tuning's, in its table's last column) for the
# "Borrowed" and "With" columns to compare.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
script="motion_fill bound"
# shellcheck source=../quality/common.sh
source "$here/../quality/common.sh"
work=${WORK:-$build/motion_fill}
out=${OUT:-$build/motion_fill_bound}
kind=opaque-emblem
mkdir -p "$out"
# shellcheck disable=SC1090,SC1091
source "$work/logo-$kind/geometry.sh"

printf '| Case | Reach | In view | In view, 2 px off the mask | Borrowed | Filter alone | With motion fill | Bound: in view made clean | Aligned exactly, median of 3 | of 8 |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for entry in ${CASES:-pan zoom@96 shake static city@96 cockatoo diver subject@8 cuts}; do
  name=${entry%@*} reach=${REACH:-24}
  [[ $entry == *@* ]] && reach=${entry#*@}
  dir=$work/$name/$kind
  [[ -s $dir/out-with.rect.bgra && -s $work/$name/clean.mkv ]] || fail "$dir: run run.sh on $name first"
  mkdir -p "$out/$name"
  decode "$dir/input.mp4" > "$out/$name/input.bgra"
  bound() {  # $1: name of the kept frames, then borrow-bound's options; prints its line
    local keep=$1
    shift
    decode "$work/$name/clean.mkv" | "$measure" borrow-bound --logo "$dir/logo.bin" --filtered "$dir/out-alone.rect.bgra" \
      --with "$dir/out-with.rect.bgra" --reach "$reach" --keep "$out/$name/$keep.rect.bgra" "$@"
  }
  score_of_file() { "$measure" score --logo "$dir/logo.bin" --clean "$dir/clean.rect.bgra" --frame "${RECT_W}x${RECT_H}" --at 0,0 < "$1" |
    awk '{ print $2 }'; }
  open=$(bound ideal)
  off=$(bound ideal-grown --growth 2 --broadcast "$out/$name/input.bgra" --keep-aligned "$out/$name/aligned3.rect.bgra")
  bound ideal-grown8 --growth 2 --sources 8 --broadcast "$out/$name/input.bgra" \
    --keep-aligned "$out/$name/aligned8.rect.bgra" > /dev/null
  rm -f "$out/$name/input.bgra"
  awk -v n="$name" -v r="$reach" -v o="$open" -v g="$off" -v a="$(score_of_file "$dir/out-alone.rect.bgra")" \
    -v w="$(score_of_file "$dir/out-with.rect.bgra")" -v b="$(score_of_file "$out/$name/ideal.rect.bgra")" \
    -v s3="$(score_of_file "$out/$name/aligned3.rect.bgra")" -v s8="$(score_of_file "$out/$name/aligned8.rect.bgra")" 'BEGIN {
    split(o, so, " "); split(g, sg, " ");
    printf "| %s | %d | %.1f %% | %.1f %% | %.1f %% | %.2f | %.2f (%+.2f) | %.2f (%+.2f) | %.2f (%+.2f) | %.2f (%+.2f) |\n", n, r,
      100 * so[2], 100 * sg[2], 100 * so[6], a, w, w - a, b, b - a, s3, s3 - a, s8, s8 - a }'
done
