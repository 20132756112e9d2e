#!/usr/bin/env bash
# The kit's performance figures under Wine, side by side in one run (benchmarks, not tests):
# start-up to the first painted frame and peak working set of the kit gallery beside a bare Win32
# window (GDI, and GDI+), the page slide's work per frame, and CPU while the gallery sits idle.
#   scripts/bench-kit.sh [BUILD_DIR] [RUNS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd) || exit 1
runs=${2:-7}
. "$here/wine-env.sh"
wine_env "$build/wine-test" "$build/bin"
win() { "$WINE_LOADER" winepath -w "$1" </dev/null 2>/dev/null | tr -d '\r'; }
bin=$(win "$build/bin")
run() { "$WINE_LOADER" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
echo "== start-up to the first painted frame, and peak working set ($runs runs each)"
run "$build/bin/StartupBench.exe" "$runs" "bare window=$bin\\BareWindow.exe" "bare window GDI+=$bin\\BareWindow.exe --gdiplus" \
  "kit gallery=$bin\\kitgallery.exe --no-animation"
echo "== page slide (50 frames)"
run "$build/bin/kitgallery.exe" --no-animation --bench-slide
echo "== idle"
run "$build/bin/kitgallery.exe" --no-animation --bench-idle 10
