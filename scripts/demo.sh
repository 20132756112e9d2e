#!/usr/bin/env bash
# The main job on a sandbox: a realistic per-user install of Varn's Orbitune in a private Wine
# prefix (its own HOME, never the real one), removed by the real uninstaller.exe through its
# wizard. With a display (DISPLAY set and answering) the wizard opens there for you to click
# through; without one it runs under Xvfb and the accessibility driver goes through it as a user
# would (Welcome, Uninstall, Success, Close), photographing every page into BUILD/demo/.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
root="$build/wine-demo"
user_display=""
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then user_display=$DISPLAY; fi
. "$(dirname "$0")/wine-env.sh"
wine_env "$root" "$bin"
[ -n "$user_display" ] && export DISPLAY="$user_display"

run() { "$WINE_LOADER" "$@" </dev/null 2>/dev/null; }
winpath() { run winepath -w "$1" | tr -d '\r'; }

echo "== Installing Varn's Orbitune for the current user (demo prefix: $root/prefix)"
run "$bin/orbitune_demo_install.exe" install "$(winpath "$root/installed.txt")" | tr -d '\r'
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
echo
echo "== Install folder"
(cd "$user_dir/AppData/Local/Programs" 2>/dev/null && find "Varn's Orbitune" | sort | sed 's/^/  /') || true

# As the Start menu's "Uninstall" starts it: the program in the install folder, which hands
# over to its copy in the temporary folder.
exe="$user_dir/AppData/Local/Programs/Varn's Orbitune/uninstaller.exe"
echo
set +e
if [ -n "$user_display" ]; then
  echo "== The wizard is open on your display: click through it (Uninstall, then Close)"
  # The program in the install folder hands over to its copy, whose window is the wizard, and
  # ends with the copy's exit code once the removal is over.
  run "$exe"
  code=$?
else
  echo "== No display: the accessibility driver goes through the wizard under Xvfb"
  rm -rf "$build/demo"; mkdir -p "$build/demo"
  run "$bin/wizard_walkthrough.exe" "$(winpath "$exe")" "$(winpath "$build/demo")" | tr -d '\r'
  code=${PIPESTATUS[0]}
fi
set -e
[ -n "$code" ] && echo "  exit code: $code"
echo
echo "== What is left"
run "$bin/orbitune_demo_install.exe" report "$(winpath "$root/installed.txt")" | tr -d '\r'
[ -d "$build/demo" ] && [ -z "$user_display" ] && { echo; echo "== Pictures of the pages: $build/demo/"; ls "$build/demo" | sed 's/^/  /'; }
"$WINE_SERVER" -k 2>/dev/null || true
exit 0
