#!/usr/bin/env bash
# The browser build's figures for the benchmark table, as one JSON object on the last line:
#   web      the page in headless Chromium (software WebGL 2): download size plain and gzip,
#            navigation to first frame, frame times of the fully expanded store at 1280x720
#   window   the native window (release build, under a virtual X server when there is no
#            display) with the same store (seed 7, --expanded-store) at the same size
# Usage: scripts/web-bench.sh [GAME_BINARY] [SECONDS]   (build/release/shopvale, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/release/shopvale}"
seconds="${2:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash scripts/web.sh build >&2
(cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
node web/test/browser_test.js build/web --bench-seconds "$seconds" --figures "$work/web.json" >&2

run_display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  run_display=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
# 60 frames a second for the same time (vsync under Xvfb does not pace, the target rate does).
"${run_display[@]}" "$game" --expanded-store --seed 7 --frames $((seconds * 60)) --save-dir "$work/save" \
  --time-server 127.0.0.1:1 --summary "$work/window.json" >"$work/window.log" 2>&1 || true

python3 - "$work/web.json" "$work/window.json" <<'PY'
import json, sys
def load(p):
    try:
        return json.load(open(p))
    except (OSError, ValueError):
        return None
print(json.dumps({"web": load(sys.argv[1]), "window": load(sys.argv[2])}))
PY
