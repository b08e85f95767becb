#!/usr/bin/env python3
"""The table of scripts/bench.sh: measure | value | target | met?

Usage: bench_table.py WORK BENCH_RC GAME_RC GAME_ARGS FRESH_RC FULL_RC LOAD_START LOAD_END CORES
WORK holds store.json (the store benchmarks), run.json (the 90-minute game's summary) and
window-fresh.json / window-full.json (the window's summaries).
Exits 0 when every goal is met, 1 when one is missed, 2 when a measurement could not be taken.
"""
import json
import sys

work, bench_rc, game_rc, game_args, fresh_rc, full_rc, load_start, load_end, cores = sys.argv[1:10]
rows, verdicts = [], []


def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


store = load(f"{work}/store.json") or {"benchmarks": []}
bench = {}
for b in store["benchmarks"]:
    parts = b["name"].split("/")
    key = parts[0] + ("/" + parts[1] if len(parts) > 1 and parts[1].isdigit() else "")
    bench[key] = b


def get(name, key):
    b = bench.get(name)
    if b is None or b.get("error_occurred"):
        return None
    v = b.get(key)
    return None if v is None else float(v)


def error(name):
    b = bench.get(name)
    if b is None:
        return "not run" if bench_rc == "0" else f"not run, bench exit {bench_rc}"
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


row("machine", f"{cores} cores, load average {load_start} at the start, {load_end} at the end")

# --- the frame beside the lean reference -------------------------------------------------------


def crowd_label(name):
    parts = []
    for kind in ("shoppers", "workers", "guards", "thieves"):
        n, wanted = get(name, kind), get(name, kind + "_wanted")
        live = "n/a" if n is None or n < 0 else str(int(n))
        parts.append(f"{kind} {live}/{'n/a' if wanted is None else int(wanted)}")
    return ", ".join(parts)


def crowd_workers(name):
    """How the store's crowd ran: on the main thread with a few workers."""
    n = get(name, "crowd_workers")
    if n is None:
        return ""
    n, below = int(n), get(name, "crowd_inline_below")
    if n == 0:
        return " (main thread alone)"
    workers = f"main thread + {n} worker{'s' if n != 1 else ''}"
    return f" ({workers})" if below is None else f" ({workers} for a crowd of {int(below)} agents or more)"


ref, big = "BM_StoreCrowd/100", "BM_StoreCrowd/400"
row("crowd at the reference measure (live/wanted)", crowd_label(ref) if get(ref, "frame_ms") is not None
    else None, why=error(ref))
stages = get(ref, "stages")
if stages is not None:
    row("stages open", f"{int(get(ref, 'stages_open'))}/{int(stages)}")
frame, lean = get(ref, "frame_ms"), get(ref, "lean_ms")
if frame is not None and lean:
    limit = 1.2 * lean
    row("whole frame, 100 shoppers + 25 staff and thieves (median)",
        f"{frame:.3f} ms = {frame / lean:.2f} x lean", f"<= 1.2 x lean = {limit:.3f} ms", frame <= limit)
    row("  lean reference: plain DetourCrowd + plain Bullet (median)",
        f"{lean:.3f} ms (crowd {get(ref, 'lean_crowd_ms'):.3f} + physics {get(ref, 'lean_physics_ms'):.3f}; "
        f"{int(get(ref, 'lean_agents'))} agents, {int(get(ref, 'lean_items'))} items)")
    row("  the store's own navigation + physics, no game logic (median)",
        f"crowd {get(ref, 'bare_crowd_ms'):.3f}{crowd_workers(ref)} + physics {get(ref, 'bare_physics_ms'):.3f} ms")
else:
    row("whole frame, 100 shoppers + 25 staff and thieves (median)", None, "<= 1.2 x lean", why=error(ref))

f400 = get(big, "frame_ms")
row("whole frame, 400 shoppers + 40 workers + 20 guards + 40 thieves (median)",
    None if f400 is None else f"{f400:.3f} ms (p99 {get(big, 'frame_p99_ms'):.2f}; {crowd_label(big)})",
    "<= 4 ms", None if f400 is None else f400 <= 4.0, why=error(big))

for n in (25, 50, 100, 200, 400):
    name = f"BM_StoreCrowd/{n}"
    f, lean_n = get(name, "frame_ms"), get(name, "lean_ms")
    if f is None or not lean_n:
        row(f"  scaling: {n} shoppers", None, why=error(name))
        continue
    row(f"  scaling: {n} shoppers, {int(get(name, 'agents'))} agents",
        f"frame {f:.3f} ms ({get(name, 'us_per_agent'):.1f} us/agent), lean {lean_n:.3f} ms, "
        f"{f / lean_n:.2f} x lean; own crowd {get(name, 'bare_crowd_ms'):.3f} + physics "
        f"{get(name, 'bare_physics_ms'):.3f} ms")

# Steady: the frames in which no pool had to build a new object. Counted at the malloc level on
# the main thread, ours and the libraries' alike; every thread's and Bullet's share beside it.
for name, label in ((ref, "100 shoppers"), (big, "400 shoppers")):
    a = get(name, "allocs_per_steady_frame")
    if a is None:
        row(f"heap allocations per steady frame, {label}", None, "0", why=error(name))
        continue
    note = (f" (every thread {get(name, 'all_thread_allocs_per_steady_frame'):.3f}, Bullet's "
            f"{get(name, 'bullet_allocs_per_steady_frame'):.3f}; every frame {get(name, 'allocs_per_frame'):.3f}")
    built = get(name, "objects_built")
    if built:
        note += f"; {int(get(name, 'frames_with_builds'))} frames built {int(built)} pool objects"
    note += ")"
    row(f"heap allocations per steady frame, {label}", f"{a:.3f}{note}", "0", a == 0)

# --- the speed-up ------------------------------------------------------------------------------
run = load(f"{work}/run.json")
pilot = "--autopilot" in game_args.split()
label = "game time per real second, 90 min --fast" + (" --autopilot" if pilot else " (no autopilot yet)")
target = ">= 100x (90 min in < 54 s)"
if run and run.get("real_seconds"):
    speed, real, game = float(run["speedup"]), float(run["real_seconds"]), float(run["game_seconds"])
    note = f"{speed:.1f}x ({game / 60:.0f} game min in {real:.1f} s"
    if "unlockers_unlocked" in run:
        note += f", {run['unlockers_unlocked']}/{run.get('unlockers_total')} unlockers"
    checks = run.get("invariant_details", {}).get("all_ok")
    if checks is not None:
        note += ", checks " + ("all ok" if checks else "BROKEN")
    note += ")"
    if game_rc != "0":
        note += f", exit {game_rc}"
    row(label, note, target, speed >= 100 and game >= 5399 and real < 54 and checks is not False)
else:
    row(label, None, target, why=f"the run failed, exit {game_rc}")

# --- the window ----------------------------------------------------------------------------------
for name, label, rc in (("fresh", "a new game", fresh_rc), ("full", "the full store", full_rc)):
    w = load(f"{work}/window-{name}.json")
    measure = f"window 1280x720, {label}: frame p50 / p99"
    if w and w.get("frame_ms") and rc == "0":
        p50, p99 = float(w["frame_ms"]["p50"]), float(w["frame_ms"]["p99"])
        row(measure, f"{p50:.1f} / {p99:.1f} ms (level {w.get('level', '?')}, {w.get('frames')} frames)",
            "p50 <= 33 ms", p50 <= 33)
    else:
        row(measure, None, "p50 <= 33 ms", why=f"exit {rc}")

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
# The page has no worker thread: there the rebuild runs in steps between frames.
w = get("BM_NavSteppedRebuildWorstFrame/125", "worst_frame_ms")
row("navigation rebuild in steps (no worker, as in the page): worst frame, 125 agents",
    None if w is None else f"{w:.2f} ms over {int(get('BM_NavSteppedRebuildWorstFrame/125', 'frames_per_rebuild'))} frames",
    "< 16.7 ms", None if w is None else w < 1000 / 60,
    why=None if w is not None else error("BM_NavSteppedRebuildWorstFrame/125"))
c = to_ms("BM_StoreSaveCapture")
row("save capture (main thread)", None if c is None else
    f"{c:.4f} ms ({int(get('BM_StoreSaveCapture', 'components'))} components)",
    "< 0.5 ms", None if c is None else c < 0.5, why=error("BM_StoreSaveCapture"))
e = to_ms("BM_StoreSaveEncodeWrite")
row("save encode + write (writer thread)", None if e is None else
    f"{e:.2f} ms (encode {get('BM_StoreSaveEncodeWrite', 'encode_ms'):.3f} ms, "
    f"{int(get('BM_StoreSaveEncodeWrite', 'file_bytes'))} bytes)", why=error("BM_StoreSaveEncodeWrite"))

r = to_ms("BM_StoreSaveReadManyEmptyObjects")
row("save read: 400,000 empty objects under an unknown key", None if r is None else
    f"{r:.1f} ms ({get('BM_StoreSaveReadManyEmptyObjects', 'file_bytes') / 1e6:.1f} MB)",
    "< 250 ms", None if r is None else r < 250, why=error("BM_StoreSaveReadManyEmptyObjects"))

# --- drawing -----------------------------------------------------------------------------------
d = get("BM_StoreDrawCallsGl", "gl_draw_calls_max")
row("draw calls per frame (window backend)", None if d is None else f"{int(d)}", "< 64",
    None if d is None else d < 64, why=error("BM_StoreDrawCallsGl"))


# --- the browser (headless Chromium, software WebGL 2) beside the native window ---------------
web_all = load(f"{work}/web.json") or {}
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
