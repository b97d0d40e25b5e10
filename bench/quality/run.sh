#!/usr/bin/env bash
# The quality benchmark: for each logo kind, a clip with the logo burnt in
# with exact blending and compressed with x264 as a broadcast is; then the
# logo area of the input, of `vanisk run` with the perfect bitmap set
# (built-in defaults and a grid of settings), of ffmpeg's delogo and
# removelogo and, when the commands exist, of `vanisk tune` and of the set
# `vanisk extract` makes, each scored against the clean clip. Two channels:
# `test-source` (the default), four generated moving scenes with cuts and
# noise per kind; `real`, a minute of real footage from Debian packages
# (real_channel.sh), the same for every kind.
#
#   bash bench/quality/run.sh [KIND...]              (all kinds by default)
#   CHANNEL=real bash bench/quality/run.sh [KIND...]
#
# Environment: CHANNEL (test-source or real), BUILD (build folder, default
# build), VANISK (the vanisk to measure, default $BUILD/vanisk), WORK
# (scratch folder, default $BUILD/quality, $BUILD/quality-real for the real
# channel), JOBS (parallel runs, default 6), RESULTS (the Markdown written,
# default bench/quality/RESULTS.md; each channel replaces its own section),
# CRF (x264, default 21, 16 on the real channel), FONT (a TrueType font for
# the texts), GRID=small for a quick look, GRID=medium for a smaller grid,
# KIND_JOBS (kinds measured at once, default 1), SIZE=WxH
# (test-source only, e.g. 1920x1080) for clips of another size: the 640x360
# scenes scaled up before the noise and the logo, which keeps its own size in
# pixels.
set -euo pipefail
script=run.sh
# shellcheck source=bench/quality/common.sh
source "$(dirname "$0")/common.sh"
results=$(realpath -m "${RESULTS:-$root/bench/quality/RESULTS.md}")
channel=${CHANNEL:-test-source}
width=640   # the test sources' scenes
height=360
case $channel in
  test-source)
    size=${SIZE:-640x360}
    [[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || fail "SIZE: expected WxH, got $size"
    out_width=${BASH_REMATCH[1]}
    out_height=${BASH_REMATCH[2]}
    crf=${CRF:-21}
    work=$(realpath -m "${WORK:-$build/quality}")
    picture_frames=(40 100 160 220)  # one frame of each scene in the close-ups
    alpha_goal=0.05
    ;;
  real)
    [[ -z ${SIZE:-} ]] || fail "SIZE is for the test-source channel; the real channel is made at one size"
    # shellcheck source=bench/quality/real_channel.sh
    source "$(dirname "$0")/real_channel.sh"
    out_width=$real_width
    out_height=$real_height
    crf=${CRF:-16}
    work=$(realpath -m "${WORK:-$build/quality-real}")
    alpha_goal=0.02
    ;;
  *) fail "CHANNEL: expected test-source or real, got $channel" ;;
esac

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


mkdir -p "$work"
started=$(date +%s)
if [[ $channel == real ]]; then
  # The channel once for every kind: built again only when its plan changed.
  real_prepare "$work/channel" "$crf" || fail "the real channel could not be made"
  # One frame of the clips that differ most, for the close-ups.
  picture_frames=()
  for i in 0 1 2 3 7 10; do
    (( i < ${#real_starts[@]} )) || continue
    next=$(( i + 1 < ${#real_starts[@]} ? real_starts[i + 1] : real_frames ))
    picture_frames+=($(( (real_starts[i] + next) / 2 )))
  done
fi

# "yes: the refusal" when `vanisk extract` refuses the clip $1, else "no: ...".
refusal_of() {  # $1: clip, $2: OUTDIR
  local said
  if said=$("$vanisk" extract --quiet --name clean "$1" "$2" 2>&1); then
    echo "no: it wrote $(fields logo "$said" | tr '\n' ' ')"
  else
    echo "yes: $(head -1 <<< "$said")"
  fi
}
# The real channel's clean clip is the same for every kind: asked once.
clean_refusal=""
if [[ $channel == real ]] && (( has_extract )); then
  rm -rf "$work/channel/extracted-clean"
  clean_refusal=$(refusal_of "$work/channel/clean-x264-$crf.mp4" "$work/channel/extracted-clean")
fi
# Adds a row to the kind's table: label, settings, "P|F", picture name.
row() {
  rows+=("| $1 | ${2:+\`$2\`} | $(cut -d'|' -f1 <<< "$3") | $(cut -d'|' -f2 <<< "$3") |")
  [[ -n ${4:-} ]] && pictured+=("$4")
  return 0
}

mapfile -t all_kinds < <("$measure" kinds)
wanted=("$@")
body=""
summary_head="| Logo kind | Input | Codec floor | Defaults, perfect set | Best searched, perfect set | delogo | removelogo |"
(( has_tune )) && summary_head+=" Perfect set, vanisk tune |"
(( has_extract )) && summary_head+=" Extracted, proposed |"
(( has_extract && (has_extract_tuning || has_tune) )) && summary_head+=" Extracted, tuned |"
summary_rule=$(sed 's/[^|]\+/---/g' <<< "$summary_head")
summary=""
goals=""

# Measures one kind ($1: its index) into $work/KIND/: the clips, the runs and
# its parts of RESULTS.md (summary.part, goals.part, body.part).
measure_kind() {
  IFS='|' read -r kind text font_size description <<< "${all_kinds[$1]}"
  index=$1
  summary=""; goals=""; body=""
  echo "== $kind" >&2
  set_path=""
  dir=$work/$kind
  rm -rf "$dir"
  mkdir -p "$dir"

  # The logo, its perfect set and the peers' inputs.
  make_logo "$dir" "$kind" "$text" "$font_size"
  # shellcheck disable=SC1091
  source "$dir/geometry.sh"

  # The clean clip (lossless) and the broadcast: logo burnt in, then x264;
  # the clean clip through the same encoder: what a perfect removal could reach after x264.
  if [[ $channel == real ]]; then
    ln -s ../channel/clean.mkv "$dir/clean.mkv"
    ln -s "../channel/clean-x264-$crf.mp4" "$dir/clean-x264.mp4"
    decode "$dir/clean.mkv" | burn_and_encode "$dir/input.mp4" "$crf" "$dir/logo.bin"
  else
    ff -f lavfi -i "$(clip_graph "$index")" -map 0:v -c:v ffv1 "$dir/clean.mkv" \
      -map 0:v -f rawvideo -pix_fmt bgra - | burn_and_encode "$dir/input.mp4" "$crf" "$dir/logo.bin"
    ff -i "$dir/clean.mkv" -c:v libx264 -preset veryfast -crf "$crf" -pix_fmt yuv420p "$dir/clean-x264.mp4"
  fi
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
  # The real channel's frames are large: there the first kind shows it.
  if [[ $channel != real || $index == "${selected[0]}" ]]; then
  "$vanisk" run --quiet --logo "$PERFECT_SET" --seed "$seed" --codec ffv1 "$dir/input.mp4" "$dir/out-defaults-video.mkv"
  row "the same, \`vanisk run\` on the video file (\`--codec ffv1\`)" "" \
    "$(decode_rect "$dir/out-defaults-video.mkv" | score_rect defaults-video)"
  rm "$dir/out-defaults-video.mkv"
  fi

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

  # The set extraction makes, with the settings it proposes and the tuned ones,
  # run as its run: line says (one logo's set and settings, or a job file).
  if (( has_extract )); then
    for variant in proposed tuned; do
      if [[ $variant == proposed ]]; then
        options=(--quiet --name "$kind")
        (( has_extract_tuning )) && options+=(--no-tune)
        out=$("$vanisk" extract "${options[@]}" "$dir/input.mp4" "$dir/extracted-proposed" 2>&1) || true
        run_options=$(extracted_run_options "$out")
        label="vanisk, extracted set, its proposed settings"
      elif (( has_extract_tuning )); then
        out=$("$vanisk" extract --quiet --name "$kind" "$dir/input.mp4" "$dir/extracted-tuned" 2>&1) || true
        run_options=$(extracted_run_options "$out")
        label="vanisk, extracted set, its tuned settings"
      elif (( has_tune )); then
        # Extraction without its own tuning: the set tuned as a hand-made one.
        out="no extracted set"
        [[ -n $set_path ]] && { out=$("$vanisk" tune --logo "$set_path" "$dir/input.mp4" 2>&1) || true; }
        run_options=""
        [[ -n $(field settings "$out") ]] && run_options="--logo $set_path $(field settings "$out")"
        label="vanisk, extracted set, settings of \`vanisk tune\`"
      else
        continue
      fi
      final_score=""
      if [[ -z $run_options ]]; then
        row "vanisk extract ($variant) failed: $(head -1 <<< "$out")" "" "|"
        line+=" failed |"
        continue
      fi
      [[ $variant == proposed ]] || (( has_extract_tuning )) && set_path=$(extracted_set_for "$out" "$dir/logo.bin")
      if [[ -z $set_path ]]; then
        row "vanisk extract ($variant) found no set at the logo: $(fields rectangle "$out" | tr '\n' ' ')" "" "|"
        line+=" missed |"
        continue
      fi
      # shellcheck disable=SC2086
      score=$(decode "$dir/input.mp4" | "$vanisk" run $run_options --seed "$seed" \
        --raw "${out_width}x${out_height}" - - | score_full "extracted-$variant") || score=""
      if [[ -z $score ]]; then
        row "vanisk run with the run: line of extract ($variant) failed" "$run_options" "|"
        line+=" failed |"
        continue
      fi
      row "$label" "$run_options" "$score" "extracted-$variant"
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
      error_parts=$(awk '/^opacity-error-parts/ { printf " (beside the logo %s, its edges %s, inside %s)", $3, $5, $7 }' <<< "$check")
      notes+=" mean |α error| over the logo's box $alpha_error$error_parts;"
      notes+=" visible logo pixels (α ≥ 0.1) masked: $(percent "$coverage");"
      notes+=" masked pixels outside the true mask: $(awk '/^mask-coverage/ { printf "%.1f %%", 100 * $4 }' <<< "$check") of its size."
      notes+=" Its lines: $(grep -E '^(rectangle|opacity|frames|segments|uncorrected|note):' <<< "$out" | tr '\n' ';' | sed 's/;$//; s/;/; /g')."$'\n'
    done
  fi
  summary+="$line"$'\n'
  if (( has_extract )); then
    best_peer=$(psnr "$delogo")
    [[ $(at_least "$(psnr "$removelogo")" "$best_peer") == yes ]] && best_peer=$(psnr "$removelogo")
    if [[ -n ${same:-} && -n ${final_score:-} ]]; then
      goal="| $kind | $holds_box | $alpha_error ($(at_least "$alpha_goal" "$alpha_error")) |"
      goal+=" $(percent "$coverage") ($(at_least "$coverage" 0.99)) |"
      goal+=" $(difference "$(psnr "$same")" "$(psnr "$best")")"
      goal+=" ($(at_least "$(psnr "$same")" "$(awk -v b="$(psnr "$best")" 'BEGIN { print b - 1 }')")) |"
      goal+=" $(difference "$(psnr "$final_score")" "$(psnr "$best_any")")"
      goal+=" ($(at_least "$(psnr "$final_score")" "$(awk -v b="$(psnr "$best_any")" 'BEGIN { print b - 0.5 }')")) |"
      goal+=" $(at_least "$(psnr "$final_score")" "$(psnr "$defaults")") |"
      goal+=" $(difference "$(psnr "$final_score")" "$best_peer") ($(at_least "$(psnr "$final_score")" "$best_peer")) |"
    else
      goal="| $kind | extraction failed | | | | | | |"
    fi
    # A clip without a logo must be refused.
    [[ $channel == real ]] || clean_refusal=$(refusal_of "$dir/clean-x264.mp4" "$dir/extracted-clean")
    goal+=" $clean_refusal |"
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
  printf '%s' "$summary" > "$dir/summary.part"
  printf '%s' "$goals" > "$dir/goals.part"
  printf '%s' "$body" > "$dir/body.part"
}

selected=()
for index in "${!all_kinds[@]}"; do
  kind=${all_kinds[$index]%%|*}
  if (( ${#wanted[@]} )) && [[ " ${wanted[*]} " != *" $kind "* ]]; then continue; fi
  selected+=("$index")
done
(( ${#selected[@]} )) || fail "no such kind: ${wanted[*]}"
# KIND_JOBS kinds at once, each in its own process with its output in
# WORK/KIND.log; one at a time by default.
kind_jobs=${KIND_JOBS:-1}
pids=()
for index in "${selected[@]}"; do
  if (( kind_jobs > 1 )); then
    while (( $(jobs -rp | wc -l) >= kind_jobs )); do wait -n || true; done
    measure_kind "$index" > "$work/${all_kinds[$index]%%|*}.log" 2>&1 &
    pids+=($!)
  else
    measure_kind "$index"
  fi
done
for i in "${!pids[@]}"; do
  kind=${all_kinds[${selected[$i]}]%%|*}
  wait "${pids[$i]}" || { cat "$work/$kind.log" >&2; fail "$kind failed (its log: $work/$kind.log)"; }
done
summary=""; goals=""; body=""
for index in "${selected[@]}"; do
  dir=$work/${all_kinds[$index]%%|*}
  summary+=$(cat "$dir/summary.part")$'\n'
  goals+=$(cat "$dir/goals.part")$'\n'
  body+=$(cat "$dir/body.part")$'\n'
done
[[ -n ${goals//$'\n'/} ]] || goals=""

elapsed=$(( $(date +%s) - started ))
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "?")
{
  if [[ $channel == real ]]; then
    echo "## The real-footage channel"
    echo
    echo "Written by \`CHANNEL=real bench/quality/run.sh\` on $(date -u +%Y-%m-%d) (commit $commit, $(nproc) cores,"
    echo "${elapsed} s). One channel for every kind: ${real_frames} frames of ${out_width}x${out_height} at 25 fps cut"
    echo "together from clips that Debian packages ship (\`real_channel.sh\`), no noise added, the logo burnt in, x264 crf"
    echo "$crf veryfast yuv420p. The clips, by the channel's frame where each starts:"
    echo
    for i in "${!real_starts[@]}"; do echo "- ${real_starts[$i]}: ${real_notes[$i]}"; done
    echo
    echo "The grid with the perfect set: ${GRID:-full} (see README.md)."
  else
    echo "## The test-source channel"
    echo
    echo "Written by \`bench/quality/run.sh\` on $(date -u +%Y-%m-%d) (commit $commit,"
    echo "$(nproc) cores, ${elapsed} s). Clips of ${out_width}x${out_height}, 250 frames at 25 fps in four scenes, noise 8,"
    echo "x264 crf $crf veryfast yuv420p."
  fi
  echo "PSNR over the logo's rectangle (the bitmaps' size) in every frame against"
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
    echo "settings tuned for it$( (( has_extract_tuning || has_tune )) || echo " (none: the proposed ones)"), run as extract's \`run:\` line says, against the best searched setting of a perfect set (of"
    echo "either keys), the perfect set's defaults and the better of ffmpeg's delogo and removelogo):"
    echo
    echo "| Logo kind | Box found | Mean α error ≤ $alpha_goal | Visible pixels masked ≥ 99 % | Same settings ≥ −1 dB | Final ≥ −0.5 dB of best searched | Final ≥ defaults | Final ahead of the peers | Clip without logo refused |"
    echo "|---|---|---|---|---|---|---|---|---|"
    printf '%s' "$goals"
  fi
  echo "${body//$'\n## '/$'\n### '}"
} | sed "s|$work/||g" | write_section "$results" "$channel"  # paths relative to the scratch folder
echo "run.sh: wrote the $channel channel into $results in ${elapsed} s; close-ups in $work/*/close-up.png" >&2
