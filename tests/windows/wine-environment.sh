# Sourced by the Windows test scripts: a Wine prefix of the Windows build's
# own, created once (headless), and quiet Wine output.
#   . wine-environment.sh WINDOWS_BUILD_DIR
windows_build=$(cd "$1" && pwd)
export WINEPREFIX="$windows_build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
# Several tests may start at once: one creates the prefix while the others
# wait, and the prefix counts as made only once wineboot has finished.
if [ ! -f "$windows_build/wineprefix.ready" ]; then
  (
    flock 9
    if [ ! -f "$windows_build/wineprefix.ready" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$windows_build/wineprefix.ready"
    fi
  ) 9>"$windows_build/wineprefix.lock"
fi
