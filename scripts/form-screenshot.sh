#!/usr/bin/env bash
# Photographs the framework's demo form: runs build/bin/formdemo.exe under Xvfb in the build's
# Wine prefix, waits for its window, saves the screen as a PNG and ends the program.
#   scripts/form-screenshot.sh [BUILD_DIR] [OUT_PNG]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd) || exit 1
out=${2:-$build/formdemo.png}
. "$here/wine-env.sh"
wine_env "$build/wine-test" "$build/bin"

log=$(mktemp -d)
# The demo closes itself after 20 s should anything below fail to end it.
"$WINE_LOADER" "$build/bin/formdemo.exe" 20000 </dev/null >"$log/out" 2>"$log/err" &
pid=$!
found=""
for _ in $(seq 100); do
  if xdotool search --name "^Framework demo$" >/dev/null 2>&1; then found=1; break; fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.2
done
if [ -z "$found" ]; then
  echo "form-screenshot: the demo window did not appear" >&2
  cat "$log/err" >&2
  kill "$pid" 2>/dev/null || true
  rm -rf "$log"
  exit 1
fi
sleep 1.5          # let it paint
import -window root "$out" || { echo "form-screenshot: import failed" >&2; kill "$pid"; exit 1; }
# Close it the way a user would; the demo's own timer is the fallback.
win=$(xdotool search --name "^Framework demo$" | head -1)
xdotool windowclose "$win" >/dev/null 2>&1 || true
for _ in $(seq 25); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
rm -rf "$log"
echo "$out"
