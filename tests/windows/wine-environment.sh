# Sourced by the Windows test scripts: a Wine prefix of the Windows build's
# own, created once (headless), and quiet Wine output.
#   . wine-environment.sh WINDOWS_BUILD_DIR
windows_build=$(cd "$1" && pwd)
export WINEPREFIX="$windows_build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Several tests may start at once; one of them creates the prefix.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$windows_build/wineprefix.lock"
fi
