#!/usr/bin/env bash
# Photographs every page of the wizard in the Windows light and dark settings: the accessibility
# driver goes through it under Xvfb in the build's Wine prefix (AppsUseLightTheme set in the
# prefix's registry, so the program's own theme detection decides), four times per theme: a
# plain removal (Welcome, Uninstall, Success), one with Orbitune running (Processes), one with
# a file held open (Error) and the language menu open on Welcome. Writes OUT_DIR/<theme>-<n>-<page>.png.
#   scripts/wizard-screenshots.sh OUT_DIR [BUILD_DIR]
# With --languages, a contact sheet of the light theme instead: every page (Welcome with and
# without the data box, Processes, the removal page with both its headings, Success, Error), the
# language menu and the dialogs the program shows (help, error report, the halt question), in
# each of the eight languages at 100 % and at 150 %, as the layout tests make them in their own
# process (wizard_layout_tests --photos): OUT_DIR/<dpi>-<window>-<language>[-waiting].png.
#   scripts/wizard-screenshots.sh --languages OUT_DIR [BUILD_DIR]
set -u
here=$(cd "$(dirname "$0")" && pwd)
languages=0
if [ "${1:-}" = --languages ]; then languages=1; shift; fi
out=$(mkdir -p "${1:?usage: wizard-screenshots.sh [--languages] OUT_DIR [BUILD_DIR]}" && cd "$1" && pwd) || exit 1
build=$(cd "${2:-$here/../build}" && pwd) || exit 1
. "$here/wine-env.sh"
wine_env "$build/wine-test" "$build/bin"
run() { "$WINE_LOADER" "$@" </dev/null 2>/dev/null; }
winpath() { run winepath -w "$1" | tr -d '\r'; }

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
before=$(run reg query "$key" /v AppsUseLightTheme | tr -d '\r' | awk '/AppsUseLightTheme/ {print $3}')
restore_theme() {
  if [ -n "$before" ]; then
    run reg add "$key" /v AppsUseLightTheme /t REG_DWORD /d "$((before))" /f >/dev/null
  else
    run reg delete "$key" /v AppsUseLightTheme /f >/dev/null
  fi
}

if [ "$languages" = 1 ]; then
  run reg add "$key" /v AppsUseLightTheme /t REG_DWORD /d 1 /f >/dev/null
  status=0
  # The program runs a size other than the screen's in a process of its own, at the prefix's
  # LogPixels, which it sets and restores itself. Its cases check as they photograph: a failed
  # check is reported, the pictures are there all the same.
  for size in 96 144; do
    log="$out/.layout-$size.txt"
    ( cd "$build/bin" && "$WINE_LOADER" ./wizard_layout_tests.exe --size=$size "--photos=$(winpath "$out")" \
        --gtest_filter='Windows/*' </dev/null >"$log" 2>&1 ) || status=1
    tr -d '\r' <"$log" | grep -E '^\[  (PASSED|FAILED) |^[^ ]+: "' || true
    rm -f "$log"
  done
  restore_theme
  echo "$(ls "$out"/*.png 2>/dev/null | wc -l) pictures in $out"
  exit $status
fi
exe=$(winpath "$build/bin/uninstaller.exe")
status=0
for theme in light dark; do
  value=1; [ "$theme" = dark ] && value=0
  run reg add "$key" /v AppsUseLightTheme /t REG_DWORD /d "$value" /f >/dev/null
  for scenario in processes error language; do
    run "$build/bin/wizard_walkthrough.exe" "$exe" "$(winpath "$out")" "$scenario" "$theme-$scenario-" | tr -d '\r'
  done
  # The plain removal needs an install of its own: the fixture's, made by the walkthrough of
  # "processes" above, is gone; orbitune_demo_install writes the realistic one.
  run "$build/bin/orbitune_demo_install.exe" install "$(winpath "$out/.installed.txt")" >/dev/null
  run "$build/bin/wizard_walkthrough.exe" "$exe" "$(winpath "$out")" demo "$theme-" | tr -d '\r'
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done
rm -f "$out/.installed.txt"
restore_theme
exit $status
