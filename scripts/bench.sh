#!/usr/bin/env bash
# Measures the store's performance goals and prints one table: measure | value | target | met?
#
#   - the full store's benchmarks (bench/store_bench.cpp, Google Benchmark, JSON output): the
#     whole frame beside the store's own navigation and physics and beside the lean reference
#     (plain DetourCrowd + plain Bullet with the same crowd), measured interleaved, as medians,
#     for 25, 50, 100, 200 and 400 shoppers; heap allocations per frame at the malloc level;
#     start-up, the navigation rebuild, the save, the read of a 1.2 MB save of 400,000 empty
#     objects, the draw calls in a real window, the worst frame of a navigation rebuild run in
#     steps without a worker (as the page does it),
#   - a headless game of 90 minutes under --fast (with the autopilot playing) for the speed-up,
#   - the program's own window at 1280x720 (the software renderer under Xvfb when there is no
#     display): a new game, and the fully expanded store the 90-minute game left in its save.
# scripts/bench_table.py turns the results into the table.
#
# Usage: scripts/bench.sh            (builds the release preset)
#        BUILD_DIR=build/mine scripts/bench.sh   (an already configured build folder)
# Exits 0 when every goal is met, 1 when one is missed, 2 when a measurement could not be taken.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${BUILD_DIR:-}" ]; then
  cmake --build "$BUILD_DIR" --target shopvale_bench shopvale
else
  bash scripts/build.sh release shopvale_bench shopvale
  BUILD_DIR=build/release
fi
bench="$BUILD_DIR/shopvale_bench"
game="$BUILD_DIR/shopvale"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The window measures need a display: a virtual X server when there is none.
run_display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  run_display=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
load_start="$(cut -d' ' -f1 /proc/loadavg)"

echo "bench: the full store's benchmarks ..." >&2
bench_rc=0
"${run_display[@]}" "$bench" --benchmark_filter='^BM_Store|^BM_NavSteppedRebuildWorstFrame' --benchmark_format=json \
  --benchmark_out="$work/store.json" --benchmark_out_format=json >/dev/null || bench_rc=$?

# 90 minutes of game time as fast as the machine goes; nothing listens on port 1, so the
# network-time request fails at once and the device clock is used.
args=(--headless --fast --duration 5400 --seed 7 --summary "$work/run.json" --save-dir "$work/save"
      --time-server 127.0.0.1:1)
if "$game" --help 2>&1 | grep -q -- '--autopilot'; then args+=(--autopilot); fi
echo "bench: shopvale ${args[*]} ..." >&2
game_rc=0
"$game" "${args[@]}" >"$work/run.log" 2>&1 || game_rc=$?

# The window: a new game, then the store the 90-minute game bought (its save). Frame times as
# the program measures them: simulation, drawing and the swap, not the pacing sleep.
window_frames=300
window() {  # window NAME SAVE_DIR
  local rc=0
  "${run_display[@]}" "$game" --frames "$window_frames" --save-dir "$2" \
    --summary "$work/window-$1.json" --time-server 127.0.0.1:1 >"$work/window-$1.log" 2>&1 || rc=$?
  echo "$rc"
}
echo "bench: the window, a new game and the full store ($window_frames frames each) ..." >&2
mkdir -p "$work/fresh"
fresh_rc="$(window fresh "$work/fresh")"
full_rc="$(window full "$work/save")"
# The browser build beside the native window (scripts/web-bench.sh); SKIP_WEB=1 leaves it out.
echo "{}" >"$work/web.json"
if [ -z "${SKIP_WEB:-}" ]; then
  echo "bench: the page in headless Chromium and the native window ..." >&2
  bash scripts/web-bench.sh "$game" 20 | tail -1 >"$work/web.json" || echo "{}" >"$work/web.json"
fi

load_end="$(cut -d' ' -f1 /proc/loadavg)"

python3 scripts/bench_table.py "$work" "$bench_rc" "$game_rc" "${args[*]}" "$fresh_rc" "$full_rc" \
  "$load_start" "$load_end" "$(nproc)"
