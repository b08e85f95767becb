#!/usr/bin/env bash
# Sets everything up on a fresh machine, builds, and runs every test. Without a display the
# tests run inside a virtual X server so the window and render tests really draw.
# Usage: scripts/test.sh [preset]   (debug by default; asan for the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-debug}"
bash scripts/install-deps.sh
bash scripts/build.sh "$preset"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset "$preset" -j "$(nproc)"
fi
exec ctest --preset "$preset" -j "$(nproc)"
