#!/usr/bin/env bash
# The quality benchmark: for each logo kind, a generated clip (four moving
# scenes with cuts, noise), the logo burnt in with exact blending and
# compressed with x264 as a broadcast is; then the logo area of the input,
# of `vanisk run` with the perfect bitmap set (built-in defaults and a grid
# of settings), of ffmpeg's delogo and removelogo and, when the commands
# exist, of `vanisk tune` and of the set `vanisk extract` makes, each scored
# against the clean clip.
#
#   bash bench/quality/run.sh [KIND...]      (all kinds by default)
#
# Environment: BUILD (build folder, default build), VANISK (the vanisk to
# measure, default $BUILD/vanisk), WORK (scratch folder,
# default $BUILD/quality), JOBS (parallel runs, default 6), RESULTS (the
# Markdown written, default bench/quality/RESULTS.md), CRF (x264, default 21),
# FONT (a TrueType font for the texts), GRID=small for a quick look, SIZE=WxH
# (e.g. 1920x1080) for clips of another size: the 640x360 scenes scaled up
# before the noise and the logo, which keeps its own size in pixels.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${BUILD:-$root/build}")
vanisk=$(realpath -m "${VANISK:-$build/vanisk}")
measure=$build/vanisk-quality-measure
work=$(realpath -m "${WORK:-$build/quality}")
jobs=${JOBS:-6}
crf=${CRF:-21}
results=$(realpath -m "${RESULTS:-$root/bench/quality/RESULTS.md}")
font=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
width=640
height=360
size=${SIZE:-640x360}
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "run.sh: SIZE: expected WxH, got $size" >&2; exit 1; }
out_width=${BASH_REMATCH[1]}
out_height=${BASH_REMATCH[2]}
seed=1                  # the filter's noise, so every run is repeatable
picture_frames=(40 100 160 220)  # one frame of each scene in the close-ups

fail() { echo "run.sh: $*" >&2; exit 1; }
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

# Four scenes of 63 + 62 + 63 + 62 frames (10 s at 25 fps), chosen per kind
# from this pool so every logo sees other pictures. The camera pans in every
# scene (a zoom alone would keep its centre still): only the logo stays in
# place for the whole clip.
scene_pool=(
  "testsrc2=s=960x540:r=25,crop=${width}:${height}:'160+150*cos(t*0.9)':'90+80*sin(t*1.1)'"
  "mandelbrot=s=960x540:r=25:maxiter=256,crop=${width}:${height}:'160+140*sin(t*0.8)':'90+80*cos(t*1.2)'"
  "smptehdbars=s=960x540:r=25,crop=${width}:${height}:'160+150*sin(t*1.3)':'90+80*cos(t)'"
  "life=s=240x135:r=5:mold=10:ratio=0.5:seed=7:life_color=#ffcc44:death_color=#602020:mold_color=#203060,fps=25,scale=960:540:flags=neighbor,crop=${width}:${height}:'160+150*sin(t*1.1)':'90+80*sin(t*0.7)'"
  "cellauto=s=160x90:rule=30:r=25:seed=5,scale=${width}:${height}:flags=bicubic,gblur=sigma=1"
  # gradients picks random colours and points unless all are given
  "gradients=s=960x540:r=25:speed=0.03:n=4:c0=0x7a8c1e:c1=0x2d5fa8:c2=0xe0a060:c3=0x6a2c70:x0=100:y0=80:x1=860:y1=460,crop=${width}:${height}:'150+140*sin(t*0.7)':'80+70*sin(t*0.9)'"
)
scene_frames=(63 62 63 62)

clip_graph() {  # $1: the kind's index
  local graph="" labels="" j
  for j in 0 1 2 3; do
    local source=${scene_pool[$(( ($1 + j) % ${#scene_pool[@]} ))]}
    graph+="$source,trim=end_frame=${scene_frames[$j]},setpts=PTS-STARTPTS,format=rgb24,setsar=1[s$j];"
    labels+="[s$j]"
  done
  local scale=""
  (( out_width != width || out_height != height )) && scale=",scale=${out_width}:${out_height}:flags=bicubic"
  echo "${graph}${labels}concat=n=4:v=1:a=0${scale},format=yuv444p,noise=alls=8:allf=t:all_seed=$(( 17 + $1 )),format=rgb24"
}

# The grid of settings tried with the perfect set, one line each.
grid_settings() {
  local alphas=(0 64 128 160 192 224 255) bbs=(0 5 10) b2s=(0 5 15 30) b3s=(5 20 60 120) scenes=(0 10)
  if [[ ${GRID:-} == small ]]; then alphas=(0 255) bbs=(0 10) b2s=(5) b3s=(20) scenes=(10); fi
  local a bb b2 b3 s
  for a in "${alphas[@]}"; do for bb in "${bbs[@]}"; do for b2 in "${b2s[@]}"; do for b3 in "${b3s[@]}"; do
    for s in "${scenes[@]}"; do echo "--alpha $a --bb $bb --b2 $b2 --b3 $b3 --scene $s"; done
  done; done; done; done
}

# Around the grid's best ($1): the three thresholds, then the strength in finer steps.
threshold_settings() {
  local t1 t2 t3
  [[ ${GRID:-} == small ]] && return 0
  for t1 in 0 5 10 20; do for t2 in 0 10 25 50; do for t3 in 20 40 80; do
    echo "$1 --t1 $t1 --t2 $t2 --t3 $t3"
  done; done; done
}
strength_settings() {
  local alpha step
  [[ ${GRID:-} == small ]] && return 0
  alpha=$(sed 's/.*--alpha \([0-9]*\).*/\1/' <<< "$1")
  for step in -24 -16 -8 8 16 24; do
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
# it, so the rectangle's frames give the bytes the full frames would (checked
# below on the defaults of every kind). Prints "SETTINGS|psnr P flicker F frames N".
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
field() { sed -n "s/^$1: //p" <<< "$2" | head -1; }
psnr() { cut -d'|' -f1 <<< "$1"; }
# The best PSNR of a grid file: "P|F|SETTINGS"
best_of() { awk -F'|' '{ split($2, s, " "); print s[2] "|" s[4] "|" $1 }' "$1" | sort -t'|' -k1,1gr | awk 'NR == 1'; }
# "yes" when $1 >= $2 (numbers), else "no"
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a >= b ? "yes" : "no") }'; }

# Adds a row to the kind's table: label, settings, "P|F", picture name.
row() {
  rows+=("| $1 | ${2:+\`$2\`} | $(cut -d'|' -f1 <<< "$3") | $(cut -d'|' -f2 <<< "$3") |")
  [[ -n ${4:-} ]] && pictured+=("$4")
  return 0
}

# The close-up: one row per method (in table order, the clean clip last, each
# named on its left), one frame of each scene side by side, enlarged twice.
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

mkdir -p "$work"
mapfile -t all_kinds < <("$measure" kinds)
wanted=("$@")
started=$(date +%s)
body=""
summary_head="| Logo kind | Input | Codec floor | Defaults, perfect set | Best searched, perfect set | delogo | removelogo |"
(( has_tune )) && summary_head+=" Perfect set, vanisk tune |"
(( has_extract )) && summary_head+=" Extracted, proposed |"
(( has_extract && (has_extract_tuning || has_tune) )) && summary_head+=" Extracted, tuned |"
summary_rule=$(sed 's/[^|]\+/---/g' <<< "$summary_head")
summary=""
goals=""

for index in "${!all_kinds[@]}"; do
  IFS='|' read -r kind text font_size description <<< "${all_kinds[$index]}"
  if (( ${#wanted[@]} )) && [[ " ${wanted[*]} " != *" $kind "* ]]; then continue; fi
  echo "== $kind" >&2
  dir=$work/$kind
  rm -rf "$dir"
  mkdir -p "$dir"

  # The logo, its perfect set and the peers' inputs.
  logo_args=()
  if [[ -n $text ]]; then
    printf '%s' "$text" > "$dir/text.txt"
    ff -f lavfi -i "color=black:s=480x120" \
      -vf "format=rgb24,drawtext=fontfile=$font:textfile=$dir/text.txt:fontsize=$font_size:fontcolor=white:x=12:y=12" \
      -frames:v 1 -f rawvideo -pix_fmt rgb24 "$dir/text.rgb"
    logo_args=(--text "$dir/text.rgb" --text-size 480x120)
  fi
  "$measure" logo "$kind" --frame "${out_width}x${out_height}" --out "$dir" "${logo_args[@]}"
  # shellcheck disable=SC1091
  source "$dir/geometry.sh"
  ff -i "$dir/removelogo-mask.pgm" "$dir/removelogo-mask.png"

  # The clean clip (lossless) and the broadcast: logo burnt in, then x264.
  ff -f lavfi -i "$(clip_graph "$index")" -map 0:v -c:v ffv1 "$dir/clean.mkv" \
    -map 0:v -f rawvideo -pix_fmt bgra - |
    "$measure" burn --logo "$dir/logo.bin" |
    ff -f rawvideo -pix_fmt bgra -s "${out_width}x${out_height}" -r 25 -i - -c:v libx264 -preset veryfast -crf "$crf" \
      -pix_fmt yuv420p "$dir/input.mp4"
  # The clean clip through the same encoder: what a perfect removal could reach after x264.
  ff -i "$dir/clean.mkv" -c:v libx264 -preset veryfast -crf "$crf" -pix_fmt yuv420p "$dir/clean-x264.mp4"
  decode_rect "$dir/clean.mkv" > "$dir/clean.rect.bgra"
  decode_rect "$dir/input.mp4" > "$dir/input.rect.bgra"

  rows=()
  pictured=()
  input_score=$(score_rect input < "$dir/input.rect.bgra")
  row "input (logo burnt in, x264)" "" "$input_score" input
  floor=$(decode_rect "$dir/clean-x264.mp4" | score_rect floor)
  row "clean clip through x264, no logo (the codec's floor)" "" "$floor"

  # Defaults on full frames, and the same on the rectangle alone, which the grid relies on.
  defaults=$(decode "$dir/input.mp4" | "$vanisk" run --logo "$PERFECT_SET" --seed "$seed" --raw "${out_width}x${out_height}" - - |
    score_full defaults)
  defaults_rect=$(rect_run "$dir" "" | cut -d'|' -f2)
  [[ $(score_of "$defaults_rect") == "$defaults" ]] ||
    fail "$kind: the filter on the rectangle alone scores $(score_of "$defaults_rect"), on full frames $defaults"
  row "vanisk, perfect set, built-in defaults" "" "$defaults" defaults
  # The same through \`vanisk run\`'s own video path (lossless output): its
  # conversion of the rectangle to BGRA may round apart from ffmpeg's above.
  "$vanisk" run --quiet --logo "$PERFECT_SET" --seed "$seed" --codec ffv1 "$dir/input.mp4" "$dir/out-defaults-video.mkv"
  row "the same, \`vanisk run\` on the video file (\`--codec ffv1\`)" "" \
    "$(decode_rect "$dir/out-defaults-video.mkv" | score_rect defaults-video)"

  best=$(search "$PERFECT_SET" "$dir/grid.txt")
  best_settings=$(cut -d'|' -f3 <<< "$best")
  rect_run "$dir" "$best_settings" "$dir/out-best.rect.bgra" > /dev/null
  grid_size=$(wc -l < "$dir/grid.txt")
  row "vanisk, perfect set, best of $grid_size searched settings" "$best_settings" "$best" best
  best_any=$best  # the best a perfect capture reaches, whatever its keys
  best_cell=$(psnr "$best")

  # Black keys of 0 leave a logo without blue or green (pure red) uncorrected:
  # the same capture with keys off the logo shows what correction adds there.
  if [[ -n $KEYED_SET ]]; then
    keyed_defaults=$(rect_run "$dir" "" "$dir/out-keyed-defaults.rect.bgra" "$KEYED_SET" | cut -d'|' -f2)
    row "vanisk, perfect set with keys off the logo, built-in defaults" "" "$(score_of "$keyed_defaults")"
    keyed_best=$(search "$KEYED_SET" "$dir/grid-keyed.txt")
    rect_run "$dir" "$(cut -d'|' -f3 <<< "$keyed_best")" "$dir/out-keyed-best.rect.bgra" "$KEYED_SET" > /dev/null
    row "vanisk, perfect set with keys off the logo, best of $(wc -l < "$dir/grid-keyed.txt") searched settings" \
      "$(cut -d'|' -f3 <<< "$keyed_best")" "$keyed_best" keyed-best
    best_cell+=" (keys off the logo: $(psnr "$keyed_best"))"
    [[ $(at_least "$(psnr "$keyed_best")" "$(psnr "$best")") == yes ]] && best_any=$keyed_best
  fi

  delogo=$(decode_rect "$dir/input.mp4" "delogo=x=$BOX_X:y=$BOX_Y:w=$BOX_W:h=$BOX_H" | score_rect delogo)
  row "ffmpeg delogo, the masked box $BOX_X,$BOX_Y,$BOX_W,$BOX_H" "" "$delogo" delogo
  removelogo=$(decode_rect "$dir/input.mp4" "removelogo=f=$dir/removelogo-mask.png" | score_rect removelogo)
  row "ffmpeg removelogo, the perfect mask" "" "$removelogo" removelogo

  line="| $kind | $(psnr "$input_score") | $(psnr "$floor") | $(psnr "$defaults") | $best_cell |"
  line+=" $(psnr "$delogo") | $(psnr "$removelogo") |"
  notes=""

  # Settings chosen by measurement for the perfect set.
  if (( has_tune )); then
    tune_out=$("$vanisk" tune --logo "$PERFECT_SET" "$dir/input.mp4" 2>&1) || true
    tune_settings=$(field settings "$tune_out")
    if [[ -n $tune_settings ]]; then
      # shellcheck disable=SC2086
      tuned=$(rect_run "$dir" "$tune_settings" "$dir/out-perfect-tuned.rect.bgra" | cut -d'|' -f2)
      row "vanisk, perfect set, settings of \`vanisk tune\`" "$tune_settings" "$(score_of "$tuned")" perfect-tuned
      line+=" $(psnr "$(score_of "$tuned")") |"
      notes+="\`vanisk tune\` on the perfect set: $(field tuned "$tune_out")."$'\n'
    else
      row "vanisk tune on the perfect set failed: $(head -1 <<< "$tune_out")" "" "|"
      line+=" failed |"
    fi
  fi

  # The set extraction makes, with the settings it proposes and the tuned ones.
  if (( has_extract )); then
    for variant in proposed tuned; do
      if [[ $variant == proposed ]]; then
        options=(--quiet --name "$kind")
        (( has_extract_tuning )) && options+=(--no-tune)
        out=$("$vanisk" extract "${options[@]}" "$dir/input.mp4" "$dir/extracted-proposed" 2>&1) || true
        set_path=$(field logo "$out")
        label="vanisk, extracted set, its proposed settings"
      elif (( has_extract_tuning )); then
        out=$("$vanisk" extract --quiet --name "$kind" "$dir/input.mp4" "$dir/extracted-tuned" 2>&1) || true
        set_path=$(field logo "$out")
        label="vanisk, extracted set, its tuned settings"
      elif (( has_tune )); then
        # Extraction without its own tuning: the set tuned as a hand-made one.
        out="no extracted set"
        [[ -n $set_path ]] && { out=$("$vanisk" tune --logo "$set_path" "$dir/input.mp4" 2>&1) || true; }
        [[ -n $(field settings "$out") ]] || set_path=""
        label="vanisk, extracted set, settings of \`vanisk tune\`"
      else
        continue
      fi
      if [[ -z $set_path ]]; then
        row "vanisk extract ($variant) failed: $(head -1 <<< "$out")" "" "|"
        line+=" failed |"
        final_score=""
        continue
      fi
      settings=$(field settings "$out")
      # shellcheck disable=SC2086
      score=$(decode "$dir/input.mp4" | "$vanisk" run --logo "$set_path" $settings --seed "$seed" \
        --raw "${out_width}x${out_height}" - - | score_full "extracted-$variant")
      row "$label" "$settings" "$score" "extracted-$variant"
      line+=" $(psnr "$score") |"
      final_score=$score  # the last variant: tuned when there is tuning
      [[ $variant == tuned ]] && notes+="The \`tuned:\` line for the extracted set: $(field tuned "$out")."$'\n'
      [[ $variant == proposed ]] || continue
      # The same settings as the perfect set's best: what the set alone costs.
      # shellcheck disable=SC2086
      same=$(decode "$dir/input.mp4" | "$vanisk" run --logo "$set_path" $best_settings --seed "$seed" \
        --raw "${out_width}x${out_height}" - - | score_full extracted-best)
      row "vanisk, extracted set, the perfect set's best searched settings" "$best_settings" "$same"
      check=$("$measure" check-set --logo "$dir/logo.bin" --set "$set_path")
      holds_box=$(awk '/^rectangle/ { print $6 }' <<< "$check")
      alpha_error=$(awk '/^alpha-error/ { print $2 }' <<< "$check")
      coverage=$(awk '/^mask-coverage/ { print $2 }' <<< "$check")
      notes+="Extracted set \`$(basename "$set_path")\`: rectangle $(awk '/^rectangle/ { print $2 " (true " $4 ")" }' <<< "$check");"
      notes+=" mean |α error| over the logo's box $alpha_error;"
      notes+=" visible logo pixels (α ≥ 0.1) masked: $(awk -v c="$coverage" 'BEGIN { printf "%.1f %%", 100 * c }');"
      notes+=" masked pixels outside the true mask: $(awk '/^mask-coverage/ { printf "%.1f %%", 100 * $4 }' <<< "$check") of its size."
      notes+=" Its lines: $(grep -E '^(opacity|frames|uncorrected|note):' <<< "$out" | tr '\n' ';' | sed 's/;$//; s/;/; /g')."$'\n'
    done
  fi
  summary+="$line"$'\n'
  if (( has_extract )); then
    if [[ -n ${same:-} && -n ${final_score:-} ]]; then
      goal="| $kind | $holds_box | $alpha_error ($(at_least 0.05 "$alpha_error")) |"
      goal+=" $(awk -v c="$coverage" 'BEGIN { printf "%.1f %%", 100 * c }') ($(at_least "$coverage" 0.99)) |"
      goal+=" $(awk -v a="$(psnr "$same")" -v b="$(psnr "$best")" 'BEGIN { printf "%+.2f", a - b }')"
      goal+=" ($(at_least "$(psnr "$same")" "$(awk -v b="$(psnr "$best")" 'BEGIN { print b - 1 }')")) |"
      goal+=" $(awk -v a="$(psnr "$final_score")" -v b="$(psnr "$best_any")" 'BEGIN { printf "%+.2f", a - b }')"
      goal+=" ($(at_least "$(psnr "$final_score")" "$(awk -v b="$(psnr "$best_any")" 'BEGIN { print b - 0.5 }')")) |"
      goal+=" $(at_least "$(psnr "$final_score")" "$(psnr "$defaults")") |"
    else
      goal="| $kind | extraction failed | | | | | |"
    fi
    # A clip without a logo must be refused.
    refusal=$("$vanisk" extract --quiet --name clean "$dir/clean-x264.mp4" "$dir/extracted-clean" 2>&1) &&
      goal+=" no: it wrote $(field logo "$refusal") |" || goal+=" yes: $(head -1 <<< "$refusal") |"
    goals+="$goal"$'\n'
    same=""; final_score=""
  fi
  close_up

  top=$(awk -F'|' '{ split($2, s, " "); printf "| `%s` | %s | %s |\n", $1, s[2], s[4] }' "$dir/grid.txt" |
    sort -t'|' -k3,3gr | awk 'NR <= 5')
  body+=$'\n'"## $kind"$'\n\n'"${description^}. Rectangle ${RECT_W}x${RECT_H} at $RECT_X,$RECT_Y;"
  body+=" masked box ${BOX_W}x${BOX_H} at $BOX_X,$BOX_Y; $MASKED pixels masked, $UNCORRECTED of them left uncorrected"
  body+=" by black keys of 0${KEYED_SET:+, $KEYED_UNCORRECTED with keys off the logo}."$'\n\n'
  body+="| Method | Settings | PSNR (dB) | Flicker |"$'\n'"|---|---|---|---|"$'\n'
  body+=$(printf '%s\n' "${rows[@]}")$'\n'
  [[ -n $notes ]] && body+=$'\n'"$notes"
  body+=$'\n'"The five best settings searched with the perfect set:"$'\n\n'"| Settings | PSNR (dB) | Flicker |"$'\n'"|---|---|---|"$'\n'"$top"$'\n'
done

elapsed=$(( $(date +%s) - started ))
{
  echo "# Quality benchmark results"
  echo
  echo "Written by \`bench/quality/run.sh\` on $(date -u +%Y-%m-%d) (commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "?"),"
  echo "$(nproc) cores, ${elapsed} s). Clips of ${out_width}x${out_height}, 250 frames at 25 fps in four scenes, noise 8,"
  echo "x264 crf $crf veryfast yuv420p. PSNR over the logo's rectangle (the bitmaps' size) in every frame against"
  echo "the clean clip; flicker: the mean |(out_t − out_t−1) − (clean_t − clean_t−1)| there, in levels of 255"
  echo "(lower is better; the x264 floor shows what compression alone adds). The filter runs with \`--seed $seed\`."
  echo
  echo "PSNR (dB) of the logo's rectangle:"
  echo
  echo "$summary_head"
  echo "$summary_rule"
  printf '%s' "$summary"
  if (( has_extract )); then
    echo
    echo "Against the extraction's goals (the extracted set's figures; \"same settings\": the extracted set with the"
    echo "perfect set's best searched settings, against the perfect set with them; \"final\": the extracted set with the"
    echo "settings tuned for it$( (( has_extract_tuning || has_tune )) || echo " (none: the proposed ones)"), against the best searched setting of a perfect set (of"
    echo "either keys) and the perfect set's defaults):"
    echo
    echo "| Logo kind | Box found | Mean α error ≤ 0.05 | Visible pixels masked ≥ 99 % | Same settings ≥ −1 dB | Final ≥ −0.5 dB of best searched | Final ≥ defaults | Clip without logo refused |"
    echo "|---|---|---|---|---|---|---|---|"
    printf '%s' "$goals"
  fi
  echo "$body"
} | sed "s|$work/||g" > "$results.tmp"  # paths relative to the scratch folder
mv "$results.tmp" "$results"
echo "run.sh: wrote $results in ${elapsed} s; close-ups in $work/*/close-up.png" >&2
