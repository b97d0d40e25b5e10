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
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build}
work=${WORK:-$build/motion_fill}
vanisk=${VANISK:-$build/vanisk}
measure=$build/vanisk-quality-measure
kind=${KIND:-opaque-emblem}
crf=${CRF:-21}
extra=${MOTION_OPTIONS:-}
fail() { echo "motion_fill bench: $*" >&2; exit 1; }
[[ -x $vanisk && -x $measure ]] || fail "build vanisk and vanisk-quality-measure first"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

cockatoo=/usr/lib/python3/dist-packages/imageio/resources/images/cockatoo.mp4
city=/usr/share/kivy-examples/widgets/cityCC0.mpg
diver=/usr/share/doc/pd-extendedview/media/diver.mov
inertia=/usr/share/pymecavideo/data/video/Principe_inertie.avi
for clip in "$cockatoo" "$city" "$diver" "$inertia"; do
  [[ -f $clip ]] || fail "$clip is missing (see the packages above)"
done

width=640 height=360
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

"$measure" logo "$kind" --frame "${width}x${height}" --out "$work/logo" >/dev/null
# shellcheck disable=SC1091
source "$work/logo/geometry.sh"
set_path=$work/logo/${PERFECT_SET#"$work/logo/"}
crop="crop=$RECT_W:$RECT_H:$RECT_X:$RECT_Y"
score() {  # $1: video; prints "psnr P flicker F frames N"
  ff -i "$1" -vf "format=bgra,$crop" -f rawvideo -pix_fmt bgra - |
    "$measure" score --logo "$work/logo/logo.bin" --clean "$dir/clean.rect.bgra" --frame "${RECT_W}x${RECT_H}" --at 0,0
}

printf '| Case | Frames | Input | Filter alone | With motion fill | Gain | Flicker alone | Flicker with |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for name in ${CASES:-pan zoom shake static city cockatoo diver subject cuts}; do
  dir=$work/$name
  mkdir -p "$dir"
  IFS='|' read -r inputs graph <<< "$(case_input "$name")"
  # shellcheck disable=SC2086
  ff $inputs -filter_complex "$graph" -frames:v 100 -c:v ffv1 "$dir/clean.mkv"
  ff -i "$dir/clean.mkv" -f rawvideo -pix_fmt bgra - | "$measure" burn --logo "$work/logo/logo.bin" |
    ff -f rawvideo -pix_fmt bgra -s "${width}x${height}" -r 25 -i - -c:v libx264 -preset veryfast -crf "$crf" \
      -pix_fmt yuv420p "$dir/input.mp4"
  ff -i "$dir/clean.mkv" -vf "format=bgra,$crop" -f rawvideo -pix_fmt bgra "$dir/clean.rect.bgra"
  input=$(score "$dir/input.mp4")
  "$vanisk" run --logo "$set_path" --seed 1 --codec ffv1 --quiet -y "$dir/input.mp4" "$dir/alone.mkv"
  # shellcheck disable=SC2086
  "$vanisk" run --logo "$set_path" --seed 1 --codec ffv1 --quiet -y --motion-fill $extra "$dir/input.mp4" "$dir/with.mkv"
  alone=$(score "$dir/alone.mkv")
  with=$(score "$dir/with.mkv")
  awk -v name="$(what "$name")" -v i="$input" -v a="$alone" -v w="$with" 'BEGIN {
    split(i, si, " "); split(a, sa, " "); split(w, sw, " ");
    printf "| %s | %d | %.2f | %.2f | %.2f | %+.2f | %.3f | %.3f |\n", name, sa[6], si[2], sa[2], sw[2], sw[2] - sa[2], sa[4], sw[4] }'
done

[[ -n ${SKIP_TIMING:-} ]] && exit 0
# Time and peak memory on 1080p: the city clip scaled up, x264 as a user
# would run it, the logo at its own size. Best of three runs each.
"$measure" logo "$kind" --frame 1920x1080 --out "$work/logo1080" >/dev/null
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
echo
echo "| 1080p, 300 frames | Seconds | vanisk's peak memory (MB) |"
echo "|---|---|---|"
for row in "x264, rectangle-only path|$plain" "x264, rectangle-only path, --motion-fill|$filled" \
           "RGB (ffv1 bgr0), whole frames|$rgb_plain" "RGB (ffv1 bgr0), whole frames, --motion-fill|$rgb_filled"; do
  IFS='|' read -r label figures <<< "$row"
  awk -v l="$label" -v f="$figures" 'BEGIN { split(f, s, " "); printf "| %s | %.2f | %.0f |\n", l, s[1], s[2] / 1024 }'
done
