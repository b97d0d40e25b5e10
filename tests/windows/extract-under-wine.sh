#!/usr/bin/env bash
# vanisk.exe extract --images under Wine writes the same set, picture and
# lines as the native vanisk on the same BMP sequence: the way a VirtualDub
# user without ffmpeg makes a set.
#   extract-under-wine.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
native_build=$(cd "${1:?usage: extract-under-wine.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}" && pwd)
. "$here/wine-environment.sh" "${2:?usage: extract-under-wine.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
"$native_build/tests/extract/vanisk_extract_sequence" "$work/frames" 100 || { echo "FAILED: no sequence"; exit 1; }
cd "$work"
"$native_build/vanisk" extract --images 'frames/shot*.bmp' native >native.txt 2>native.err || {
  echo "FAILED: native extract: $(cat native.err)"; exit 1; }
wine "$windows_build/vanisk.exe" extract --images 'frames/shot*.bmp' windows >windows.txt 2>windows.err || {
  echo "FAILED: vanisk.exe extract: $(cat windows.err)"; exit 1; }
failed=0
# The job script and the config: lines name the sets by absolute paths: the
# native ones under $work, vanisk.exe's on Wine's drive for / (Z:), with the
# doubled backslashes of the editor's script strings.
windows_work='Z:'${work//\//\\\\}
out_folder() {  # TEXT FOLDER: both forms of FOLDER's paths made OUT/
  local text=$1
  text=${text//"$work/$2/"/OUT/}
  text=${text//"$windows_work\\\\$2\\\\"/OUT/}
  printf '%s' "${text//$2\//OUT/}"
}
for file in native/*; do
  name=$(basename "$file")
  if [[ $name == *.vcf ]]; then
    if [ "$(out_folder "$(cat "$file")" native)" != "$(out_folder "$(cat "windows/$name")" windows)" ]; then
      echo "FAILED: $name differs"; failed=1
    fi
  elif ! cmp -s "$file" "windows/$name"; then echo "FAILED: $name differs"; failed=1; fi
done
[ "$(ls native | wc -l)" -eq "$(ls windows | wc -l)" ] || { echo "FAILED: other files written"; failed=1; }
# The lines name the output folder and the tuning's duration; otherwise they
# are the same (line ends aside), the measured settings included.
same_lines() { out_folder "$(cat)" "$1" | sed -E -e "s/$1/OUT/g" -e 's/ in [0-9.]+ s\)/)/'; }
if ! diff <(same_lines native <native.txt) <(tr -d '\r' <windows.txt | same_lines windows) >/dev/null; then
  echo "FAILED: the lines differ"; diff <(same_lines native <native.txt) <(tr -d '\r' <windows.txt | same_lines windows); failed=1
fi
grep -q '^tuned: ' native.txt || { echo "FAILED: no tuned: line"; failed=1; }
[ "$failed" -eq 0 ] && echo "ok: vanisk.exe extract --images wrote $(ls windows | wc -l) files identical to the native ones"
exit "$failed"
