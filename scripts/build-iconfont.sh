#!/usr/bin/env bash
# Regenerates resources/fonts/font_segoe.ttf from tools/iconfont/glyphs.txt. Only needed after
# a change of that list: the font is committed and a normal build does not run this.
# Installs what it needs when missing: Debian's python3-fonttools, and the Fluent icons
# (npm ci into tools/iconfont/node_modules, which git ignores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if ! dpkg-query -W -f='${Status}' python3-fonttools 2>/dev/null | grep -q 'install ok installed'; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq python3-fonttools >/dev/null
fi
[ -d "$here/tools/iconfont/node_modules/@fluentui/svg-icons" ] ||
  (cd "$here/tools/iconfont" && npm ci --no-audit --no-fund)
# Debian's interpreter: the one python3-fonttools installs into.
/usr/bin/python3 "$here/tools/iconfont/build_iconfont.py" "$@"
