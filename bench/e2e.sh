#!/usr/bin/env bash
# End-to-end speed: `vanisk run` on a generated 1080p clip (150 frames by
# default) against the same ffmpeg transcode without a filter and with
# ffmpeg's own delogo filter over the same rectangle, all with the same
# decoder, encoder and settings. Each is timed RUNS times (default 7) in turns,
# so a change in the machine's load touches all three alike; the medians, their
# ratios and the load average before and after are printed. On a shared
# machine, compare ratios of one run of this script, not seconds across runs.
# VANISK_BEFORE=path/to/an/older/vanisk adds that build to the turns, for a
# before-and-after under the same load.
set -euo pipefail
cd "$(dirname "$0")/.."
vanisk=${VANISK:-./build/vanisk}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames=${FRAMES:-150}
runs=${RUNS:-7}
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$frames" \
  -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$work/clip.mp4"

# A 300x100 translucent ellipse over black and white, with its mask.
python3 - "$work" <<'PY'
import struct, sys
def bmp(path, w, h, colour):
    stride = (w * 3 + 3) // 4 * 4
    rows = b''.join(bytes(b for x in range(w) for b in colour(x, y)) + b'\0' * (stride - w * 3) for y in range(h))
    header = b'BM' + struct.pack('<IHHI', 54 + len(rows), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, 'wb').write(header + info + rows)
inside = lambda x, y: ((x - 149.5) / 90) ** 2 + ((y - 49.5) / 35) ** 2 <= 1
bmp(sys.argv[1] + '/logo0.bmp', 300, 100, lambda x, y: (60,) * 3 if inside(x, y) else (0,) * 3)
bmp(sys.argv[1] + '/logo1.bmp', 300, 100, lambda x, y: (251,) * 3 if inside(x, y) else (255,) * 3)
bmp(sys.argv[1] + '/logo2.bmp', 300, 100, lambda x, y: (255,) * 3 if inside(x, y) else (0,) * 3)
PY

seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'; }

encode=(-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p)
plain_run() { ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/clip.mp4" "${encode[@]}" "$work/plain.mp4"; }
delogo_run() {
  ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/clip.mp4" -vf "delogo=x=1500:y=50:w=300:h=100" \
    "${encode[@]}" "$work/delogo.mp4"
}
before=${VANISK_BEFORE:-}
vanisk_run() {
  "${1:-$vanisk}" run --quiet -y --logo "$work/logo0.bmp" --x 1500 --y 50 --alpha 200 \
    --codec libx264 --preset medium --crf 18 "$work/clip.mp4" "$work/vanisk.mp4"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$work/plain.txt"; : >"$work/delogo.txt"; : >"$work/vanisk.txt"; : >"$work/before.txt"
# Every other turn runs in the opposite order, so none of them always
# follows the same neighbour.
turn() {
  case $1 in
    plain) seconds plain_run >>"$work/plain.txt" ;;
    delogo) seconds delogo_run >>"$work/delogo.txt" ;;
    vanisk) seconds vanisk_run >>"$work/vanisk.txt" ;;
    before) if [ -n "$before" ]; then seconds vanisk_run "$before" >>"$work/before.txt"; fi ;;
  esac
}
for i in $(seq "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then order="plain delogo vanisk before"; else order="before vanisk delogo plain"; fi
  for name in $order; do turn "$name"; done
done
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
plain=$(median "$work/plain.txt")
delogo=$(median "$work/delogo.txt")
filtered=$(median "$work/vanisk.txt")

printf 'cores: %s, frames: %s, runs: %s (medians)\n' "$(nproc)" "$frames" "$runs"
printf 'load average before: %s, after: %s\n' "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'plain ffmpeg transcode:  %.2f s\n' "$plain"
printf 'ffmpeg with delogo:      %.2f s\n' "$delogo"
printf 'vanisk run:              %.2f s\n' "$filtered"
runs_of() { sort -g "$1" | awk '{ printf "%.2f ", $1 }'; }
printf 'each run, sorted (s):    plain %s| delogo %s| vanisk %s\n' "$(runs_of "$work/plain.txt")" "$(runs_of "$work/delogo.txt")" "$(runs_of "$work/vanisk.txt")"
printf 'ratio vanisk / delogo:   %.3f\n' "$(awk -v a="$filtered" -v b="$delogo" 'BEGIN { print a / b }')"
printf 'ratio vanisk / plain:    %.3f\n' "$(awk -v a="$filtered" -v b="$plain" 'BEGIN { print a / b }')"
printf 'ratio delogo / plain:    %.3f\n' "$(awk -v a="$delogo" -v b="$plain" 'BEGIN { print a / b }')"
# The same ratio turn by turn: the runs of one turn share the machine's load.
turn_ratio() { paste "$1" "$2" | awk '{ print $1 / $2 }' >"$work/ratio.txt"; median "$work/ratio.txt"; }
printf 'median of the turns'"'"' ratios vanisk / delogo: %.3f\n' "$(turn_ratio "$work/vanisk.txt" "$work/delogo.txt")"
if [ -n "$before" ]; then
  printf 'median of the turns'"'"' ratios before / delogo: %.3f\n' "$(turn_ratio "$work/before.txt" "$work/delogo.txt")"
  earlier=$(median "$work/before.txt")
  printf 'vanisk run, before:      %.2f s (each: %s)\n' "$earlier" "$(runs_of "$work/before.txt")"
  printf 'ratio before / delogo:   %.3f\n' "$(awk -v a="$earlier" -v b="$delogo" 'BEGIN { print a / b }')"
fi
