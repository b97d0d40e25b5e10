#!/usr/bin/env bash
# End-to-end speed: `vanisk run` on a generated 1080p clip of 300 frames
# against a plain ffmpeg transcode with the same decoder, encoder and
# settings. Prints both times and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
vanisk=${VANISK:-./build/vanisk}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames=${FRAMES:-300}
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

plain=$(seconds ffmpeg -hide_banner -loglevel error -y -i "$work/clip.mp4" -c:v libx264 -preset medium -crf 18 \
  -pix_fmt yuv420p "$work/plain.mp4")
filtered=$(seconds "$vanisk" run --quiet --logo "$work/logo0.bmp" --x 1500 --y 50 --alpha 200 \
  --codec libx264 --preset medium --crf 18 "$work/clip.mp4" "$work/vanisk.mp4")

printf 'cores: %s\n' "$(nproc)"
printf 'plain ffmpeg transcode: %.2f s\n' "$plain"
printf 'vanisk run:             %.2f s\n' "$filtered"
printf 'ratio vanisk / plain:   %.3f\n' "$(awk -v a="$filtered" -v b="$plain" 'BEGIN { print a / b }')"
