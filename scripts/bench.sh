#!/usr/bin/env bash
# Measures the store's performance goals and prints one table: measure | value | target | met?
#
#   - the full store's benchmarks (bench/store_bench.cpp, Google Benchmark, JSON output): the
#     whole frame beside the bare crowd update and physics step, allocations per frame,
#     start-up, the navigation rebuild, the save, the draw calls in a real window,
#   - a headless game of 90 minutes under --fast (with the autopilot playing) for the speed-up.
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

# The draw-call count needs a window: a virtual X server when there is no display.
run_display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  run_display=(xvfb-run -a -s "-screen 0 1280x720x24")
fi

echo "bench: the full store's benchmarks ..." >&2
bench_rc=0
"${run_display[@]}" "$bench" --benchmark_filter='^BM_Store' --benchmark_format=json \
  --benchmark_out="$work/store.json" --benchmark_out_format=json >/dev/null || bench_rc=$?

# 90 minutes of game time as fast as the machine goes; nothing listens on port 1, so the
# network-time request fails at once and the device clock is used.
args=(--headless --fast --duration 5400 --summary "$work/run.json" --save-dir "$work/save"
      --time-server 127.0.0.1:1)
if "$game" --help 2>&1 | grep -q -- '--autopilot'; then args+=(--autopilot); fi
echo "bench: shopvale ${args[*]} ..." >&2
game_rc=0
"$game" "${args[@]}" >"$work/run.log" 2>&1 || game_rc=$?

# The browser build beside the native window (scripts/web-bench.sh); SKIP_WEB=1 leaves it out.
echo "{}" >"$work/web.json"
if [ -z "${SKIP_WEB:-}" ]; then
  echo "bench: the page in headless Chromium and the native window ..." >&2
  bash scripts/web-bench.sh "$game" 20 | tail -1 >"$work/web.json" || echo "{}" >"$work/web.json"
fi

python3 - "$work/store.json" "$work/run.json" "$bench_rc" "$game_rc" "${args[*]}" "$work/web.json" <<'EOF'
import json, sys

store_path, run_path, bench_rc, game_rc, game_args, web_path = sys.argv[1:7]
rows, verdicts = [], []

def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None

store = load(store_path) or {"benchmarks": []}
bench = {b["name"].split("/")[0]: b for b in store["benchmarks"]}

def get(name, key):
    b = bench.get(name)
    if b is None or b.get("error_occurred"):
        return None
    v = b.get(key)
    return None if v is None else float(v)

def error(name):
    b = bench.get(name)
    if b is None:
        return "not run"
    return b.get("error_message") if b.get("error_occurred") else None

def to_ms(name):
    # Google Benchmark reports real_time in the benchmark's own unit.
    b = bench.get(name)
    if b is None or b.get("error_occurred"):
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return float(b["real_time"]) * scale

def row(measure, value, target="—", met=None, why=None):
    if value is None:
        value, met = "n/a" + (f" ({why})" if why else ""), None if target == "—" else False
        if target != "—":
            verdicts.append(None)
    elif met is not None:
        verdicts.append(met)
    rows.append((measure, value, target, "—" if met is None else ("yes" if met else "NO")))

# --- the frame ---------------------------------------------------------------------------------
frame, crowd, physics = to_ms("BM_StoreFrame"), to_ms("BM_StoreCrowdUpdate"), to_ms("BM_StorePhysicsStep")
bots = []
for kind, wanted in (("shoppers", 100), ("workers", 10), ("guards", 5), ("thieves", 10)):
    n = get("BM_StoreFrame", kind)
    bots.append(f"{kind} {'n/a' if n is None or n < 0 else int(n)}/{wanted}")
row("bots in the measured store", ", ".join(bots))
stages = get("BM_StoreFrame", "stages")
if stages is not None:
    row("stages open", f"{int(get('BM_StoreFrame', 'stages_open'))}/{int(stages)}")
if frame is not None and crowd is not None and physics is not None:
    limit = 2 * (crowd + physics)
    row("whole frame", f"{frame:.3f} ms", f"<= 2 x (crowd + physics) = {limit:.3f} ms", frame <= limit)
else:
    row("whole frame", None, "<= 2 x (crowd + physics)", why=error("BM_StoreFrame"))
row("  bare crowd update", None if crowd is None else f"{crowd:.3f} ms", why=error("BM_StoreCrowdUpdate"))
row("  bare physics step", None if physics is None else f"{physics:.3f} ms", why=error("BM_StorePhysicsStep"))
# Steady: the frames in which no pool had to build a new object (a new product or label beyond
# the most ever out at once is a spawn, which may allocate).
a = get("BM_StoreFrame", "allocs_per_steady_frame")
every = get("BM_StoreFrame", "allocs_per_frame")
built = get("BM_StoreFrame", "objects_built")
spawning = get("BM_StoreFrame", "frames_with_builds")
note = "" if every is None else f" (every frame: {every:.3f}"
if note and built:
    note += f"; {int(spawning)} frames built {int(built)} pool objects"
note += ")" if note else ""
row("heap allocations per steady frame", None if a is None else f"{a:.3f}{note}", "0",
    None if a is None else a == 0, why=error("BM_StoreFrame"))

# --- the speed-up ------------------------------------------------------------------------------
run = load(run_path)
pilot = "--autopilot" in game_args.split()
label = "game time per real second, 90 min --fast" + (" --autopilot" if pilot else " (no autopilot yet)")
if run and run.get("real_seconds"):
    speed, real, game = float(run["speedup"]), float(run["real_seconds"]), float(run["game_seconds"])
    note = f"{speed:.1f}x ({game / 60:.0f} game min in {real:.1f} s)"
    if game_rc != "0":
        note += f", exit {game_rc}"
    row(label, note, ">= 30x (90 min in < 180 s)", speed >= 30 and game >= 5399 and real < 180)
else:
    row(label, None, ">= 30x (90 min in < 180 s)", why=f"the run failed, exit {game_rc}")

# --- start-up ----------------------------------------------------------------------------------
s = get("BM_StoreStartup", "startup_ms")
if s is not None:
    row("start-up: scene load", f"{get('BM_StoreStartup', 'scene_load_ms'):.1f} ms")
    row("start-up: navigation build", f"{get('BM_StoreStartup', 'nav_build_ms'):.1f} ms")
    row("start-up: first frame (builds the navigation)", f"{get('BM_StoreStartup', 'first_frame_ms'):.1f} ms")
    row("start-up: load + first frame", f"{s:.1f} ms (worst {get('BM_StoreStartup', 'worst_startup_ms'):.1f})",
        "< 500 ms", get("BM_StoreStartup", "worst_startup_ms") < 500)
else:
    row("start-up: load + first frame", None, "< 500 ms", why=error("BM_StoreStartup"))

# --- navigation rebuild and the save -----------------------------------------------------------
w = get("BM_StoreNavRebuild", "worst_frame_ms")
if w is not None:
    how = "a stage opened" if get("BM_StoreNavRebuild", "opened_by_stage") else "no closed stage: level set again"
    if get("BM_StoreNavRebuild", "direct_surface_rebuilds"):
        how += "; the LevelObjectManager names no surfaces, the bench rebuilt them"
    row("navigation rebuild: worst frame", f"{w:.2f} ms ({how})", "< 16.7 ms", w < 1000 / 60)
else:
    row("navigation rebuild: worst frame", None, "< 16.7 ms", why=error("BM_StoreNavRebuild"))
c = to_ms("BM_StoreSaveCapture")
row("save capture (main thread)", None if c is None else
    f"{c:.4f} ms ({int(get('BM_StoreSaveCapture', 'components'))} components)",
    "< 0.5 ms", None if c is None else c < 0.5, why=error("BM_StoreSaveCapture"))
e = to_ms("BM_StoreSaveEncodeWrite")
row("save encode + write (writer thread)", None if e is None else
    f"{e:.2f} ms (encode {get('BM_StoreSaveEncodeWrite', 'encode_ms'):.3f} ms, "
    f"{int(get('BM_StoreSaveEncodeWrite', 'file_bytes'))} bytes)", why=error("BM_StoreSaveEncodeWrite"))

# --- drawing -----------------------------------------------------------------------------------
d = get("BM_StoreDrawCallsGl", "gl_draw_calls_max")
row("draw calls per frame (window backend)", None if d is None else f"{int(d)}", "< 64",
    None if d is None else d < 64, why=error("BM_StoreDrawCallsGl"))

# --- the browser (headless Chromium, software WebGL 2) beside the native window ---------------
web_all = load(web_path) or {}
web, window = web_all.get("web") or {}, web_all.get("window") or {}
if web.get("gzip_bytes"):
    mb = web["gzip_bytes"] / 1048576
    row("web: page download, gzip (uncompressed)", f"{mb:.2f} MB ({web['bytes'] / 1048576:.2f} MB)",
        "<= 12 MB gzip", mb <= 12)
else:
    row("web: page download, gzip (uncompressed)", None, "<= 12 MB gzip", why="the page was not measured")
if web.get("first_frame_ms") is not None:
    row("web: navigation to first frame", f"{web['first_frame_ms']:.0f} ms")
def frame_cell(f):
    return None if not f else f"p50 {f['p50']:.1f} ms, p99 {f['p99']:.1f} ms"
if web.get("frame_ms"):
    row("web: frame, expanded store 1280x720", frame_cell(web["frame_ms"]) +
        f" (animation frames p50 {web['animation_frame_ms']['p50']:.1f} ms)")
if window.get("frame_ms"):
    row("native window: frame, expanded store 1280x720", frame_cell(window["frame_ms"]))

widths = [max(len(str(r[i])) for r in rows + [("measure", "value", "target", "met?")]) for i in range(4)]
def line(cells):
    return "| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(cells)) + " |"
print(line(("measure", "value", "target", "met?")))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
if None in verdicts:
    sys.exit(2)
sys.exit(0 if all(verdicts) else 1)
EOF
