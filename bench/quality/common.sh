# shellcheck shell=bash disable=SC2034,SC2154
# The parts of the quality benchmark that run.sh and variants.sh share:
# the tools, the filter's runs on a logo's rectangle, the scores, the grid
# search with a perfect set, the logo and its burning-in, and the reading of
# what `vanisk extract` prints. Sourced, never run.
#
# Before sourcing, set `script` (the name in messages). Afterwards set
# out_width and out_height (the clips' frame size) and `dir` (the clip's
# folder) before calling what uses them.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath -m "${BUILD:-$root/build}")
vanisk=$(realpath -m "${VANISK:-$build/vanisk}")
measure=$build/vanisk-quality-measure
jobs=${JOBS:-6}
font=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
seed=1                  # the filter's noise, so every run is repeatable

fail() { echo "$script: $*" >&2; exit 1; }
for tool in ffmpeg ffprobe; do command -v "$tool" > /dev/null || fail "$tool is not installed (apt-get install ffmpeg)"; done
[[ -x $vanisk && -x $measure ]] || fail "build vanisk and vanisk-quality-measure first: cmake --build $build -j4"
[[ -f $font ]] || fail "font $font is missing (apt-get install fonts-dejavu-core, or set FONT)"
# "Built-in defaults" must mean them: a defaults file beside the executable would change them.
defaults_file=$(dirname "$vanisk")/plugins/vanisk/Vanisk.ini
[[ ! -e $defaults_file ]] || fail "$defaults_file would change the defaults; move it away"
help=$("$vanisk" --help 2>&1 || true)
has_extract=0; has_extract_tuning=0; has_tune=0
grep -q '^  vanisk extract' <<< "$help" && has_extract=1
grep -q -- '--no-tune' <<< "$help" && has_extract_tuning=1
grep -q '^  vanisk tune' <<< "$help" && has_tune=1

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# The kind's logo on frames of out_width x out_height into $1 (logo.bin, the
# perfect sets, the peers' mask, geometry.sh), its text drawn with the font;
# further arguments go to `vanisk-quality-measure logo` (--corner).
make_logo() {  # $1: folder, $2: kind, $3: text, $4: font size, ...
  local into=$1 kind=$2 text=$3 font_size=$4
  shift 4
  local logo_args=()
  if [[ -n $text ]]; then
    printf '%s' "$text" > "$into/text.txt"
    ff -f lavfi -i "color=black:s=480x120" \
      -vf "format=rgb24,drawtext=fontfile=$font:textfile=$into/text.txt:fontsize=$font_size:fontcolor=white:x=12:y=12" \
      -frames:v 1 -f rawvideo -pix_fmt rgb24 "$into/text.rgb"
    logo_args=(--text "$into/text.rgb" --text-size 480x120)
  fi
  "$measure" logo "$kind" --frame "${out_width}x${out_height}" --out "$into" "${logo_args[@]}" "$@"
  ff -i "$into/removelogo-mask.pgm" "$into/removelogo-mask.png"
}

# The broadcast: BGRA frames on stdin with the logos burnt in (each
# "LOGO.bin[@FRAMES]", FRAMES as `burn --frames` takes them), then x264.
burn_and_encode() {  # $1: output .mp4, $2: crf, then the logos
  local output=$1 quality=$2 pipeline="" logo
  shift 2
  for logo in "$@"; do
    if [[ $logo == *@* ]]; then pipeline+=" | '$measure' burn --logo '${logo%@*}' --frames '${logo#*@}'"
    else pipeline+=" | '$measure' burn --logo '$logo'"; fi
  done
  bash -c "set -o pipefail; cat${pipeline}" |
    ff -f rawvideo -pix_fmt bgra -s "${out_width}x${out_height}" -r 25 -i - -c:v libx264 -preset veryfast -crf "$quality" \
      -pix_fmt yuv420p "$output"
}

# The grid of settings tried with the perfect set, one line each. GRID=small
# for a quick look (4 settings), GRID=medium for long clips (64 settings, and
# fewer thresholds and strengths around the best).
grid_settings() {
  local alphas=(0 64 128 160 192 224 255) bbs=(0 5 10) b2s=(0 5 15 30) b3s=(5 20 60 120) scenes=(0 10)
  if [[ ${GRID:-} == small ]]; then alphas=(0 255) bbs=(0 10) b2s=(5) b3s=(20) scenes=(10); fi
  if [[ ${GRID:-} == medium ]]; then alphas=(0 128 192 255) bbs=(0 5) b2s=(5 30) b3s=(20 60) scenes=(0 10); fi
  local a bb b2 b3 s
  for a in "${alphas[@]}"; do for bb in "${bbs[@]}"; do for b2 in "${b2s[@]}"; do for b3 in "${b3s[@]}"; do
    for s in "${scenes[@]}"; do echo "--alpha $a --bb $bb --b2 $b2 --b3 $b3 --scene $s"; done
  done; done; done; done
}

# Around the grid's best ($1): the three thresholds, then the strength in finer steps.
threshold_settings() {
  local t1s=(0 5 10 20) t2s=(0 10 25 50) t3s=(20 40 80) t1 t2 t3
  [[ ${GRID:-} == small ]] && return 0
  if [[ ${GRID:-} == medium ]]; then t1s=(0 10) t2s=(0 25) t3s=(40 80); fi
  for t1 in "${t1s[@]}"; do for t2 in "${t2s[@]}"; do for t3 in "${t3s[@]}"; do
    echo "$1 --t1 $t1 --t2 $t2 --t3 $t3"
  done; done; done
}
strength_settings() {
  local alpha step steps=(-24 -16 -8 8 16 24)
  [[ ${GRID:-} == small ]] && return 0
  [[ ${GRID:-} == medium ]] && steps=(-32 -16 16 32)
  alpha=$(sed 's/.*--alpha \([0-9]*\).*/\1/' <<< "$1")
  for step in "${steps[@]}"; do
    (( alpha + step >= 0 && alpha + step <= 255 )) && sed "s/--alpha [0-9]*/--alpha $(( alpha + step ))/" <<< "$1"
  done
  return 0
}

# The search for a set ($1): the grid, then thresholds and strength around its
# best; every score in $2. Prints the best as "P|F|SETTINGS".
search() {
  local set=$1 scores=$2 best
  grid_settings | xargs -P "$jobs" -I{} bash -c 'rect_run "$0" "$1" "" "$2"' "$dir" {} "$set" > "$scores"
  best=$(best_of "$scores")
  threshold_settings "$(cut -d'|' -f3 <<< "$best")" |
    xargs -r -P "$jobs" -I{} bash -c 'rect_run "$0" "$1" "" "$2"' "$dir" {} "$set" >> "$scores"
  best=$(best_of "$scores")
  strength_settings "$(cut -d'|' -f3 <<< "$best")" |
    xargs -r -P "$jobs" -I{} bash -c 'rect_run "$0" "$1" "" "$2"' "$dir" {} "$set" >> "$scores"
  best_of "$scores"
}

# One run on the rectangle alone: the filter reads and writes nothing outside
# it, so the rectangle's frames give the bytes the full frames would (run.sh
# checks this on the defaults of every kind). Prints "SETTINGS|psnr P flicker F frames N".
rect_run() {  # $1: kind folder, $2: settings, $3: file to keep the output in (or ""), $4: set (default perfect)
  local dir=$1 settings=$2 keep=${3:-} score
  # shellcheck disable=SC1091
  source "$dir/geometry.sh"
  local set=${4:-$PERFECT_SET}
  # shellcheck disable=SC2086
  score=$("$vanisk" run --logo "$set" --x 0 --y 0 $settings --seed "$seed" --raw "${RECT_W}x${RECT_H}" \
    "$dir/input.rect.bgra" - | "$measure" score --logo "$dir/logo.bin" --clean "$dir/clean.rect.bgra" \
    --frame "${RECT_W}x${RECT_H}" --at 0,0 ${keep:+--keep "$keep"})
  echo "$settings|$score"
}
export -f rect_run
export vanisk measure seed

# "psnr P flicker F frames N" -> "P|F"
score_of() { awk '{ printf "%s|%s", $2, $4 }' <<< "$1"; }
# Scores a stream of rectangles (score_rect) or of full frames (score_full)
# on stdin, keeping the rectangle's frames as out-NAME.rect.bgra.
score_rect() { score_of "$("$measure" score --logo "$dir/logo.bin" --clean "$dir/clean.rect.bgra" \
  --frame "${RECT_W}x${RECT_H}" --at 0,0 --keep "$dir/out-$1.rect.bgra")"; }
score_full() { score_of "$("$measure" score --logo "$dir/logo.bin" --clean "$dir/clean.rect.bgra" \
  --frame "${out_width}x${out_height}" --at "$RECT_X,$RECT_Y" --keep "$dir/out-$1.rect.bgra")"; }
decode() { ff -i "$1" -vf "${2:+$2,}format=bgra" -f rawvideo -pix_fmt bgra -; }
decode_rect() { ff -i "$1" -vf "${2:+$2,}format=bgra,crop=$RECT_W:$RECT_H:$RECT_X:$RECT_Y" -f rawvideo -pix_fmt bgra -; }
# The first line's value of a "NAME: value" line, and every such line's.
field() { sed -n "s/^$1: //p" <<< "$2" | head -1; }
fields() { sed -n "s/^$1: //p" <<< "$2"; }
psnr() { cut -d'|' -f1 <<< "$1"; }
# The best PSNR of a grid file: "P|F|SETTINGS"
best_of() { awk -F'|' '{ split($2, s, " "); print s[2] "|" s[4] "|" $1 }' "$1" | sort -t'|' -k1,1gr | awk 'NR == 1'; }
# "yes" when $1 >= $2 (numbers), else "no"
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a >= b ? "yes" : "no") }'; }
# $1 - $2 with a sign, two decimals
difference() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f", a - b }'; }
percent() { awk -v c="$1" 'BEGIN { printf "%.1f %%", 100 * c }'; }

# What `vanisk extract` printed, as the options of its `run:` line without
# "vanisk run" and the INPUT OUTPUT at its end: `--logo SET SETTINGS` from an
# extraction of one logo, `--script STEM.vcf` from one that writes a job
# file. Without a run: line, the logo: and settings: lines.
extracted_run_options() {  # $1: what extract printed
  local line
  line=$(field run "$1")
  if [[ -n $line ]]; then
    awk '{ for (i = 3; i <= NF - 2; i++) printf "%s%s", $i, (i < NF - 2 ? " " : "") }' <<< "$line"
  elif [[ -n $(field logo "$1") ]]; then
    echo "--logo $(field logo "$1") $(field settings "$1")"
  fi
}

# Of the sets extract wrote (its logo: lines), the one whose rectangle covers
# most of the logo described by $2; nothing when none overlaps it.
extracted_set_for() {  # $1: what extract printed, $2: logo.bin
  local set best="" best_overlap=0 overlap
  while read -r set; do
    [[ -n $set ]] || continue
    overlap=$("$measure" check-set --logo "$2" --set "$set" 2>/dev/null | awk '/^rectangle/ {
      split($2, a, ","); split($4, b, ",");
      w = (a[1] + a[3] < b[1] + b[3] ? a[1] + a[3] : b[1] + b[3]) - (a[1] > b[1] ? a[1] : b[1]);
      h = (a[2] + a[4] < b[2] + b[4] ? a[2] + a[4] : b[2] + b[4]) - (a[2] > b[2] ? a[2] : b[2]);
      print (w > 0 && h > 0 ? w * h : 0) }')
    if (( ${overlap:-0} > best_overlap )); then best=$set; best_overlap=$overlap; fi
  done <<< "$(fields logo "$1")"
  echo "$best"
}

# The frame windows the extracted settings carry: the segments: line when
# there is one, else --start/--end of the run: line ("0..end" when neither).
extracted_segments() {  # $1: what extract printed
  local segments options start end
  segments=$(field segments "$1")
  if [[ -n $segments ]]; then echo "$segments"; return; fi
  options=$(extracted_run_options "$1")
  start=$(sed -n 's/.*--start \([0-9]*\).*/\1/p' <<< "$options")
  end=$(sed -n 's/.*--end \([0-9]*\).*/\1/p' <<< "$options")
  echo "${start:-0}..${end:-end}"
}

# The close-up: one row per method (in table order, the clean clip last, each
# named on its left), one frame of each scene side by side, enlarged twice.
# Reads pictured (names of out-NAME.rect.bgra) and picture_frames.
close_up() {
  local inputs=() graph="" n=0 name frame select=""
  for frame in "${picture_frames[@]}"; do select+="${select:++}eq(n\\,$frame)"; done
  for name in "${pictured[@]}" clean; do
    inputs+=(-f rawvideo -pix_fmt bgr0 -s "${RECT_W}x${RECT_H}" -i "$dir/$( [[ $name == clean ]] && echo clean || echo "out-$name").rect.bgra")
    graph+="[$n]select='$select',tile=${#picture_frames[@]}x1:padding=2,pad=w=iw+120:x=120:color=black,"
    graph+="drawtext=fontfile=$font:text=$name:x=4:y=(h-th)/2:fontsize=12:fontcolor=white[r$n];"
    n=$(( n + 1 ))
  done
  local stack="" i
  for (( i = 0; i < n; i++ )); do stack+="[r$i]"; done
  ff "${inputs[@]}" -filter_complex "${graph}${stack}vstack=$n,scale=iw*2:ih*2:flags=neighbor" -frames:v 1 -update 1 \
    "$dir/close-up.png"
}

# Replaces the section $2 (test-source, real or real-variants) in the
# Markdown file $1 with stdin, keeping the others, in that order.
write_section() {  # $1: file, $2: channel name
  local file=$1 mine=$2 name section body lock
  section=$(cat)
  # Channels may be measured at once: one writer at a time.
  exec {lock}> "${TMPDIR:-/tmp}/vanisk-quality-results.lock"
  flock "$lock"
  {
    echo "# Quality benchmark results"
    for name in test-source real real-variants; do
      body=""
      if [[ $name == "$mine" ]]; then
        body=$section
      elif [[ -f $file ]]; then
        body=$(awk -v b="<!-- channel $name -->" -v e="<!-- end of channel $name -->" \
          '$0 == e { keep = 0 } keep { print } $0 == b { keep = 1 }' "$file")
      fi
      [[ -n $body ]] || continue
      printf '\n<!-- channel %s -->\n%s\n<!-- end of channel %s -->\n' "$name" "$body" "$name"
    done
  } > "$file.tmp"
  mv "$file.tmp" "$file"
  exec {lock}>&-
}
