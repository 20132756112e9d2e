#!/usr/bin/env bash
# The wizard's performance figures under Wine, side by side in one run (benchmarks, not tests):
# cold start to the Welcome page's first complete frame and peak working set beside a bare Win32
# window (GDI, and GDI+), the page slide in the real window, CPU while Welcome sits idle, a whole
# interactive run over 20,000 files (peak working set, longest time to answer), the exe's size.
#   scripts/bench-wizard.sh [BUILD_DIR] [RUNS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd) || exit 1
runs=${2:-7}
. "$here/wine-env.sh"
root="$build/wine-bench"
wine_env "$root" "$build/bin"
win() { "$WINE_LOADER" winepath -w "$1" </dev/null 2>/dev/null | tr -d '\r'; }
bin=$(win "$build/bin")
run() { "$WINE_LOADER" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
install() { run "$build/bin/orbitune_demo_install.exe" install "$(win "$root/installed.txt")" >/dev/null; }
install
echo "== cold start to the first complete frame, and peak working set ($runs runs each)"
run "$build/bin/StartupBench.exe" "$runs" "bare window=$bin\\BareWindow.exe" "bare window GDI+=$bin\\BareWindow.exe --gdiplus" \
  "wizard=$bin\\WizardBench.exe"
echo "== page slide"
run "$build/bin/WizardBench.exe" --bench-slide
echo "== idle"
run "$build/bin/WizardBench.exe" --bench-idle 10
echo "== the language menu"
run "$build/bin/WizardBench.exe" --bench-menu
echo "== whole interactive run over 20,000 files"
folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Varn's Orbitune/many"
for d in $(seq 20); do for e in $(seq 10); do
  mkdir -p "$folder/$d/$e"; (cd "$folder/$d/$e" && touch $(seq -f 'f%g.dat' 100))
done; done
run "$build/bin/WizardBench.exe" --bench-run
echo "== size of the shipped exe"
stat -c '%s bytes  %n' "$build/bin/uninstaller.exe"
wine_stop "$root"
