#!/usr/bin/env bash
# Runs a command on a virtual X display, e.g.
#   scripts/render-smoke.sh ./build/debug/shopvale_tests --gtest_filter='WindowSmoke*'
set -euo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
exec xvfb-run -a -s "-screen 0 1280x720x24" "$@"
