#!/usr/bin/env bash
# What real recordings hold besides one logo in every frame, as clips of the
# real-footage channel (real_channel.sh), each put through `vanisk extract`
# and run as its `run:` line says (one set and settings, or a job file):
#   ad-break    the logo in the first and last thirds only: are the frames
#               without it unchanged, and where were the segment edges found?
#   late-logo   the logo from frame 600 on
#   two-logos   an opaque emblem top left and translucent text bottom right:
#               is each removed as well as when it is alone?
#   clean       the channel without a logo, which must be refused
#
#   bash bench/quality/variants.sh [VARIANT...]      (all by default)
#
# Environment: BUILD, VANISK, JOBS, FONT, CRF (default 16), RESULTS as for
# run.sh; WORK (default $BUILD/quality-variants; the channel itself is
# shared with run.sh's real channel in $BUILD/quality-real/channel).
set -euo pipefail
script=variants.sh
# shellcheck source=bench/quality/common.sh
source "$(dirname "$0")/common.sh"
# shellcheck source=bench/quality/real_channel.sh
source "$(dirname "$0")/real_channel.sh"
results=$(realpath -m "${RESULTS:-$root/bench/quality/RESULTS.md}")
work=$(realpath -m "${WORK:-$build/quality-variants}")
channel_dir=$(realpath -m "$build/quality-real/channel")
crf=${CRF:-16}
out_width=$real_width
out_height=$real_height
late_start=600

mkdir -p "$work"
started=$(date +%s)
real_prepare "$channel_dir" "$crf" || fail "the real channel could not be made"
third=$(( real_frames / 3 ))

# A logo of KIND (its folder $1, beside it the rectangle of the clean
# channel); further arguments go to make_logo (--corner).
logo_in() {  # $1: folder, $2: kind
  local into=$1 kind=$2 line text font_size
  line=$("$measure" kinds | grep "^$kind|")
  IFS='|' read -r _ text font_size _ <<< "$line"
  mkdir -p "$into"
  make_logo "$into" "$kind" "$text" "$font_size" "${@:3}"
  # shellcheck disable=SC1091
  source "$into/geometry.sh"
  decode_rect "$channel_dir/clean.mkv" > "$into/clean.rect.bgra"
}

# A clip of the channel with the logos ("FOLDER[@FRAMES]") burnt in, in $1/input.mp4.
clip_with() {  # $1: clip folder, then the logos
  local clip=$1 logo logos=()
  shift
  for logo in "$@"; do logos+=("${logo%%@*}/logo.bin${logo#"${logo%%@*}"}"); done
  decode "$channel_dir/clean.mkv" | burn_and_encode "$clip/input.mp4" "$crf" "${logos[@]}"
}

# The frames FIRST.. (COUNT of them) of a file of rectangle frames.
frames_of() {  # $1: file, $2: bytes a frame, $3: first, $4: count
  dd if="$1" bs="$2" skip="$3" count="$4" status=none
}

# Runs what extract printed ($2) on the clip $1 and keeps, for every logo
# folder after it, its rectangle's frames as out-NAME.rect.bgra there ($3: NAME);
# prints nothing, fails when the run does.
run_extracted() {  # $1: clip folder, $2: extract's output, $3: name, then logo folders
  local clip=$1 options name=$3 logo fifos=() pids=() i=0
  options=$(extracted_run_options "$2")
  [[ -n $options ]] || return 1
  shift 3
  local first=$1
  shift
  for logo in "$@"; do
    # shellcheck disable=SC1091
    source "$logo/geometry.sh"
    mkfifo "$clip/fifo-$i"
    "$measure" score --logo "$logo/logo.bin" --clean "$logo/clean.rect.bgra" --frame "${out_width}x${out_height}" \
      --at "$RECT_X,$RECT_Y" --keep "$logo/out-$name.rect.bgra" < "$clip/fifo-$i" > /dev/null &
    pids+=($!)
    fifos+=("$clip/fifo-$i")
    i=$(( i + 1 ))
  done
  # shellcheck disable=SC1091
  source "$first/geometry.sh"
  # shellcheck disable=SC2086
  decode "$clip/input.mp4" | "$vanisk" run $options --seed "$seed" --raw "${out_width}x${out_height}" - - |
    tee "${fifos[@]}" | "$measure" score --logo "$first/logo.bin" --clean "$first/clean.rect.bgra" \
      --frame "${out_width}x${out_height}" --at "$RECT_X,$RECT_Y" --keep "$first/out-$name.rect.bgra" > /dev/null
  local status=0 pid
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  rm -f "${fifos[@]}"
  return $status
}

# PSNR and flicker of frames FIRST.. (COUNT) of out-NAME in the logo folder
# $1 against the clean channel there, as "P|F".
segment_score() {  # $1: logo folder, $2: name (input: the burnt-in input), $3: first, $4: count
  # shellcheck disable=SC1091
  source "$1/geometry.sh"
  local bytes=$(( RECT_W * RECT_H * 4 ))
  frames_of "$1/clean.rect.bgra" "$bytes" "$3" "$4" > "$1/clean-part.rect.bgra"
  score_of "$(frames_of "$1/out-$2.rect.bgra" "$bytes" "$3" "$4" | "$measure" score --logo "$1/logo.bin" \
    --clean "$1/clean-part.rect.bgra" --frame "${RECT_W}x${RECT_H}" --at 0,0)"
}

# How many of frames FIRST.. (COUNT) the run changed against its input.
changed_frames() {  # $1: logo folder, $2: name, $3: first, $4: count
  # shellcheck disable=SC1091
  source "$1/geometry.sh"
  local bytes=$(( RECT_W * RECT_H * 4 ))
  frames_of "$1/out-$2.rect.bgra" "$bytes" "$3" "$4" > "$1/a.rect.bgra"
  frames_of "$1/out-input.rect.bgra" "$bytes" "$3" "$4" > "$1/b.rect.bgra"
  "$measure" compare --frame "${RECT_W}x${RECT_H}" "$1/a.rect.bgra" "$1/b.rect.bgra" | awk -v first="$3" '{
    if ($4 == 0) print "none of " $2; else printf "%d of %d (frames %d..%d)\n", $4, $2, first + $6, first + $8 }'
  rm -f "$1/a.rect.bgra" "$1/b.rect.bgra"
}

# The input's own rectangle frames, as the run's are kept.
keep_input() {  # $1: clip folder, $2: logo folder
  # shellcheck disable=SC1091
  source "$2/geometry.sh"
  decode_rect "$1/input.mp4" > "$2/out-input.rect.bgra"
}

extract_into() {  # $1: clip folder, $2: name; prints what extract printed
  "$vanisk" extract --quiet --name "$2" "$1/input.mp4" "$1/extracted" 2>&1 || true
}

# What extract said in a line for the table: the rectangles and segments or the refusal.
said() {
  local lines
  lines=$(grep -E '^(rectangle|segments|opacity):' <<< "$1" | tr '\n' ';' | sed 's/;$//; s/;/; /g')
  [[ -n $lines ]] && echo "$lines" || head -1 <<< "$1"
}

# Each true segment ("FIRST-LAST", comma separated) against the segments
# found ("A..B" or "A-B", B may be "end"; fades in brackets are skipped): the
# offsets of its edges, found − true, first/last frame.
edge_offsets() {  # $1: found segments, $2: true segments
  awk -v found="$1" -v truth="$2" 'BEGIN {
    n = split(truth, t, ","); m = split(found, f, /[ ,;()]+/)
    for (i = 1; i <= n; i++) {
      split(t[i], te, "-"); best = ""
      for (j = 1; j <= m; j++) {
        if (f[j] !~ /^[0-9]+(\.\.|-)([0-9]+|end)$/) continue
        split(f[j], fe, /\.\.|-/)
        if (fe[2] == "end") fe[2] = te[2]
        if (fe[1] + 0 <= te[2] + 0 && fe[2] + 0 >= te[1] + 0) { best = sprintf("%+d/%+d", fe[1] - te[1], fe[2] - te[2]); break }
      }
      printf "%s%s: %s", (i > 1 ? ", " : ""), t[i], (best == "" ? "not found" : best)
    }
  }'
}

variants=("$@")
(( ${#variants[@]} )) || variants=(ad-break late-logo two-logos clean)
# Measures one variant ($1) in WORK/VARIANT/; prints its row of the table.
measure_variant() {
  local variant=$1 clip
  clip=$work/$variant
  rm -rf "$clip"
  mkdir -p "$clip"
  case $variant in
    ad-break|late-logo)
      logo_in "$clip/logo" white-text
      if [[ $variant == ad-break ]]; then
        truth="0-$(( third - 1 )),$(( real_frames - third ))-$(( real_frames - 1 ))"
        shown="0-$(( third - 1 )),$(( real_frames - third ))-"
        absent=("$third" "$(( real_frames - 2 * third ))")
      else
        truth="$late_start-$(( real_frames - 1 ))"
        shown="$late_start-"
        absent=(0 "$late_start")
      fi
      clip_with "$clip" "$clip/logo@$shown"
      keep_input "$clip" "$clip/logo"
      out=$(extract_into "$clip" "$variant")
      found=$(extracted_segments "$out")
      if run_extracted "$clip" "$out" extracted "$clip/logo"; then
        unchanged=$(changed_frames "$clip/logo" extracted "${absent[@]}")
        without="$(psnr "$(segment_score "$clip/logo" extracted "${absent[@]}")") (input $(psnr "$(segment_score "$clip/logo" input "${absent[@]}")"))"
        # The frames that show the logo, as one span per true segment.
        with=""
        IFS=',' read -ra spans <<< "$truth"
        for span in "${spans[@]}"; do
          with+="${with:+, }$(psnr "$(segment_score "$clip/logo" extracted "${span%-*}" "$(( ${span#*-} - ${span%-*} + 1 ))")")"
          with+=" (input $(psnr "$(segment_score "$clip/logo" input "${span%-*}" "$(( ${span#*-} - ${span%-*} + 1 ))")"))"
        done
        # The fades the settings carry (on the run: line, or in the job file).
        fades=$( { extracted_run_options "$out"; cat "$clip"/extracted/*.vcf 2> /dev/null || true; } |
          grep -oE -- '--fade-(in|out) [0-9]+' | sort -u | tr '\n' ' ' || true)
        echo "| $variant | logo on frames $truth | $(said "$out") | ${found} ($(edge_offsets "$found" "$truth"))${fades:+; fades: $fades} | frames without the logo changed: $unchanged; PSNR there $without dB; where it shows $with dB |"
      else
        echo "| $variant | logo on frames $truth | $(said "$out") | $found | no run: $(head -1 <<< "$out") |"
      fi
      ;;
    two-logos)
      logo_in "$clip/emblem" opaque-emblem
      logo_in "$clip/text" white-text --corner bottom-right
      mkdir -p "$clip/alone-emblem" "$clip/alone-text"
      clip_with "$clip" "$clip/emblem" "$clip/text"
      clip_with "$clip/alone-emblem" "$clip/emblem"
      clip_with "$clip/alone-text" "$clip/text"
      keep_input "$clip" "$clip/emblem"
      keep_input "$clip" "$clip/text"
      out=$(extract_into "$clip" both)
      cells=""
      if run_extracted "$clip" "$out" both "$clip/emblem" "$clip/text"; then
        for name in emblem text; do
          set=$(extracted_set_for "$out" "$clip/$name/logo.bin")
          alone=$(extract_into "$clip/alone-$name" "$name")
          if run_extracted "$clip/alone-$name" "$alone" alone "$clip/$name"; then
            alone_psnr=$(psnr "$(segment_score "$clip/$name" alone 0 "$real_frames")")
          else
            alone_psnr="no run ($(head -1 <<< "$alone"))"
          fi
          cells+="${cells:+; }$name: ${set:+found, }$(psnr "$(segment_score "$clip/$name" both 0 "$real_frames")") dB together,"
          cells+=" $alone_psnr alone (input $(psnr "$(segment_score "$clip/$name" input 0 "$real_frames")"))"
        done
        echo "| two-logos | an opaque emblem top left, translucent white text bottom right | $(said "$out") | $(fields logo "$out" | wc -l) sets | $cells |"
      else
        echo "| two-logos | an opaque emblem top left, translucent white text bottom right | $(said "$out") | | no run: $(head -1 <<< "$out") |"
      fi
      ;;
    clean)
      out=$("$vanisk" extract --quiet --name clean "$channel_dir/clean-x264-$crf.mp4" "$clip/extracted" 2>&1) &&
        verdict="not refused: it wrote $(fields logo "$out" | tr '\n' ' ')" || verdict="refused: $(head -1 <<< "$out")"
      echo "| clean | the channel without a logo | $verdict | | |"
      ;;
    *) fail "unknown variant $variant (ad-break, late-logo, two-logos, clean)" ;;
  esac
}

# The variants at once, each in its own process with its output in WORK/VARIANT.log.
pids=()
for variant in "${variants[@]}"; do
  echo "== $variant" >&2
  measure_variant "$variant" > "$work/$variant.row" 2> "$work/$variant.log" &
  pids+=($!)
done
lines=()
for i in "${!variants[@]}"; do
  wait "${pids[$i]}" || { cat "$work/${variants[$i]}.log" >&2; fail "${variants[$i]} failed (its log: $work/${variants[$i]}.log)"; }
  lines+=("$(cat "$work/${variants[$i]}.row")")
done

elapsed=$(( $(date +%s) - started ))
{
  echo "## Variants of the real channel"
  echo
  echo "Written by \`bench/quality/variants.sh\` on $(date -u +%Y-%m-%d) (commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "?"),"
  echo "$(nproc) cores, ${elapsed} s). The real channel (${real_frames} frames), logos burnt in on some frames only or two at once,"
  echo "x264 crf $crf; \`vanisk extract\` with its tuning, then run as its \`run:\` line says, \`--seed $seed\`. PSNR (dB) over the"
  echo "logo's rectangle against the clean channel; segment edges as found − true, first/last frame."
  echo
  echo "| Variant | Truth | What extract said | Segments found | Result |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${lines[@]}"
} | sed "s|$work/||g" | write_section "$results" real-variants
echo "variants.sh: wrote the variants into $results in ${elapsed} s" >&2
