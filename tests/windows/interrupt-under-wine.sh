#!/usr/bin/env bash
# Ctrl-C in vanisk.exe extract while it tunes: the run stops with Ctrl-C's
# status and message, and neither the scratch folder of the tuning (in the
# system's temporary space) nor an output folder is left. Wine turns SIGINT
# into the console's Ctrl-C event, as a console window would send it.
#   interrupt-under-wine.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
native_build=$(cd "${1:?usage: interrupt-under-wine.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}" && pwd)
. "$here/wine-environment.sh" "${2:?usage: interrupt-under-wine.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
"$native_build/tests/extract/vanisk_extract_sequence" "$work/frames" 100 || { echo "FAILED: no sequence"; exit 1; }
cd "$work"
scratch_folders() { find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name 'vanisk-*' 2>/dev/null | sort; }
scratch_folders > before.txt
# A cap the tuning does not reach before the interrupt.
wine "$windows_build/vanisk.exe" extract --images 'frames/shot*.bmp' --tune-seconds 600 out >out.txt 2>err.txt &
pid=$!
# The scratch folder exists while the tuning runs: the interrupt comes then.
# The wait's bound only keeps a broken run from hanging the test.
scratch=""
for _ in $(seq 1 1200); do
  scratch=$(scratch_folders | comm -13 before.txt - | head -1)
  [ -n "$scratch" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$scratch" ] || { echo "FAILED: no scratch folder appeared: $(cat err.txt)"; kill -KILL "$pid" 2>/dev/null; exit 1; }
sleep 1  # well inside the tuning
kill -INT "$pid"
wait "$pid"
status=$?
failed=0
[ "$status" -eq 130 ] || { echo "FAILED: status $status, expected 130"; failed=1; }
grep -q '^vanisk: interrupted by Ctrl-C; no output written' err.txt || {
  echo "FAILED: message: $(tr -d '\r' <err.txt)"; failed=1; }
[ ! -e "$scratch" ] || { echo "FAILED: $scratch is left"; failed=1; }
[ ! -e out ] || { echo "FAILED: the output folder was written"; failed=1; }
[ -s out.txt ] && { echo "FAILED: lines were printed: $(cat out.txt)"; failed=1; }
[ "$failed" -eq 0 ] && echo "ok: Ctrl-C stopped vanisk.exe extract while tuning and its scratch folder went"
exit "$failed"
