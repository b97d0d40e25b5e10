#!/usr/bin/env bash
# What --motion-fill gains: on clips of several kinds of motion with an
# opaque logo burnt in (x264), the logo area's PSNR and added flicker against
# the clean clip, the filter alone and with the motion fill, same set and
# settings; then the run time and peak memory of both on 1080p.
#
#   cmake --build build -j6 && bash bench/motion_fill/run.sh
#   CASES="pan static" bash bench/motion_fill/run.sh      # some cases
#   SKIP_TIMING=1 bash bench/motion_fill/run.sh          # no 1080p timing
#
# Needs ffmpeg with libx264 and the clips of the Debian packages
# python3-imageio (cockatoo.mp4), python-kivy-examples (cityCC0.mpg),
# pd-extendedview (diver.mov) and python3-mecavideo (Principe_inertie.avi).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
script="motion_fill bench"
# shellcheck source=../quality/common.sh
source "$here/../quality/common.sh"
work=${WORK:-$build/motion_fill}
crf=${CRF:-21}
extra=${MOTION_OPTIONS:-}
# The opaque kind over every case; the translucent ones, whose colour
# correction the borrowing competes with, over a pan, a zoom and a still shot.
opaque_kind=opaque-emblem
translucent_kinds=${TRANSLUCENT_KINDS-white-text box-text fading-text}
translucent_cases=${TRANSLUCENT_CASES:-pan zoom static}

cockatoo=/usr/lib/python3/dist-packages/imageio/resources/images/cockatoo.mp4
city=/usr/share/kivy-examples/widgets/cityCC0.mpg
diver=/usr/share/doc/pd-extendedview/media/diver.mov
inertia=/usr/share/pymecavideo/data/video/Principe_inertie.avi
for clip in "$cockatoo" "$city" "$diver" "$inertia"; do
  [[ -f $clip ]] || fail "$clip is missing (see the packages above)"
done

width=640 height=360
out_width=$width out_height=$height
mkdir -p "$work"
# A still picture to move a camera over: the city clip's first frame, large.
ff -i "$city" -vf "scale=1600:900,format=rgb24" -frames:v 1 "$work/still.png"
still="-loop 1 -framerate 25 -i $work/still.png"
fit="scale=${width}:${height},setsar=1,fps=25"

# Each case: a filter graph making the clean clip from its inputs.
case_input() {
  case $1 in
    pan) echo "$still|crop=$width:$height:x='40+3*n':y='60+n',format=yuv420p" ;;
    zoom) echo "$still|zoompan=z='1+0.004*on':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=1:s=${width}x${height}:fps=25,format=yuv420p" ;;
    shake) echo "$still|crop=$width:$height:x='400+9*sin(n*0.9)+4*sin(n*2.3)':y='200+7*sin(n*1.3)',format=yuv420p" ;;
    static) echo "$still|crop=$width:$height:x=400:y=200,noise=alls=4:allf=t,format=yuv420p" ;;
    city) echo "-i $city|$fit,format=yuv420p" ;;
    cockatoo) echo "-i $cockatoo|$fit,format=yuv420p" ;;
    diver) echo "-i $diver|$fit,format=yuv420p" ;;
    subject) echo "-i $inertia|$fit,format=yuv420p" ;;
    cuts) echo "$still -i $cockatoo|[0]split=3[a][b][c];[a]crop=$width:$height:x='40+3*n':y=60,trim=end_frame=25[p];[b]crop=$width:$height:x=900:y=300,trim=end_frame=25,setpts=PTS-STARTPTS[s];[c]crop=$width:$height:x='900-4*n':y='100+2*n',trim=end_frame=25,setpts=PTS-STARTPTS[q];[1]$fit,trim=end_frame=25,setpts=PTS-STARTPTS[h];[p][s][h][q]concat=n=4,format=yuv420p" ;;
  esac
}
what() {
  case $1 in
    pan) echo "pan (still picture, 3 px right and 1 down a frame)" ;;
    zoom) echo "zoom in (still picture, 0.4 % a frame)" ;;
    shake) echo "hand-held shake (still picture, ±13 px)" ;;
    static) echo "static shot (still picture, temporal noise)" ;;
    city) echo "real: slow camera move (cityCC0.mpg)" ;;
    cockatoo) echo "real: hand-held, subject moving (cockatoo.mp4)" ;;
    diver) echo "real: under water, everything moving (diver.mov)" ;;
    subject) echo "real: still camera, a subject moving (Principe_inertie.avi)" ;;
    cuts) echo "four shots cut together (pan, static, hand-held, pan)" ;;
  esac
}

# The clean clip of a case, once for every kind.
clean_clip() {  # $1: case; makes $work/$1/clean.mkv
  local name=$1 inputs graph
  mkdir -p "$work/$name"
  [[ -s $work/$name/clean.mkv ]] && return
  IFS='|' read -r inputs graph <<< "$(case_input "$name")"
  # shellcheck disable=SC2086
  ff $inputs -filter_complex "$graph" -frames:v 100 -c:v ffv1 "$work/$name/clean.mkv"
}

# Prints "psnr|flicker|moving-psnr|moving-flicker" of the logo's rectangle of
# a video (or of a decoding with a filter) against the clean one, the last
# two over the frames where the camera moves ($moving).
score_video() {  # $1: video, $2: name of the kept frames, $3: ffmpeg filter (optional)
  decode_rect "$1" "${3:-}" | "$measure" score --logo "$dir/logo.bin" --clean "$dir/clean.rect.bgra" \
    --frame "${RECT_W}x${RECT_H}" --at 0,0 --keep "$dir/out-$2.rect.bgra" --subset "$moving" |
    awk '{ printf "%s|%s|%s|%s", $2, $4, $8, $10 }'
}

printf '| Kind | Case | Input | Filter alone | With motion fill | Gain | Camera moves | Alone there | With there | Gain there | delogo | removelogo | Flicker alone | Flicker with | Flicker delogo | Flicker removelogo | The tuning |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
measure_kind() {  # $1: kind, then its cases
  local kind=$1 row text font_size description name
  shift
  row=$("$measure" kinds | grep "^$kind|") || fail "no logo kind $kind"
  IFS='|' read -r kind text font_size description <<< "$row"
  local logo_dir=$work/logo-$kind
  mkdir -p "$logo_dir"
  make_logo "$logo_dir" "$kind" "$text" "$font_size" > /dev/null
  # shellcheck disable=SC1091
  source "$logo_dir/geometry.sh"
  for name in "$@"; do
    clean_clip "$name"
    dir=$work/$name/$kind
    mkdir -p "$dir"
    cp "$logo_dir/logo.bin" "$dir/logo.bin"
    decode "$work/$name/clean.mkv" | burn_and_encode "$dir/input.mp4" "$crf" "$dir/logo.bin"
    decode_rect "$work/$name/clean.mkv" > "$dir/clean.rect.bgra"
    # The frames where the camera moves, from the clean clip's own picture
    # around the logo: "RANGES COUNT".
    local motion moving moving_count
    motion=$(decode "$work/$name/clean.mkv" | "$measure" camera-motion --logo "$dir/logo.bin")
    moving=${motion% *} moving_count=${motion##* }
    # The settings, the motion fill's verdict and the reach it measured best
    # as `vanisk tune` gives them on this clip; "with" borrows at that reach
    # (MOTION_OPTIONS, when given, instead).
    local tuned settings verdict reach motion_options
    tuned=$("$vanisk" tune --quiet --logo "$PERFECT_SET" "$dir/input.mp4")
    settings=$(field settings "$tuned")
    verdict=$(field motion "$tuned" | sed 's/.*: //')
    reach=$(field motion "$tuned" | sed -n 's/.*(reach \([0-9]*\),.*/\1/p')
    motion_options=${extra:-${reach:+--motion-reach $reach}}
    [[ -n $reach ]] && verdict="$verdict, reach $reach"
    # shellcheck disable=SC2086
    "$vanisk" run --logo "$PERFECT_SET" $settings --seed "$seed" --codec ffv1 --quiet -y "$dir/input.mp4" "$dir/alone.mkv"
    # shellcheck disable=SC2086
    "$vanisk" run --logo "$PERFECT_SET" $settings --seed "$seed" --codec ffv1 --quiet -y --motion-fill $motion_options \
      "$dir/input.mp4" "$dir/with.mkv"
    local input alone with delogo removelogo
    input=$(score_video "$dir/input.mp4" input)
    alone=$(score_video "$dir/alone.mkv" alone)
    with=$(score_video "$dir/with.mkv" with)
    delogo=$(score_video "$dir/input.mp4" delogo "delogo=x=$BOX_X:y=$BOX_Y:w=$BOX_W:h=$BOX_H")
    removelogo=$(score_video "$dir/input.mp4" removelogo "removelogo=f=$logo_dir/removelogo-mask.png")
    awk -v kind="$kind" -v name="$(what "$name")" -v i="$input" -v a="$alone" -v w="$with" -v d="$delogo" \
      -v r="$removelogo" -v t="${verdict:-not measured}" -v m="$moving_count" 'BEGIN {
      split(i, si, "|"); split(a, sa, "|"); split(w, sw, "|"); split(d, sd, "|"); split(r, sr, "|");
      there = m > 0 ? sprintf("%.2f | %.2f | %+.2f", sa[3], sw[3], sw[3] - sa[3]) : "– | – | –";
      printf "| %s | %s | %.2f | %.2f | %.2f | %+.2f | %d | %s | %.2f | %.2f | %.3f | %.3f | %.3f | %.3f | %s |\n", kind, name,
        si[1], sa[1], sw[1], sw[1] - sa[1], m, there, sd[1], sr[1], sa[2], sw[2], sd[2], sr[2], t }'
  done
}
# shellcheck disable=SC2086
measure_kind "$opaque_kind" ${CASES:-pan zoom shake static city cockatoo diver subject cuts}
for kind in $translucent_kinds; do
  # shellcheck disable=SC2086
  measure_kind "$kind" $translucent_cases
done

[[ -n ${SKIP_TIMING:-} ]] && exit 0
# Time and peak memory on 1080p: the city clip scaled up, x264 as a user
# would run it, the logo at its own size. Best of three runs each.
"$measure" logo "$opaque_kind" --frame 1920x1080 --out "$work/logo1080" >/dev/null
# shellcheck disable=SC1091
source "$work/logo1080/geometry.sh"
ff -stream_loop 2 -i "$city" -vf "scale=1920:1080,setsar=1,format=yuv420p" -frames:v 300 -c:v libx264 -preset veryfast \
  -crf 18 "$work/city1080.mp4"
# One run: prints "seconds vanisk-peak-kB" (the peak of vanisk's own memory,
# VmHWM, without the ffmpeg processes beside it).
timed_run() {
  local started peak=0 now pid
  started=$(date +%s.%N)
  "$vanisk" run --logo "$PERFECT_SET" --seed 1 --quiet -y "$@" &
  pid=$!
  while kill -0 "$pid" 2> /dev/null; do
    now=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    [[ -n $now ]] && (( now > peak )) && peak=$now
    sleep 0.1
  done
  wait "$pid" || fail "vanisk run $* failed"
  echo "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') $peak"
}
best_run() {  # $1: output file, then extra options; prints "seconds peak-kB", the fastest of three
  local best="" line out=$1
  shift
  for _ in 1 2 3; do
    line=$(timed_run "$@" "$work/city1080.mp4" "$out")
    if [[ -z $best ]] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}
plain=$(best_run "$work/out1080.mp4")
# shellcheck disable=SC2086
filled=$(best_run "$work/out1080.mp4" --motion-fill $extra)
rgb_plain=$(best_run "$work/out1080.mkv" --pix-fmt bgr0 --codec ffv1)
# shellcheck disable=SC2086
rgb_filled=$(best_run "$work/out1080.mkv" --pix-fmt bgr0 --codec ffv1 --motion-fill $extra)
# A long reach, as the tuning chooses for slow camera moves: the memory must not follow it.
far=$(best_run "$work/out1080.mp4" --motion-fill --motion-reach 48)
rgb_far=$(best_run "$work/out1080.mkv" --pix-fmt bgr0 --codec ffv1 --motion-fill --motion-reach 48)
echo
echo "| 1080p, 300 frames | Seconds | vanisk's peak memory (MB) |"
echo "|---|---|---|"
for row in "x264, rectangle-only path|$plain" "x264, rectangle-only path, --motion-fill|$filled" \
           "x264, rectangle-only path, --motion-fill --motion-reach 48|$far" \
           "RGB (ffv1 bgr0), whole frames|$rgb_plain" "RGB (ffv1 bgr0), whole frames, --motion-fill|$rgb_filled" \
           "RGB (ffv1 bgr0), whole frames, --motion-fill --motion-reach 48|$rgb_far"; do
  IFS='|' read -r label figures <<< "$row"
  awk -v l="$label" -v f="$figures" 'BEGIN { split(f, s, " "); printf "| %s | %.2f | %.0f |\n", l, s[1], s[2] / 1024 }'
done
