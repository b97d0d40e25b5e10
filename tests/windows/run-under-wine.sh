#!/usr/bin/env bash
# Runs a Windows test program of the Windows build under Wine on a virtual
# display; its closing line "checks: N passed, N failed" is passed on.
#   run-under-wine.sh WINDOWS_BUILD_DIR PROGRAM.exe [ARGUMENTS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-environment.sh" "${1:?usage: run-under-wine.sh WINDOWS_BUILD_DIR PROGRAM.exe [ARGUMENTS...]}"
program=${2:?usage: run-under-wine.sh WINDOWS_BUILD_DIR PROGRAM.exe [ARGUMENTS...]}
shift 2
for attempt in 1 2; do
  # A run that hangs (seen once on a fresh prefix under heavy load) is ended
  # and counts as one that never got going.
  output=$(timeout -k 10 180 xvfb-run -a -s "-screen 0 1024x768x24" wine "$windows_build/$program" "$@" 2>&1)
  status=$?
  [ "$status" -eq 124 ] && wineserver -k 2>/dev/null
  echo "$output" | grep -v -e 'X connection to' -e 'Read access denied for device'
  # A run that printed no closing line never got going (the virtual display
  # or Wine failed to start): that, and only that, is tried once more.
  if echo "$output" | grep -q '^checks: [0-9]* passed, [0-9]* failed'; then exit "$status"; fi
  echo "note: $program did not run to its end (attempt $attempt, status $status)"
done
echo "0 passed, 1 failed"
exit 1
