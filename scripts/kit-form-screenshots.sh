#!/usr/bin/env bash
# Photographs kit forms with their custom title bar in the light and the dark theme: runs
# build/bin/kitformshot.exe under Xvfb in the build's Wine prefix, which writes one PNG per form
# and state (plain, a caption button under the mouse, the close button pressed).
#   scripts/kit-form-screenshots.sh [BUILD_DIR] [OUT_DIR]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd) || exit 1
out=${2:-$build/kitforms}
mkdir -p "$out"
out=$(cd "$out" && pwd)
. "$here/wine-env.sh"
wine_env "$build/wine-test" "$build/bin"
"$WINE_LOADER" "$build/bin/kitformshot.exe" "Z:${out//\//\\}" \
  </dev/null >"$out/kitformshot.log" 2>&1
status=$?
ls "$out"/*.png 2>/dev/null
exit $status
