#!/usr/bin/env bash
# The main job on a sandbox: a realistic per-user install of Varn's Orbitune in a private Wine
# prefix (its own HOME, never the real one), removed by the real uninstaller.exe started from cmd.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
root="$build/wine-demo"
. "$(dirname "$0")/wine-env.sh"
wine_env "$root" "$bin"

run() { "$WINE_LOADER" "$@" </dev/null 2>/dev/null; }
winpath() { run winepath -w "$1" | tr -d '\r'; }

echo "== Installing Varn's Orbitune for the current user (demo prefix: $root/prefix)"
run "$bin/orbitune_demo_install.exe" install "$(winpath "$root/installed.txt")" | tr -d '\r'
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
echo
echo "== Install folder"
(cd "$user_dir/AppData/Local/Programs" 2>/dev/null && find "Varn's Orbitune" | sort | sed 's/^/  /') || true

exe=$(winpath "$bin/uninstaller.exe")
echo
echo "== C:\\> uninstaller.exe --silent"
set +e
out=$(run cmd /c "$exe" --silent)
code=$?
set -e
printf '%s\n' "$out" | tr -d '\r' | sed 's/^/  | /'
echo "  exit code: $code"
echo
echo "== What is left"
run "$bin/orbitune_demo_install.exe" report "$(winpath "$root/installed.txt")" | tr -d '\r'
echo "  (the Start-menu shortcut belongs to the application's registration, which this build keeps)"
"$WINE_SERVER" -k 2>/dev/null || true
exit 0
