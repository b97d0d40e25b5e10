#!/usr/bin/env bash
# Runs the Windows dialog test program under Wine on a virtual display.
#   run-dialog-test.sh WINDOWS_BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-environment.sh" "${1:?usage: run-dialog-test.sh WINDOWS_BUILD_DIR}"
output=$(xvfb-run -a -s "-screen 0 1024x768x24" wine "$windows_build/vanisk_dialog_wine_test.exe" \
  "$windows_build/Vanisk05.vdf" 2>&1)
status=$?
echo "$output" | grep -v -e 'X connection to' -e 'Read access denied for device'
summary=$(echo "$output" | sed -n 's/^checks: \([0-9]*\) passed, \([0-9]*\) failed.*/\1 \2/p')
[ -n "$summary" ] || { echo "0 passed, 1 failed"; exit 1; }
exit "$status"
