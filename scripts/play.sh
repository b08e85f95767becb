#!/usr/bin/env bash
# Sets everything up on a fresh machine and plays: a window when there is a display, otherwise
# a headless run that prints its summary. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release shopvale
exec ./build/release/shopvale "$@"
