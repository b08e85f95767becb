#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly + WebGL 2, Debian's emscripten) and serves the
# page on http://127.0.0.1:8080/ (PORT to change it). Installs what it needs first; the
# libraries come from Debian's source packages and are cached (scripts/web-libs.sh).
#
# Usage: scripts/web.sh           build and serve
#        scripts/web.sh build     build only; the page ends up in build/web/
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-serve}"
case "$mode" in build | serve) ;; *) echo "usage: scripts/web.sh [build|serve]" >&2; exit 2 ;; esac

bash scripts/install-deps.sh
# The browser build's own tools: the compiler, and dpkg-dev for `apt-get source`.
web_packages=(emscripten node-acorn dpkg-dev python3 ccache)
missing=()
for p in "${web_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "web: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
SHOPVALE_WEB_PREFIX="$(bash scripts/web-libs.sh | tail -1)"
export SHOPVALE_WEB_PREFIX
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset web "${launcher[@]}" >/dev/null
cmake --build --preset web -j "${JOBS:-$(nproc)}"

page=build/web
echo "web: the page is in $page ($(du -ch "$page"/index.html "$page"/shell.js "$page"/shopvale.{js,wasm,data} | tail -1 | cut -f1))"
[ "$mode" = serve ] || exit 0
port="${PORT:-8080}"
echo "web: serving http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page"
