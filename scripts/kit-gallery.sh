#!/usr/bin/env bash
# Photographs the kit gallery in the Windows light and dark settings: runs build/bin/kitgallery.exe
# under Xvfb in the build's Wine prefix, once with AppsUseLightTheme 1 and once with 0 (set in the
# prefix's registry, so the program's own theme detection is what decides), and saves
#   OUT_DIR/kit-light.png, OUT_DIR/kit-dark.png          the foundation page
#   OUT_DIR/controls-light.png, OUT_DIR/controls-dark.png  the controls page (when it has any)
#   scripts/kit-gallery.sh OUT_DIR [BUILD_DIR]
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:?usage: kit-gallery.sh OUT_DIR [BUILD_DIR]}" && cd "$1" && pwd) || exit 1
build=$(cd "${2:-$here/../build}" && pwd) || exit 1
exe="$build/bin/kitgallery.exe"
[ -f "$exe" ] || { echo "kit-gallery: build first ($exe is missing)" >&2; exit 1; }
. "$here/wine-env.sh"
wine_env "$build/wine-test" "$build/bin"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
before=$("$WINE_LOADER" reg query "$key" /v AppsUseLightTheme </dev/null 2>/dev/null | tr -d '\r' | awk '/AppsUseLightTheme/ {print $3}')
status=0
for theme in light dark; do
  value=1; [ "$theme" = dark ] && value=0
  "$WINE_LOADER" reg add "$key" /v AppsUseLightTheme /t REG_DWORD /d "$value" /f </dev/null >/dev/null 2>&1
  for page in kit controls; do
    file=$(winpath() { "$WINE_LOADER" winepath -w "$1" </dev/null 2>/dev/null | tr -d '\r'; }; winpath "$out/$page-$theme.png")
    "$WINE_LOADER" "$exe" --no-animation --page "$page" --screenshot "$file" </dev/null >/dev/null 2>"$out/.err"
    rc=$?
    [ $rc -eq 2 ] && continue    # the page has nothing on it yet
    [ $rc -ne 0 ] && { echo "kit-gallery: $page in $theme failed" >&2; cat "$out/.err" >&2; status=1; }
    [ -f "$out/$page-$theme.png" ] && echo "$out/$page-$theme.png"
  done
done
rm -f "$out/.err"
# Put the user's setting back (a fresh prefix has none: light).
if [ -n "$before" ]; then
  "$WINE_LOADER" reg add "$key" /v AppsUseLightTheme /t REG_DWORD /d "$((before))" /f </dev/null >/dev/null 2>&1
else
  "$WINE_LOADER" reg delete "$key" /v AppsUseLightTheme /f </dev/null >/dev/null 2>&1
fi
exit $status
