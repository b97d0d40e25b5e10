#!/usr/bin/env bash
# The module exports exactly the two entry points under their plain names and,
# like vanisk.exe, imports only from the system's own libraries.
#   check-module-exports.sh WINDOWS_BUILD_DIR
set -u
windows_build=${1:?usage: check-module-exports.sh WINDOWS_BUILD_DIR}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
passed=0
failed=0
check() {
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1)); echo "ok: $1"
  else
    failed=$((failed + 1)); echo "FAILED: $1: got '$2', expected '$3'"
  fi
}

module="$windows_build/Vanisk05.vdf"
headers=$("$objdump" -p "$module") || { echo "FAILED: cannot read $module"; echo "0 passed, 1 failed"; exit 1; }
check "Vanisk05.vdf is a 32-bit PE file" "$(echo "$headers" | sed -n 's/^Magic[[:space:]]*\(.*\)/\1/p')" "010b	(PE32)"
check "Vanisk05.vdf is a DLL" "$(echo "$headers" | grep -c '^[[:space:]]*DLL$' | tr -d ' ')" "1"
# The name table lists one "[ n] Name" line per export.
exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
check "exports exactly the two entry points" "$exports" "VirtualdubFilterModuleDeinit VirtualdubFilterModuleInit2 "

system_libraries='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|advapi32|msvcrt|ole32|oleaut32|shlwapi)\.dll$'
for file in Vanisk05.vdf vanisk.exe; do
  imports=$("$objdump" -p "$windows_build/$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  foreign=$(echo "$imports" | grep -v -E "$system_libraries" | tr '\n' ' ')
  check "$file imports only system libraries ($(echo $imports))" "$foreign" ""
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
