#!/usr/bin/env bash
# Benchmark of the folder-tree delete in the build's test prefix (not a test):
#   main    the same generated tree of 20,000 files in 2,000 folders removed by DeleteFolderTree,
#           by a plain Win32 walk, by "cmd /c rd /s /q" and by native rm -rf
#   scale   the depth and width variants
#   memory  time and peak working set of the delete: 1,000 files beside 100,000 files in
#           10,000 folders, and deep chains of folders
#   scripts/bench-tree-delete.sh [BUILD_DIR] [MODE...]     (all three modes when none is given)
# TREE_DELETE_BENCH=FILE runs another build's TreeDeleteBench.exe in this build's prefix, so that
# two builds can be measured in turns on the same machine.
set -uo pipefail   # no -e: wine_env tolerates a wine server that already runs
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
shift || true
modes=${*:-main scale memory}
exe=${TREE_DELETE_BENCH:-$build/bin/TreeDeleteBench.exe}
[ -f "$exe" ] || { echo "build first: $exe is missing" >&2; exit 1; }
. "$here/scripts/wine-env.sh"
wine_env "$build/wine-test" "$build/bin"
root='C:\treedelete-bench'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Output through files: Wine's services inherit open descriptors.
run() { "$WINE_LOADER" "$exe" "$@" </dev/null >"$tmp/out" 2>"$tmp/err"; local rc=$?; cat "$tmp/out"; cat "$tmp/err" >&2; return $rc; }

for mode in $modes; do
  case $mode in
    main)
      run gen "$root" >"$tmp/gen" || exit 1
      unix=$(sed -n 's/^UNIX //p' "$tmp/gen" | tr -d '\r')
      [ -d "$unix" ] || { echo "generated tree not found at $unix" >&2; exit 1; }
      sync
      start=$(date +%s%N)
      rm -rf -- "$unix"
      end=$(date +%s%N)
      rm_ms=$(( (end - start) / 1000000 ))
      run main "$root" "$rm_ms" ;;
    scale|memory) run "$mode" "$root" ;;
    *) echo "unknown mode $mode (main, scale, memory)" >&2; exit 1 ;;
  esac
done
