#!/usr/bin/env bash
# Takes the picture of the open dialog for the documentation: the dialog over
# a loaded bitmap set, in a Wine desktop on a virtual display.
#   dialog-screenshot.sh WINDOWS_BUILD_DIR OUTPUT.png
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-environment.sh" "${1:?usage: dialog-screenshot.sh WINDOWS_BUILD_DIR OUTPUT.png}"
output=$(realpath "${2:?usage: dialog-screenshot.sh WINDOWS_BUILD_DIR OUTPUT.png}")
shot=$(mktemp --suffix=.png)
xvfb-run -a -s "-screen 0 800x700x24" bash -c "
  wine explorer /desktop=vanisk,640x560 '$windows_build/vanisk_dialog_wine_test.exe' '$windows_build/Vanisk05.vdf' --hold 9000 &
  sleep 7
  import -window root '$shot'
  wait" 2>/dev/null || true
# The dialog stands at the desktop's top left corner.
convert "$shot" -crop 428x496+0+0 +repage "$output"
rm -f "$shot"
