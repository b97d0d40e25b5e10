#!/usr/bin/env bash
# The Windows build computes the same bytes as the native one: vanisk.exe
# with Vanisk05.vdf under Wine against the native vanisk, on generated bitmap
# sets and raw frames, with fixed noise seeds and trace files.
#   cross-build-identity.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
native_build=$(cd "${1:?usage: cross-build-identity.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}" && pwd)
. "$here/wine-environment.sh" "${2:?usage: cross-build-identity.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}"
native="$native_build/vanisk"
windows="$windows_build/vanisk.exe"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_build/tests/vanisk_identity_inputs" "$work" || { echo "0 passed, 1 failed"; exit 1; }
cd "$work"

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# Compares two files that must both exist with the same bytes, or both be absent.
same_files() {
  if [ ! -e "$2" ] && [ ! -e "$3" ]; then return 0; fi
  if [ ! -e "$2" ] || [ ! -e "$3" ]; then echo "  $1: only one of $2 and $3 was written"; return 1; fi
  cmp "$2" "$3" >/dev/null || { echo "  $1: $2 and $3 differ"; return 1; }
}

# name | frames | size | settings
cases=(
  "mask and white|frames-48x32.raw|48x32|--logo full0.bmp --x 20 --y 12 --alpha 120 --noise 3 --seed 7"
  "black only|frames-48x32.raw|48x32|--logo plain0.bmp --x 30 --y 20 --white 200 --feather 2 --bb 5 --seed 99 --side 2"
  "mask bitmap|frames-48x32.raw|48x32|--logo masked0.bmp --x 5 --y 3 --alpha 0 --start 1 --end 4 --fade-in 2 --fade-out 1 --seed 4294967295"
  "mask only|frames-33x21.raw|33x21|--logo masked2.bmp --x 12 --y 9 --t1 5 --t2 15 --t3 60 --b2 2 --b3 9 --scene 0 --seed 3 --side 4"
  "experimental mask|frames-33x21.raw|33x21|--logo only_3.bmp --x 2 --y 2 --noise 0 --seed 1"
  "rectangle lowered to fit|frames-33x21.raw|33x21|--allow-moved --logo full0.bmp --x 500 --y 400 --seed 11 --first-frame 100"
  "broadcast size|frames-1920x1080-cuts.raw|1920x1080|--logo wide0.bmp --x 1580 --y 40 --bb 40 --b2 12 --b3 30 --feather 3 --noise 6 --seed 9"
  "motion fill|frames-96x64-pan.raw|96x64|--logo large0.bmp --x 40 --y 26 --motion-fill --motion-reach 6 --seed 5"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name frames size settings <<<"$entry"
  tag=$(echo "$name" | tr ' ' '-')
  # shellcheck disable=SC2086
  "$native" run $settings --raw "$size" --trace "native-$tag.txt" "$frames" "native-$tag.raw" 2>"native-$tag.err"
  native_status=$?
  # shellcheck disable=SC2086
  wine "$windows" run $settings --raw "$size" --trace "windows-$tag.txt" "$frames" "windows-$tag.raw" 2>"windows-$tag.err"
  windows_status=$?
  if [ "$native_status" -ne 0 ] || [ "$windows_status" -ne 0 ]; then
    fail "$name: exit status $native_status natively, $windows_status under Wine ($(cat "native-$tag.err" "windows-$tag.err" | head -2 | tr '\n' ' '))"
  elif same_files "$name" "native-$tag.raw" "windows-$tag.raw" && same_files "$name trace" "native-$tag.txt" "windows-$tag.txt"; then
    pass "$name: frames$( [ -e "native-$tag.txt" ] && echo ' and trace') identical"
  else
    fail "$name"
  fi
done

# The motion fill did borrow in its case: the frames differ from the filter's alone.
"$native" run --logo large0.bmp --x 40 --y 26 --seed 5 --raw 96x64 frames-96x64-pan.raw native-no-motion-fill.raw
if [ -s native-motion-fill.raw ] && ! cmp -s native-motion-fill.raw native-no-motion-fill.raw; then
  pass "motion fill: the pan's frames borrow"
else
  fail "motion fill: the pan's frames are the filter's alone"
fi

# Standard input and output carry the frames unchanged: no line-end translation.
settings="--logo full0.bmp --x 20 --y 12 --seed 5"
# shellcheck disable=SC2086
"$native" run $settings --raw 48x32 - - <frames-48x32.raw >native-pipe.raw
# shellcheck disable=SC2086
wine "$windows" run $settings --raw 48x32 - - <frames-48x32.raw >windows-pipe.raw 2>/dev/null
if same_files "pipes" native-pipe.raw windows-pipe.raw && [ -s windows-pipe.raw ]; then pass "frames through standard input and output identical"; else fail "pipes"; fi
# With the motion fill, standard input's frames wait in a temporary file in
# TMP's folder (deleted with its handle): the bytes of the file run, nothing
# left there; a folder that is missing is named. Wine takes TMP from its
# registry, so cmd sets it for vanisk.exe alone.
settings="--logo large0.bmp --x 40 --y 26 --motion-fill --motion-reach 6 --seed 5"
mkdir -p spool
with_tmp() {  # $1: the folder for TMP, then vanisk.exe's arguments
  local folder
  folder=$(winepath -w "$1" 2>/dev/null)
  shift
  wine cmd /c "set TMP=$folder&& $(winepath -w "$windows" 2>/dev/null) $*"
}
with_tmp spool run $settings --raw 96x64 - - <frames-96x64-pan.raw >windows-motion-pipe.raw 2>windows-motion-pipe.err
if same_files "motion fill through pipes" native-motion-fill.raw windows-motion-pipe.raw && [ -s windows-motion-pipe.raw ] &&
  [ -z "$(ls -A spool)" ]; then
  pass "motion fill from standard input: frames identical, no temporary file left"
else
  fail "motion fill from standard input ($(head -1 windows-motion-pipe.err), spool: $(ls spool | head -3 | tr '\n' ' '))"
fi
with_tmp missing run $settings --raw 96x64 - - <frames-96x64-pan.raw >/dev/null 2>windows-no-spool.err
status=$?
if [ "$status" -ne 0 ] && grep -q 'missing: cannot make the temporary file .*; set TMP to a folder with room' windows-no-spool.err; then
  pass "a missing temporary folder is named"
else
  fail "a missing temporary folder: status $status, $(cat windows-no-spool.err)"
fi

# A chain from a processing-settings script (as the editor saves one, CR LF
# line ends) runs alike, on raw frames and on an image sequence.
{
  printf 'VirtualDub.audio.SetMode(0);\r\nVirtualDub.video.filters.Clear();\r\n'
  n=0
  for instance in "--logo full0.bmp --x 20 --y 12 --alpha 120" "--logo masked0.bmp --x 5 --y 3 --start 1 --end 4 --fade-in 1"; do
    # shellcheck disable=SC2086
    printf 'VirtualDub.video.filters.Add("Vanisk (0.5)");\r\nVirtualDub.video.filters.instance[%d].%s;\r\n' \
      "$n" "$("$native" config $instance)"
    n=$((n + 1))
  done
} >job.vcf
"$native" run --script job.vcf --seed 7 --raw 48x32 frames-48x32.raw native-chain.raw 2>native-chain.err
wine "$windows" run --script job.vcf --seed 7 --raw 48x32 frames-48x32.raw windows-chain.raw 2>windows-chain.err
if same_files "chain" native-chain.raw windows-chain.raw && [ -s windows-chain.raw ] && grep -q 'job.vcf: line 1 passed over' windows-chain.err; then
  pass "a script's chain: frames and note identical"
else
  fail "a script's chain ($(cat native-chain.err windows-chain.err | head -2 | tr '\n' ' '))"
fi
mkdir -p sequence
python3 - <<'PYTHON'
import struct
data = open("frames-48x32.raw", "rb").read()
size = 48 * 32 * 4
for f in range(len(data) // size):
    frame = data[f * size:(f + 1) * size]
    rows = b"".join(frame[(31 - r) * 48 * 4 + c * 4:(31 - r) * 48 * 4 + c * 4 + 3] for r in range(32) for c in range(48))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 48, 32, 1, 24, 0, len(rows), 0, 0, 0, 0)
    open("sequence/shot%d.bmp" % (f + 1), "wb").write(header + rows)
PYTHON
"$native" run --script job.vcf --seed 7 --images 'sequence/shot*.bmp' native-sequence 2>/dev/null
wine "$windows" run --script job.vcf --seed 7 --images 'sequence/shot*.bmp' windows-sequence 2>/dev/null
if [ -s windows-sequence/shot1.bmp ] && diff -r native-sequence windows-sequence >/dev/null; then
  pass "a script's chain over an image sequence: pictures identical"
else
  fail "a script's chain over an image sequence"
fi
# The motion fill over an image sequence reads the pictures a second time, ahead.
mkdir -p pan-sequence
python3 - <<'PYTHON'
import struct
data = open("frames-96x64-pan.raw", "rb").read()
width, height = 96, 64
size = width * height * 4
for f in range(len(data) // size):
    frame = data[f * size:(f + 1) * size]
    rows = b"".join(frame[(height - 1 - r) * width * 4 + c * 4:(height - 1 - r) * width * 4 + c * 4 + 3]
                    for r in range(height) for c in range(width))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    open("pan-sequence/pan%d.bmp" % (f + 1), "wb").write(header + rows)
PYTHON
settings="--logo large0.bmp --x 40 --y 26 --motion-fill --motion-reach 6 --seed 5"
# shellcheck disable=SC2086
"$native" run $settings --images 'pan-sequence/pan*.bmp' native-pan-sequence 2>/dev/null
# shellcheck disable=SC2086
wine "$windows" run $settings --images 'pan-sequence/pan*.bmp' windows-pan-sequence 2>windows-pan-sequence.err
if [ -s windows-pan-sequence/pan1.bmp ] && diff -r native-pan-sequence windows-pan-sequence >/dev/null; then
  pass "motion fill over an image sequence: pictures identical"
else
  fail "motion fill over an image sequence ($(head -1 windows-pan-sequence.err))"
fi

# The host's own commands print the same text.
for command in "config --logo full0.bmp --x 3 --t1 200 --bb 1" "info --logo full0.bmp --size 48x32" "info --logo masked2.bmp"; do
  # shellcheck disable=SC2086
  native_text=$("$native" $command 2>&1)
  # shellcheck disable=SC2086
  windows_text=$(wine "$windows" $command 2>&1)
  if [ "$native_text" = "$windows_text" ]; then pass "vanisk $command: same text"; else
    fail "vanisk $command: native '$native_text', Windows '$windows_text'"
  fi
done

# The tuning proposes the same on one thread under Wine as on the native
# build's threads; only the time it took may differ.
tune="tune --logo full0.bmp --x 40 --y 4 --raw 64x48 frames-64x48-cuts.raw"
# shellcheck disable=SC2086
native_text=$("$native" $tune 2>&1 | sed 's/ in [0-9.]* s)$/)/')
# shellcheck disable=SC2086
windows_text=$(wine "$windows" $tune 2>&1 | sed 's/ in [0-9.]* s)$/)/')
if [ "$native_text" = "$windows_text" ] && echo "$native_text" | grep -q '^tuned: '; then pass "vanisk $tune: same proposal"; else
  fail "vanisk $tune: native '$native_text', Windows '$windows_text'"
fi

# A bad input is refused alike, with a one-line error naming the file.
wine "$windows" run --logo full0.bmp --raw 47x32 frames-48x32.raw bad.raw 2>windows-bad.err
status=$?
if [ "$status" -ne 0 ] && [ ! -e bad.raw ] && grep -q 'frames-48x32.raw' windows-bad.err; then
  pass "a partial frame is refused"
else
  fail "a partial frame: status $status, $(cat windows-bad.err)"
fi
wine "$windows" run --logo full0.bmp movie.mp4 out.mp4 2>windows-video.err
if [ $? -ne 0 ] && grep -q 'raw frames and image sequences only' windows-video.err; then pass "video files are refused"; else fail "video files: $(cat windows-video.err)"; fi

# Without --plugin, vanisk.exe loads the module beside itself; a wrong one is named.
wine "$windows" --plugin missing.vdf config 2>windows-plugin.err
if [ $? -ne 0 ] && grep -q 'missing.vdf' windows-plugin.err; then pass "a missing module is named"; else fail "missing module: $(cat windows-plugin.err)"; fi
cp "$windows_build/Vanisk05.vdf" copy.vdf
if [ "$(wine "$windows" --plugin copy.vdf config --logo full0.bmp 2>&1)" = "$("$native" config --logo full0.bmp 2>&1)" ]; then
  pass "--plugin loads the named module"
else
  fail "--plugin copy.vdf"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
