# Sourced by the test wrapper and the demo: a private Wine prefix under the build folder.
#   wine_env ROOT BINDIR   sets WINEPREFIX, HOME, DISPLAY and friends for the prefix in ROOT,
#                          starts Xvfb and the wine server detached, and initialises the prefix
#                          once (real Desktop/Documents/Downloads folders, font replacements,
#                          unmanaged X windows, our timeout.exe stand-in from BINDIR in system32).
WINE_LOADER=/usr/lib/wine/wine64
WINE_SERVER=/usr/lib/wine/wineserver

wine_env() {
  local root=$1 bindir=${2:-}
  mkdir -p "$root/home"
  export WINEPREFIX="$root/prefix"
  export HOME="$root/home"          # never let the prefix link to a real home
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  unset WINELOADER
  wine_display "$root"
  (
    flock -x 9
    # The server must not inherit the lock or our output pipes, or callers wait on it.
    "$WINE_SERVER" -p30 </dev/null >/dev/null 2>&1 9>&- || true
    if [ ! -f "$root/prefix.ready" ]; then
      "$WINE_LOADER" wineboot -i </dev/null >"$root/wineboot.log" 2>&1 9>&- || true
      "$WINE_SERVER" -w 9>&- || true
      "$WINE_SERVER" -p30 </dev/null >/dev/null 2>&1 9>&- || true
      local user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
      for d in Desktop Documents Downloads Music Pictures Videos; do
        if [ -L "$user_dir/$d" ]; then rm -f "$user_dir/$d"; fi
        mkdir -p "$user_dir/$d"
      done
      for face in "Segoe UI" "Segoe UI Semibold" "Microsoft Sans Serif" "Tahoma" "Arial"; do
        "$WINE_LOADER" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ \
          /d "DejaVu Sans" /f </dev/null >/dev/null 2>&1 9>&- || true
      done
      touch "$root/prefix.ready"
    fi
    # With no window manager on the display Wine waits 2 s for one whenever it hides a managed
    # window (a dialog closing, a program ending); unmanaged windows hide at once. Also for
    # prefixes made before this setting existed.
    if [ ! -f "$root/unmanaged.ready" ]; then
      "$WINE_LOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1 9>&- || true
      touch "$root/unmanaged.ready"
    fi
    # Chinese and Japanese texts: Windows links Segoe UI to its CJK fonts; here the replacement
    # (DejaVu Sans) is linked to the CJK font that scripts/deps.sh installs.
    if [ ! -f "$root/fontlink.ready" ]; then
      for face in "Segoe UI" "Segoe UI Semibold" "DejaVu Sans"; do
        "$WINE_LOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
          /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f </dev/null >/dev/null 2>&1 9>&- || true
      done
      touch "$root/fontlink.ready"
    fi
    # Tests that delete and end things refuse to run anywhere but in a prefix that carries this.
    [ -f "$WINEPREFIX/drive_c/varn-throwaway-test-prefix" ] || touch "$WINEPREFIX/drive_c/varn-throwaway-test-prefix"
    if [ -n "$bindir" ] && [ -f "$bindir/timeout.exe" ]; then
      cp -u "$bindir/timeout.exe" "$WINEPREFIX/drive_c/windows/system32/timeout.exe"
    fi
  ) 9>"$root/lock"
}

# One Xvfb per prefix, started once and left running; a server started without DISPLAY
# would give later GUI runs no window.
wine_display() {
  local root=$1 n
  if [ -f "$root/display" ]; then
    n=$(cat "$root/display")
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$(cat "$root/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
      export DISPLAY=":$n"; return
    fi
  fi
  (
    flock -x 8
    n=$(( ( $(echo "$root" | cksum | cut -d' ' -f1) % 400 ) + 100 ))
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
      if [ -f "$root/display" ] && [ "$(cat "$root/display")" = "$n" ] \
         && kill -0 "$(cat "$root/xvfb.pid" 2>/dev/null)" 2>/dev/null; then break; fi
      n=$((n + 1))
    done
    if ! { [ -f "$root/display" ] && [ "$(cat "$root/display")" = "$n" ] \
           && kill -0 "$(cat "$root/xvfb.pid" 2>/dev/null)" 2>/dev/null; }; then
      setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 8>&- &
      echo $! >"$root/xvfb.pid"
      echo "$n" >"$root/display"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    fi
  ) 8>"$root/display.lock"
  export DISPLAY=":$(cat "$root/display")"
}

# Ends what wine_env started for the prefix in ROOT: its wine server (and with it every program
# still running in the prefix) and its Xvfb. The next wine_env starts them again.
wine_stop() {
  local root=$1
  if [ -d "$root/prefix" ]; then
    WINEPREFIX="$root/prefix" "$WINE_SERVER" -k </dev/null >/dev/null 2>&1 || true
  fi
  if [ -f "$root/xvfb.pid" ]; then
    kill "$(cat "$root/xvfb.pid")" 2>/dev/null || true
    rm -f "$root/xvfb.pid"
  fi
}
