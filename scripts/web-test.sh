#!/usr/bin/env bash
# The browser stage: builds the page, then plays it in Debian's Chromium, headless, with WebGL 2
# on the software renderer (web/test/browser_test.js: portrait with touch and landscape, the
# autopilot, a reload, the download size and the time to the first frame).
#
# Usage: scripts/web-test.sh
# Env:   WEB_GAME_SECONDS  game seconds the autopilot plays (150; 120 on a machine of < 4 cores)
#        WEB_TEST_OUT      screenshots and figures (build/web-test)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/web.sh build

# The browser and Node's package manager, from Debian when the machine has none.
need=()
[ -x /usr/bin/chromium ] || need+=(chromium)
command -v node >/dev/null 2>&1 || need+=(nodejs)
command -v npm >/dev/null 2>&1 || need+=(npm)
if [ "${#need[@]}" -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "web-test: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

# The test's own packages (puppeteer-core only; it drives /usr/bin/chromium, it downloads no
# browser of its own), exactly as locked.
(cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

seconds="${WEB_GAME_SECONDS:-}"
if [ -z "$seconds" ]; then
  seconds=150
  if [ "$(nproc)" -lt 4 ]; then
    seconds=120
    echo "web-test: a small machine ($(nproc) cores): the autopilot plays $seconds game seconds instead of 150"
  fi
fi
out="${WEB_TEST_OUT:-build/web-test}"
mkdir -p "$out"
node web/test/browser_test.js build/web --out "$out" --figures "$out/figures.json" \
  --game-seconds "$seconds"
